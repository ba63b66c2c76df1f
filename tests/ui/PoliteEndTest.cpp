// The real editor, with an unsaved edit, ended from outside: a polite end
// (TERM, INT, HUP) keeps the edit as a snapshot and writes nothing else; a
// kill that cannot be caught keeps what the last snapshot held.

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "SaveFileLayout.h"
#include "SnapshotStore.h"
#include "Vault.h"
#include "VaultFile.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

// Returns the sorted file names in folder. A missing or unreadable folder gives an empty list,
// because the error code ends the loop instead of throwing.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the names for which snapshotOwner returns a value, that is, the snapshots in folder.
std::size_t snapshotCount(const fs::path& folder)
{
    const auto names = namesIn(folder);
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return fileio::detail::snapshotOwner(name).has_value();
    }));
}

// Starts the editing editor on `save`, offscreen, with its own instance and
// runtime folder in `dir` and `extra` added to its environment.
void startEditor(QProcess& editor, const TempDir& dir, const std::string& save,
                 const QList<std::pair<const char*, QString>>& extra)
{
    // The runtime folder gets owner read, write and execute rights and nothing else.
    fs::create_directory(dir.path() / "runtime");
    fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
    // Starts from this process's environment, then sets the offscreen platform, messages to
    // stderr, and an instance path and runtime folder inside dir.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLET_MESSAGES_TO_STDERR", "1");
    env.insert("QUILLET_INSTANCE", QString::fromStdString(dir.file("instance")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("runtime")));
    // Each extra pair is inserted last, so it replaces any earlier value with the same name.
    for (const auto& [name, value] : extra)
        env.insert(QString::fromLatin1(name), value);
    editor.setProcessEnvironment(env);
    // The save path is the editor's only argument.
    editor.start(QStringLiteral(QUILLET_EDITING_EDITOR), {QString::fromStdString(save)});
}

// The editor's first line ("edited\n", "unmodified\n"), or what it printed
// before it ended or 20 s passed.
QByteArray firstLine(QProcess& editor)
{
    QByteArray said;
    // The clock starts on the first pass, so the 20000 ms limit counts from the first read
    // attempt.
    for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 20000;) {
        if (!clock.isValid())
            clock.start();
        // Once a newline has arrived, or the editor has stopped, the loop ends. If 200 ms pass
        // with no output from a running editor, it waits again. Otherwise it appends all the
        // output read, which may hold more than one line.
        if (said.contains('\n') || !editor.waitForReadyRead(200)) {
            if (said.contains('\n') || editor.state() != QProcess::Running)
                break;
            continue;
        }
        said += editor.readAllStandardOutput();
    }
    return said;
}

// One row of the table: the signal sent, whether the editor makes its edit, the waits, whether to
// signal only after a snapshot exists, and whether a snapshot must be left afterwards.
struct Case {
    const char* name;
    int signal;
    bool edit;
    int quietMs; // the keeper's waits; 0: the editor's own
    bool waitForSnapshot; // the signal only once a snapshot is written
    bool kept;
};

} // namespace

TEST(PoliteEnd, AnEditorEndedFromOutsideKeepsItsUnsavedEditAsASnapshotAndWritesNothingElse)
{
    // TERM, INT and HUP with an edit each keep one snapshot, and TERM with nothing unsaved keeps
    // none. SIGKILL keeps one only when it comes after the first snapshot, which the last row
    // waits for with 100 ms waits.
    const Case cases[] = {
        {"TERM with an unsaved edit", SIGTERM, true, 0, false, true},
        {"INT with an unsaved edit", SIGINT, true, 0, false, true},
        {"HUP with an unsaved edit", SIGHUP, true, 0, false, true},
        {"TERM with nothing unsaved", SIGTERM, false, 0, false, false},
        {"kill -9 before the first snapshot", SIGKILL, true, 0, false, false},
        {"kill -9 after the first snapshot", SIGKILL, true, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateHome home;
        TempDir dir;
        fs::create_directory(dir.path() / "saves");
        const std::string save = (dir.path() / "saves" / "hero.vks").string();
        // The original bytes go through a decode and encode round trip, so the comparison with the
        // file afterwards catches any rewrite of the save.
        const auto original =
            CharacterCodec::encode(CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).withItems(3).build()));
        writeBytes(save, original);
        const fs::path autosave = home.recoveryFolder().parent_path() / "autosave";

        QProcess editor;
        QList<std::pair<const char*, QString>> extra{{"XDG_CONFIG_HOME", QString::fromStdString(dir.file("config"))},
                                                     {"XDG_CACHE_HOME", QString::fromStdString(dir.file("cache"))}};
        // QUILLET_TEST_QUIET_MS is added only when the row gives a wait. The case without an edit
        // sets QUILLET_TEST_NO_EDIT and expects "unmodified" as the first line.
        if (c.quietMs > 0)
            extra.append({"QUILLET_TEST_QUIET_MS", QString::number(c.quietMs)});
        if (!c.edit)
            extra.append({"QUILLET_TEST_NO_EDIT", QStringLiteral("1")});
        startEditor(editor, dir, save, extra);
        ASSERT_TRUE(editor.waitForStarted());
        const QByteArray said = firstLine(editor);
        // On a mismatch the editor's stderr is printed, since messages are sent there.
        ASSERT_EQ(said, c.edit ? QByteArray("edited\n") : QByteArray("unmodified\n"))
            << editor.readAllStandardError().toStdString();
        if (c.waitForSnapshot) {
            // Polls every 20 ms for up to 10 s until a snapshot appears, then requires exactly
            // one.
            for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 10000; QThread::msleep(20)) {
                if (!clock.isValid())
                    clock.start();
                if (snapshotCount(autosave) > 0)
                    break;
            }
            ASSERT_EQ(snapshotCount(autosave), 1u);
        } else {
            EXPECT_EQ(snapshotCount(autosave), 0u) << "nothing written before the end";
        }

        const qint64 pid = editor.processId();
        // An editor already gone has id 0, and kill(0) would signal this
        // test's own process group (ctest and the gate with it).
        ASSERT_GT(pid, 0) << "the editor ended before it was signalled";
        ::kill(static_cast<pid_t>(pid), c.signal);
        ASSERT_TRUE(editor.waitForFinished(20000));
        // SIGKILL cannot be caught, so the process shows as crashed. For the caught signals the
        // editor exits normally with 128 plus the signal number, for example 143 for SIGTERM.
        if (c.signal == SIGKILL) {
            EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "ended by itself, not by the signal";
            EXPECT_EQ(editor.exitCode(), 128 + c.signal);
        }

        EXPECT_EQ(readBytes(save), original) << "the save itself is never written";
        EXPECT_EQ(namesIn(dir.path() / "saves"), std::vector<std::string>{"hero.vks"}) << "no backup, no temporary file";
        // Only snapshot or claim files may be left in autosave.
        for (const std::string& name : namesIn(autosave))
            EXPECT_TRUE(fileio::detail::snapshotOwner(name) || fileio::detail::claimOwner(name)) << name;
        EXPECT_EQ(snapshotCount(autosave), c.kept ? 1u : 0u);

        // Looks up snapshots at the current time. A kept snapshot must be offered, since its
        // editor's process is gone, and its base must be Same. It must also carry the save's path
        // and the signalled process id.
        const auto found = fileio::findSnapshots(nullptr, static_cast<std::int64_t>(std::time(nullptr)));
        ASSERT_EQ(found.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(found[0].state, fileio::SnapshotFound::Offered) << "its editor is gone";
            EXPECT_EQ(found[0].base, fileio::BaseState::Same);
            EXPECT_EQ(found[0].snapshot.path, save);
            EXPECT_EQ(found[0].snapshot.processId, static_cast<std::uint64_t>(pid));
            const CharacterDocument was = CharacterCodec::decode(original);
            const CharacterDocument kept = CharacterCodec::decode(found[0].snapshot.character);
            // The edit sets the level to old % 90 + 1, so 7 becomes 8 and 90 becomes 1.
            EXPECT_EQ(kept.GetLevel(), was.GetLevel() % 90 + 1) << "the edit itself";
        }
    }
}

// An item cut from a character into the vault is in the vault's file at
// once, and in the character's file until it is saved: an editor killed in
// between loses nothing.
TEST(PoliteEnd, AnItemCutIntoTheVaultIsInAFileWhenTheEditorIsKilled)
{
    StateHome home;
    TempDir dir;
    const std::string save = dir.file("hero.vks");
    CharacterDocument hero = CharacterCodec::decode(SaveFileBuilder{}.withFieldMask(layout::PresenceBits).build());
    // Three emerald items in the inventory at columns 0, 1 and 2, with quantities 10, 11 and 12.
    // The item count is then set to 3 to match.
    for (int column = 0; column < 3; ++column) {
        VarkanItem ring = item(Emerald, ItemContainer::Inventory, 0, column);
        ring.SetQuantity(static_cast<std::uint32_t>(10 + column));
        hero.appendItem(ring);
    }
    hero.SetItemCount(3);
    const auto original = CharacterCodec::encode(hero);
    writeBytes(save, original);

    QProcess editor;
    // XDG_DATA_HOME puts the vault under dir/data, where it is later read as
    // data/quillet/vault.json, and QUILLET_TEST_CUT_TO_VAULT is set for the editor.
    startEditor(editor, dir, save,
                {{"XDG_DATA_HOME", QString::fromStdString(dir.file("data"))}, {"QUILLET_TEST_CUT_TO_VAULT", "1"}});
    ASSERT_TRUE(editor.waitForStarted());
    const QByteArray said = firstLine(editor);
    ASSERT_EQ(said, QByteArray("edited\n")) << editor.readAllStandardError().toStdString();
    ASSERT_GT(editor.processId(), 0) << "the editor ended before it was killed";
    ::kill(static_cast<pid_t>(editor.processId()), SIGKILL);
    ASSERT_TRUE(editor.waitForFinished(20000));

    EXPECT_EQ(readBytes(save), original) << "the character's file still holds the item";
    // The vault is parsed with the tables from buildItemSizeTables(false). It must parse with no
    // problem and hold one page with one item.
    const auto vaultBytes = readBytes(dir.file("data/quillet/vault.json"));
    const VaultRead read =
        parseVault(std::string(vaultBytes.begin(), vaultBytes.end()), buildItemSizeTables(false));
    ASSERT_EQ(read.problem, "");
    ASSERT_EQ(read.pages.size(), 1u);
    ASSERT_EQ(read.pages[0].items.size(), 1u);
    // The vault's record must equal the character's first item once withoutPlace is applied to it.
    EXPECT_EQ(read.pages[0].items[0].record, withoutPlace(CharacterCodec::decode(original).Item(0).Raw()));
}
