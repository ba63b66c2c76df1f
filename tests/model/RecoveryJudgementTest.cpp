// The judgement of a recovery copy once its store has read it, shared by
// every platform: whose copy it is, whether it is whole, and what the file
// at its target says of it now.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DiskFiles.h"
#include "FileIO.h"
#include "SaveFileBuilder.h"
#include "fileio/ContentHash.h"
#include "fileio/RecoveryFormat.h"
#include "fileio/RecoveryJudgement.h"

using namespace quillet;
using namespace quillet::testing;
using fileio::RecoveryState;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first `n` bytes; `n` is not checked, and past `bytes.size()` the range runs off the end.
Bytes prefix(const Bytes& bytes, std::size_t n)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

} // namespace

// Each case starts from a fresh copy made for `target` from `old`, changes one thing, and checks
// judgeRecoveryCopy's verdict and what it hands out.
TEST(RecoveryJudgement, WhoseCopyWhetherWholeAndWhatTheFileSaysNow)
{
    const Bytes old = SaveFileBuilder{}.withItems(2).build();
    const Bytes next = SaveFileBuilder{}.withItems(4).build();
    // This relies on `next` being more than 20 bytes longer than `old`, so the result is longer
    // than the old file yet still short of the new one.
    const Bytes cutOff = prefix(next, old.size() + 20); // new bytes past the old end, not yet all

    // The members are references, so a case's change rewrites the loop's own copy and limit before
    // the judgement reads them.
    struct Setup {
        std::string target;  // absolute
        Bytes& copy;         // the stored copy, made for `target` from `old`
        std::size_t& maxBytes;
    };
    struct Case {
        const char* name;
        std::function<void(Setup&)> change;
        std::optional<RecoveryState> expected; // nothing: not this file's copy
        bool keptBytesGiven;                    // the copy's bytes handed out
    };
    const Case cases[] = {
        {"cut-off write at the target", [&](Setup& s) { writeBytes(s.target, cutOff); }, RecoveryState::Offered, true},
        {"old bytes at the target", [](Setup&) {}, RecoveryState::Unneeded, true},
        {"new bytes whole at the target", [&](Setup& s) { writeBytes(s.target, next); }, RecoveryState::Unneeded, true},
        {"another file's copy under the same name",
         [&](Setup& s) {
             // The copy is made for a different path with an empty record, so the judgement
             // answers with nothing rather than a state.
             s.copy = fileio::detail::recoveryCopyBytes(s.target + "x", std::time(nullptr), old, next, {});
         },
         std::nullopt, false},
        {"copy cut short",
         [&](Setup& s) {
             // Dropping the last byte leaves the copy shorter than the lengths it records, so it
             // is damaged and gives no bytes.
             s.copy.pop_back();
             writeBytes(s.target, cutOff);
         },
         RecoveryState::Damaged, false},
        {"a kept byte flipped",
         [&](Setup& s) {
             s.copy[s.copy.size() - 9] ^= 0x10;
             writeBytes(s.target, cutOff);
         },
         RecoveryState::Damaged, false},
        {"first layout, which records nothing of its bytes",
         [&](Setup& s) {
             // Only the leading magic is overwritten; a copy in the first layout cannot be
             // checked, so it is damaged rather than offered.
             std::copy(fileio::detail::FirstRecoveryMagic.begin(), fileio::detail::FirstRecoveryMagic.end(),
                       s.copy.begin());
             writeBytes(s.target, cutOff);
         },
         RecoveryState::Damaged, false},
        {"not a copy at all", [](Setup& s) { s.copy = Bytes(40, 0x5A); }, RecoveryState::Damaged, false},
        {"keeps more than may be read",
         [&](Setup& s) {
             // The limit sits one byte below what the copy keeps, so the kept bytes alone exceed
             // it.
             s.maxBytes = old.size() - 1;
             writeBytes(s.target, cutOff);
         },
         RecoveryState::Damaged, false},
        {"target gone", [](Setup& s) { std::filesystem::remove(s.target); }, RecoveryState::FileGone, true},
        {"a folder at the target",
         [](Setup& s) {
             std::filesystem::remove(s.target);
             // A folder is not a regular file, so the state is FileChanged while `disk` stays
             // empty.
             std::filesystem::create_directory(s.target);
         },
         RecoveryState::FileChanged, true},
        {"another file renamed over the target",
         [&](Setup& s) {
             writeBytes(s.target + ".new", cutOff);
             // The rename brings a new inode under the name, so even bytes that would otherwise be
             // offered count as a changed file.
             std::filesystem::rename(s.target + ".new", s.target);
         },
         RecoveryState::FileChanged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder so that one case's removals and renames never reach the
        // next.
        TempDir dir;
        const std::string target = std::filesystem::absolute(dir.file("hero.vks")).lexically_normal().string();
        writeBytes(target, old);
        const FileStat st = statOf(target);
        // This records the file as just written, with the hash of `old`; the judgement compares
        // the present file against it.
        const fileio::detail::FileRecord record{st.size,  st.modifiedSeconds, st.modifiedNanoseconds,
                                                st.inode, st.device,          fileio::detail::fnv1a64(old)};
        Bytes copy = fileio::detail::recoveryCopyBytes(target, std::time(nullptr), old, next, record);
        // 1 << 20 is 1,048,576 bytes, well above what these copies keep, so only the case that
        // lowers it trips the limit.
        std::size_t maxBytes = 1 << 20;
        Setup setup{target, copy, maxBytes};
        c.change(setup);

        fileio::RecoveryCopy named;
        named.file = "where the copy lies";
        const auto judged = fileio::detail::judgeRecoveryCopy(named, copy, target, maxBytes);
        ASSERT_EQ(judged.has_value(), c.expected.has_value());
        if (!judged)
            continue;
        EXPECT_EQ(judged->file, "where the copy lies");
        EXPECT_EQ(judged->state, *c.expected);
        EXPECT_EQ(judged->bytes, c.keptBytesGiven ? old : Bytes{});
        // The file is known exactly when it could be read as a file.
        const bool readable = std::filesystem::is_regular_file(target);
        // For example, "target gone" and "a folder at the target" give bytes but no disk, while
        // the rename case has a disk whose hash is that of the cut-off bytes.
        ASSERT_EQ(judged->disk.has_value(), c.keptBytesGiven && readable);
        if (judged->disk) {
            EXPECT_EQ(judged->disk->hash, fileio::contentHash(readBytes(target)));
        }
    }
}
