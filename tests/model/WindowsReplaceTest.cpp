// The Windows file layer against what players' machines do to a save: the
// game holding it open, a read-only file, a folder that is gone, long and
// non-ASCII names. Whatever happens, the file holds its old bytes or the
// new ones, and no temporary file is left beside it.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "FileIO.h"
#include "SaveFileAdmission.h"
#include "SaveFileBuilder.h"

namespace {

using namespace quillet;
using quillet::testing::SaveFileBuilder;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

// Copies the path's UTF-8 bytes into a std::string, the form the file layer functions take, so
// non-ASCII names arrive intact.
std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void write(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT here returns only from this helper, not from the test that called it.
    ASSERT_TRUE(out.good()) << utf8(path);
}

std::optional<std::vector<std::uint8_t>> read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Returns nullopt when the file cannot be opened, so a missing file can be told apart from an
    // empty one.
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A helper program started on `file`, once it has said `ready` on its
// standard output; it ends when release() closes its standard input (or at
// the end of the object), or at once with kill().
class Helper {
public:
    Helper(const char* program, const fs::path& file, std::string_view ready)
    {
        // The pipe handles are created inheritable so that the child can receive its ends.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        // The child reads childIn while the test writes m_toChild, and the child writes childOut
        // while the test reads m_fromChild. If either pipe fails, the object stays not ready. The
        // test's own ends are then made non-inheritable; otherwise the child would hold the write
        // end of its own input and never see it close.
        if (!::CreatePipe(&childIn, &m_toChild, &inherit, 0) || !::CreatePipe(&m_fromChild, &childOut, &inherit, 0))
            return;
        ::SetHandleInformation(m_toChild, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(m_fromChild, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = childIn;
        start.hStdOutput = childOut;
        // The child's errors go to the test's own error stream.
        start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        // The helper program is looked for beside the test executable, and both paths are quoted
        // so spaces survive.
        std::wstring command = L"\"" + (programFolder() / program).wstring() + L"\" \"" + file.wstring() + L"\"";
        PROCESS_INFORMATION process{};
        // Handles are inherited so the standard handles reach the child; only the process handle
        // is kept.
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
            m_process = process.hProcess;
            ::CloseHandle(process.hThread);
        }
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        // Nothing if the helper failed.
        char said[8] = {};
        DWORD n = 0;
        // The parent's copies of the child's ends were closed above, so if the child exits without
        // writing, ReadFile fails instead of blocking. A single read of ready.size() bytes, at
        // most the 8 the buffer holds, must match exactly; a short read leaves the helper not
        // ready.
        m_ready = m_process != nullptr && ::ReadFile(m_fromChild, said, static_cast<DWORD>(ready.size()), &n, nullptr)
                  && std::string_view(said, n) == ready;
    }
    ~Helper()
    {
        // release runs first, so the child is told to end and is waited for before its output pipe
        // closes.
        release();
        ::CloseHandle(m_fromChild);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool ready() const { return m_ready; }
    void kill()
    {
        // Ends the process with exit code 9; release then waits for it and frees the handles.
        if (m_process != nullptr)
            ::TerminateProcess(m_process, 9);
        release();
    }
    void release()
    {
        // Each handle is nulled after closing, so release can run again, from kill and then from
        // the destructor, without closing anything twice.
        if (m_toChild != nullptr)
            ::CloseHandle(m_toChild);
        m_toChild = nullptr;
        // Closing the input is the child's signal to end; the wait is capped at 10 seconds.
        if (m_process != nullptr) {
            ::WaitForSingleObject(m_process, 10'000);
            ::CloseHandle(m_process);
        }
        m_process = nullptr;
    }

private:
    static fs::path programFolder()
    {
        // The test executable's own path, at most MAX_PATH characters.
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        return fs::path(self).parent_path();
    }
    HANDLE m_toChild = nullptr;
    HANDLE m_fromChild = nullptr;
    HANDLE m_process = nullptr;
    bool m_ready = false;
};

// The helper program holding a file shared with no one, as the game does.
class Holder : public Helper {
public:
    // The holder program writes "held" once it has the file open.
    explicit Holder(const fs::path& file) : Helper(QUILLET_FILE_HOLDER, file, "held") {}
    bool holding() const { return ready(); }
};

// What the file must hold at the end: the old bytes, the new ones, or no file at all.
enum class Ends { Old, New, None };

struct ReplaceCase {
    const char* name;
    fs::path file;                  // inside the scratch folder
    bool exists;                    // the old bytes are there first
    bool readOnly;
    int holdMs;                     // held by the helper this long after the save starts; -1: not held
    // The status and failure cause replaceFileContents must report.
    fileio::WriteStatus status;
    fileio::WriteFailure::Cause cause;
    Ends ends;
};

TEST(WindowsReplace, TheFileHoldsTheOldBytesOrTheNewNeverAnythingElse)
{
    using fileio::WriteFailure;
    using fileio::WriteStatus;
    // A 60-second hold outlasts the save's wait, so the save must give up with InUse. A 400 ms
    // hold ends during the wait, so the write goes through. The long name is 196 letters plus
    // ".vks", 200 characters in all. The folder "gone" is never created.
    const ReplaceCase cases[] = {
        {"held by the game throughout", "hero.vks", true, false, 60'000, WriteStatus::CannotCreate,
         WriteFailure::Cause::InUse, Ends::Old},
        {"let go during the wait", "hero.vks", true, false, 400, WriteStatus::Written, WriteFailure::Cause::None,
         Ends::New},
        {"read-only", "hero.vks", true, true, -1, WriteStatus::CannotCreate, WriteFailure::Cause::System, Ends::Old},
        {"folder gone", fs::path("gone") / "hero.vks", false, false, -1, WriteStatus::CannotCreate,
         WriteFailure::Cause::System, Ends::None},
        {"name of 200 characters", std::string(196, 'n') + ".vks", true, false, -1, WriteStatus::Written,
         WriteFailure::Cause::None, Ends::New},
        {"non-ASCII name", fs::path(u8"Hélène-Ærø-勇者.vks"), true, false, -1, WriteStatus::Written,
         WriteFailure::Cause::None, Ends::New},
        {"new file with a non-ASCII name", fs::path(u8"Ölwyn.vks"), false, false, -1, WriteStatus::Written,
         WriteFailure::Cause::None, Ends::New},
    };
    const auto oldBytes = SaveFileBuilder{}.withItems(2).build();
    // The old and new bytes differ in size, so an ending with one can never be mistaken for the
    // other.
    const auto newBytes = SaveFileBuilder{}.withItems(3).withTrailing(7).build();
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.path() / c.file;
        if (c.exists)
            write(path, oldBytes);
        // Removes every write bit, making the file read-only.
        if (c.readOnly)
            fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        // Held in an optional so the helper can be ended with reset before the file is checked.
        std::optional<Holder> holder;
        std::thread letGo;
        if (c.holdMs >= 0) {
            holder.emplace(path);
            ASSERT_TRUE(holder->holding());
            // Holds shorter than 10 seconds are let go by a thread after holdMs. Longer ones last
            // until holder.reset() below.
            if (c.holdMs < 10'000)
                letGo = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
                    holder->release();
                });
        }

        fileio::WriteFailure why;
        fileio::DiskFingerprint written;
        const auto started = std::chrono::steady_clock::now();
        const fileio::WriteStatus status = fileio::replaceFileContents(utf8(path), newBytes, &written, &why);
        const auto took = std::chrono::steady_clock::now() - started;
        // The thread refers to c and holder, so it is joined before holder is reset.
        if (letGo.joinable())
            letGo.join();
        holder.reset();

        EXPECT_EQ(static_cast<int>(status), static_cast<int>(c.status));
        EXPECT_EQ(static_cast<int>(why.cause), static_cast<int>(c.cause));
        // For a hold that outlasts the save, the write must have waited at least 1.5 s, given up
        // within 5 s, and produced text asking whether the game is running.
        if (c.holdMs >= 10'000) {
            EXPECT_GE(took, std::chrono::milliseconds(1500)) << "gave up without waiting";
            EXPECT_LE(took, std::chrono::milliseconds(5000));
            EXPECT_EQ(fileio::failureText(why, utf8(path)), "Another program has the file open (is the game running?)");
        }
        const auto now = read(path);
        switch (c.ends) {
        case Ends::Old:
            EXPECT_EQ(now, oldBytes);
            break;
        case Ends::New:
            EXPECT_EQ(now, newBytes);
            // The fingerprint reported on success must match the new bytes' size and hash, and
            // checking the disk against it must find no change.
            EXPECT_EQ(written.size, newBytes.size());
            EXPECT_EQ(written.hash, fileio::contentHash(newBytes));
            EXPECT_EQ(fileio::diskChanged(utf8(path), written), fileio::DiskChange::Unchanged);
            break;
        case Ends::None:
            EXPECT_FALSE(now.has_value());
            break;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != c.file.begin()->filename())
                left.push_back(utf8(entry.path().filename()));
        EXPECT_TRUE(left.empty()) << "left beside it: " << (left.empty() ? "" : left.front());
        // Puts write permission back on the file once the case has been checked.
        if (c.readOnly)
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(WindowsReplace, ASaveWhileTheGameHoldsTheFileSaysSoAndLeavesItAlone)
{
    TempDir dir;
    const fs::path path = dir.path() / u8"Ærin.vks";
    const auto onDisk = SaveFileBuilder{}.withItems(1).build();
    write(path, onDisk);
    CharacterFile file;
    CharacterDocument doc;
    // Loaded before the holder starts, so the document has a file to save back to.
    ASSERT_EQ(file.load(utf8(path), doc), LoadResult::Loaded);
    doc.SetLevel(42);

    {
        Holder game(path);
        ASSERT_TRUE(game.holding());
        EXPECT_EQ(file.save(doc, utf8(path)).text(),
                  "Could not write to the specified path\nAnother program has the file open (is the game running?)");
        // Nor can it be read meanwhile, and the refusal says why, not that the disk failed.
        CharacterDocument again;
        SaveFileRefusal refusal;
        // While the file is held, loading is refused too. The reason must be the file name, then
        // the system's EBUSY message, then a full stop.
        EXPECT_EQ(CharacterFile().load(utf8(path), again, &refusal), LoadResult::CannotOpen);
        EXPECT_EQ(refusal.reason, utf8(path.filename()) + ": " + std::generic_category().message(EBUSY) + ".");
    }
    // Once the holder ends, the file must still hold what was on disk, and the next save must
    // write level 42.
    EXPECT_EQ(read(path), onDisk);
    ASSERT_TRUE(file.save(doc, utf8(path)).ok());
    EXPECT_EQ(CharacterCodec::decode(*read(path)).GetLevel(), 42);
}

// A writer at work holds its temporary file shared with no one until the
// file has its name; what no one holds is a killed writer's leftover.
TEST(WindowsReplace, OnlyTemporaryFilesNoWriterHoldsForTheSameTargetAreRemoved)
{
    TempDir dir;
    const fs::path path = dir.path() / "hero.vks";
    write(path, SaveFileBuilder{}.build());
    // A temporary name is the prefix for its target plus a suffix. "dead01" is held by no one,
    // "live01" is held by the helper below, and "dead02" belongs to another target.
    const std::string dead = fileio::temporaryPrefix("hero.vks") + "dead01";
    const std::string live = fileio::temporaryPrefix("hero.vks") + "live01";
    const std::string otherTarget = fileio::temporaryPrefix("other.vks") + "dead02";
    for (const std::string& name : {dead, live, otherTarget})
        write(dir.path() / name, {1, 2, 3});
    const CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.withItems(2).build());
    // Sorts the expected names so they can be compared with dir.entries().
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        Holder writer(dir.path() / live);
        ASSERT_TRUE(writer.holding());
        ASSERT_TRUE(CharacterFile().save(doc, utf8(path)).ok());
        // The save removes only the unheld temporary file for its own target; the held one and the
        // other target's file stay.
        EXPECT_EQ(dir.entries(), sorted({"hero.vks", live, otherTarget}));
    }
    ASSERT_TRUE(CharacterFile().save(doc, utf8(path)).ok());
    // With the holder gone, the next save removes "live01" too.
    EXPECT_EQ(dir.entries(), sorted({"hero.vks", otherTarget}));
}

// A writer killed at any moment (the saver helper, killed after a random
// wait) leaves the old bytes or a whole save, and whatever it left beside
// the file goes with the next save.
TEST(WindowsReplace, AKilledSaveLeavesOldOrNewBytesAndTheNextSaveClearsUp)
{
    TempDir dir;
    const fs::path path = dir.path() / "hero.vks";
    // Ten thousand items make each save take long enough to be cut off part way.
    const auto original = SaveFileBuilder{}.withItems(10000).build();
    CharacterDocument doc = CharacterCodec::decode(original);
    // The bytes the file may hold after a kill: the original, or the document encoded at level 1
    // or level 2.
    std::vector<std::vector<std::uint8_t>> allowed{original};
    for (const int level : {1, 2}) {
        doc.SetLevel(level);
        allowed.push_back(CharacterCodec::encode(doc));
    }
    doc.SetLevel(3);
    // Level 3 is what this test's own saves write, so it can be told apart from anything the saver
    // left.
    const auto last = CharacterCodec::encode(doc);
    auto strangers = [&] {
        std::vector<std::string> names = dir.entries();
        std::erase(names, "hero.vks");
        return names;
    };

    // Kills fall anywhere within about two saves.
    write(path, original);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CharacterFile().save(doc, utf8(path)).ok());
    // One timed save sets the range of the kill delays.
    const auto oneSave = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A fixed seed gives the same delays on every run.
    std::mt19937 random(12345);
    // Delays run from 0 to twice one save in milliseconds, with an upper bound of at least 2; a 30
    // ms save gives delays of 0 to 60 ms.
    std::uniform_int_distribution<long> delay(0, std::max<long>(2 * oneSave.count(), 2));

    constexpr int Runs = 20;
    int leftovers = 0;
    int saved = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        write(path, original);
        // The saver writes "busy" once it has started; the kill follows after the random wait.
        Helper saver(QUILLET_SAVER, path, "busy");
        ASSERT_TRUE(saver.ready());
        ::Sleep(static_cast<DWORD>(delay(random)));
        saver.kill();

        const auto now = read(path);
        ASSERT_TRUE(now.has_value());
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), *now), allowed.end()) << now->size() << " bytes";
        // Counts runs that left something other than hero.vks beside it, and runs where the file
        // no longer held the original bytes.
        leftovers += !strangers().empty();
        saved += *now != original;
        // The next save must write the level 3 bytes and leave nothing beside the file.
        ASSERT_TRUE(CharacterFile().save(doc, utf8(path)).ok());
        EXPECT_EQ(read(path), last);
        EXPECT_EQ(strangers(), std::vector<std::string>{});
    }
    std::cout << Runs << " kills, " << leftovers << " left a temporary file, " << saved << " came after a save\n";
    // Both counts must be above zero; otherwise no run caught a temporary file or a finished save,
    // and the test showed nothing about either case.
    EXPECT_GT(leftovers, 0) << "no kill landed while a temporary file existed: cleanup went unseen";
    EXPECT_GT(saved, 0) << "no save ended before a kill: the saver went unseen";
}

TEST(WindowsReplace, TheFirstBackupIsAWholeCopyAndNeverReplaced)
{
    TempDir dir;
    const fs::path path = dir.path() / u8"Ærin.vks";
    const auto first = SaveFileBuilder{}.withItems(1).build();
    write(path, first);
    // The first call copies the file to its name with ".bak" added.
    EXPECT_EQ(fileio::backUpOnce(utf8(path), 1 << 20), fileio::BackupStatus::Made);
    EXPECT_EQ(read(dir.path() / u8"Ærin.vks.bak"), first);
    write(path, SaveFileBuilder{}.withItems(2).build());
    // A second call finds the backup and leaves it alone, so it still holds the first bytes after
    // the file has changed.
    EXPECT_EQ(fileio::backUpOnce(utf8(path), 1 << 20), fileio::BackupStatus::AlreadyThere);
    EXPECT_EQ(read(dir.path() / u8"Ærin.vks.bak"), first);
    // The file and its backup must be the only entries.
    EXPECT_EQ(dir.entries().size(), 2U) << "no temporary file left behind";
}

TEST(WindowsReplace, RecoveryCopiesLiveUnderLocalAppData)
{
    const quillet::testing::StateHome state;
    TempDir dir;
    const fs::path path = dir.path() / u8"Ærin.vks";
    const auto old = SaveFileBuilder{}.withItems(1).build();
    const auto next = SaveFileBuilder{}.withItems(2).build();
    write(path, old);
    // The file layer must report the same recovery folder that state gives.
    EXPECT_EQ(fileio::recoveryFolder(), utf8(state.recoveryFolder()));
    // A recovery copy is kept for the old and the next bytes.
    ASSERT_TRUE(fileio::keepRecoveryCopy(utf8(path), old, next));
    ASSERT_EQ(state.recoveryCopies().size(), 1U);

    // What a cut-off write leaves: the new bytes' start over the old ones.
    std::vector<std::uint8_t> cut(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(old.size()));
    // The cut is the first old.size() bytes of next, which requires next to be the longer of the
    // two. Its last byte is flipped, so the result is not simply the start of next.
    cut.back() ^= 0xFF;
    {
        // Opened for both reading and writing, so the old file is overwritten in place without
        // being truncated first.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    // For the damaged file, the copy must be found, offered, and hold the old bytes.
    const auto copy = fileio::findRecoveryCopy(utf8(path), 1 << 20);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(static_cast<int>(copy->state), static_cast<int>(fileio::RecoveryState::Offered));
    EXPECT_EQ(copy->bytes, old);

    // Discarding must remove the copy from the recovery folder.
    fileio::discardRecoveryCopy(utf8(path));
    EXPECT_TRUE(state.recoveryCopies().empty());
}

} // namespace
