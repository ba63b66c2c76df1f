// Two editors sharing one vault, each in a process of its own (two desktop
// sessions, or two machines on one home folder): every change is made under
// a lock on top of what the other wrote, so nothing a change was told yes
// for is lost, no item is taken twice, and a killed editor leaves a whole
// file and no lock behind.

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterSession.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "VaultFile.h"
#include "VaultSession.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::VaultSession;

namespace {

const ItemSizeTables& sizes()
{
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

ItemRecord emerald()
{
    return item(Emerald, ItemContainer::None, 0, 0).Raw();
}

// Runs fn in a child once `go` is readable; its exit code is fn's.
pid_t spawn(int go, const std::function<int()>& fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        char start = 0;
        if (::read(go, &start, 1) != 1)
            ::_exit(99);
        ::_exit(fn());
    }
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<VaultPage> pagesOnDisk(const std::string& path)
{
    const auto bytes = readBytes(path);
    const VaultRead read = parseVault(std::string(bytes.begin(), bytes.end()), sizes());
    EXPECT_EQ(read.problem, "");
    return read.pages;
}

std::size_t itemsOnDisk(const std::string& path)
{
    std::size_t items = 0;
    for (const VaultPage& page : pagesOnDisk(path))
        items += page.items.size();
    return items;
}

class SharedVault : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(go), 0); }
    void TearDown() override
    {
        ::close(go[0]);
        ::close(go[1]);
    }
    void start(int children) { ASSERT_EQ(::write(go[1], std::string(static_cast<std::size_t>(children), 'g').data(), children), children); }

    TempDir dir;
    std::string path = dir.file("vault.json");
    int go[2] = {-1, -1};
};

TEST_F(SharedVault, AddsFromTwoEditorsAtOnceAreAllKept)
{
    {
        VaultSession first(sizes(), QString::fromStdString(path), 1);
        ASSERT_TRUE(first.load());
        ASSERT_TRUE(first.addPage("Second"));
        ASSERT_TRUE(first.addPage("Third"));
    }
    const auto adder = [this](std::uint64_t editor) {
        return [this, editor] {
            VaultSession vault(sizes(), QString::fromStdString(path), editor);
            if (!vault.load())
                return 2;
            for (int i = 0; i < 100; ++i)
                if (!vault.putAnywhere(emerald(), "Paste"))
                    return 1;
            return 0;
        };
    };
    const pid_t a = spawn(go[0], adder(2));
    const pid_t b = spawn(go[0], adder(3));
    start(2);
    EXPECT_EQ(exitCodeOf(a), 0);
    EXPECT_EQ(exitCodeOf(b), 0);
    EXPECT_EQ(itemsOnDisk(path), 200u) << "every add told yes is in the file";
}

TEST_F(SharedVault, OneItemTakenByTwoEditorsAtOnceGoesToOnlyOne)
{
    {
        VaultSession first(sizes(), QString::fromStdString(path), 1);
        ASSERT_TRUE(first.load());
        ASSERT_TRUE(first.putAnywhere(emerald(), "Paste"));
    }
    for (const char* name : {"a.vks", "b.vks"})
        writeBytes(dir.file(name), SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
    const auto taker = [this](std::uint64_t editor, std::string save) {
        return [this, editor, save] {
            VaultSession vault(sizes(), QString::fromStdString(path), editor);
            ui::CharacterSession character;
            if (!vault.load() || character.load(save) != LoadResult::Loaded)
                return 2;
            return vault.take(vault.vault().pages()[0].items[0].id, character) ? 0 : 1;
        };
    };
    const pid_t a = spawn(go[0], taker(2, dir.file("a.vks")));
    const pid_t b = spawn(go[0], taker(3, dir.file("b.vks")));
    start(2);
    const int first = exitCodeOf(a);
    const int second = exitCodeOf(b);
    EXPECT_EQ(first + second, 1) << "exactly one took it: " << first << ", " << second;
    const auto pages = pagesOnDisk(path);
    ASSERT_EQ(pages[0].items.size(), 1u);
    ASSERT_TRUE(pages[0].items[0].mark);
    EXPECT_EQ(pages[0].items[0].mark->editor, first == 0 ? 2u : 3u);
}

TEST_F(SharedVault, AnEditorKilledMidChangeLeavesAWholeFileAndNoLock)
{
    {
        VaultSession first(sizes(), QString::fromStdString(path), 1);
        ASSERT_TRUE(first.load());
        for (int page = 0; page < 20; ++page)
            ASSERT_TRUE(first.addPage("More"));
    }
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    // Adds items, telling each once it was told yes, until it is killed.
    const pid_t child = spawn(go[0], [&] {
        VaultSession vault(sizes(), QString::fromStdString(path), 2);
        if (!vault.load())
            return 2;
        for (;;) {
            if (!vault.putAnywhere(emerald(), "Paste") || ::write(done[1], "+", 1) != 1)
                return 1;
        }
    });
    ::close(done[1]);
    start(1);
    ::usleep(300'000);
    ::kill(child, SIGKILL);
    EXPECT_EQ(exitCodeOf(child), -1) << "killed, not stopped by a failed change";
    std::size_t told = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(done[0], buffer, sizeof buffer)) > 0;)
        told += static_cast<std::size_t>(n);
    ::close(done[0]);
    ASSERT_GT(told, 0u) << "the child made changes before it was killed";
    // Every add it was told yes for is in a whole file; one written and not
    // yet told may be there too.
    const std::size_t items = itemsOnDisk(path);
    EXPECT_TRUE(items == told || items == told + 1) << items << " on disk, " << told << " told";
    // The lock died with it: this editor changes the vault at once.
    VaultSession after(sizes(), QString::fromStdString(path), 3);
    ASSERT_TRUE(after.load());
    EXPECT_TRUE(after.putAnywhere(emerald(), "Paste"));
}

} // namespace
