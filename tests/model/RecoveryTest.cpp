// The recovery copy a file rewritten in place leaves while the write runs:
// found again for the same file, offered only when it is whole and the file
// still holds what the cut-off write left, read only from a private folder
// of the user's own, and gone after a save that completes.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <span>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "DiskFiles.h"
#include "FileIO.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::testing;
using fileio::RecoveryState;
using fileio::RecoveryTrust;

namespace {

constexpr std::size_t Cap = CharacterCodec::MaxFileSize;

// Moves the file's modification time by `seconds` from now.
void touchBy(const std::string& path, long seconds)
{
    const TimePoint now = timeNow();
    setModifiedTime(path, now.seconds + seconds, now.nanoseconds);
}

// Puts `bytes` at `path` as a new file renamed into place, as a game
// saving through a temporary file does: a new inode takes the name.
void replaceByRename(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeBytes(path + ".incoming", bytes);
    std::filesystem::rename(path + ".incoming", path);
}

// Rewrites the file's bytes in place, keeping its inode: the file is opened
// and cut to nothing, not made anew.
void rewriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t inode = statOf(path).inode;
    writeBytes(path, bytes);
    ASSERT_EQ(statOf(path).inode, inode);
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b, std::size_t from)
{
    a.insert(a.end(), b.begin() + static_cast<std::ptrdiff_t>(std::min(from, b.size())), b.end());
    return a;
}

std::vector<std::uint8_t> prefix(const std::vector<std::uint8_t>& bytes, std::size_t n)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

// 64-bit FNV-1a, which copies store because it outlives any one build.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ULL;
    return hash;
}

} // namespace

TEST(Recovery, TheCopyIsOfferedOnlyWhenWholeAndTheFileHoldsTheCutOffWrite)
{
    const std::vector<std::uint8_t> small = SaveFileBuilder{}.withItems(3).build();
    const std::vector<std::uint8_t> large = SaveFileBuilder{}.withItems(5).withTrailing(2).build();
    // Saves the game may write: one of a size the cut-off write could have
    // left, so only the file's identity tells them apart, and one that is not.
    const std::vector<std::uint8_t> gameSave = SaveFileBuilder{}.withItems(4).build();
    const std::vector<std::uint8_t> largerGameSave = SaveFileBuilder{}.withItems(13).build();

    struct Setup {
        const std::string& path;
        const std::filesystem::path& copy; // the copy's file
        const std::vector<std::uint8_t>& old;
        const std::vector<std::uint8_t>& next;
    };
    struct Case {
        const char* name;
        bool shrinking; // the write puts fewer bytes than it replaces
        std::function<bool(const Setup&)> crashLeft; // false: not possible here
        RecoveryState expected;
        RecoveryTrust trust = RecoveryTrust::Trusted;
    };
    // What a write cut off after 700 bytes leaves: new bytes (the item count
    // among them), then old ones.
    auto cutOff = [](const Setup& s) {
        rewriteInPlace(s.path, concat(prefix(s.next, 700), s.old, 700));
        return true;
    };
#ifndef _WIN32
    auto chownTo = [](const std::filesystem::path& p) { return ::lchown(p.c_str(), 65534, 65534) == 0; };
    auto moveAndLink = [](const std::filesystem::path& p) {
        const std::filesystem::path elsewhere = p.string() + ".real";
        std::filesystem::rename(p, elsewhere);
        std::filesystem::create_symlink(elsewhere, p);
        return true;
    };
#endif
    const Case cases[] = {
        {"cut off inside the old bytes", false, cutOff, RecoveryState::Offered},
        {"cut off past the old end", false,
         [](const Setup& s) {
             rewriteInPlace(s.path, prefix(s.next, s.old.size() + 20));
             return true;
         },
         RecoveryState::Offered},
        {"written whole but not yet cut to size", true,
         [](const Setup& s) {
             rewriteInPlace(s.path, concat(s.next, s.old, s.next.size()));
             return true;
         },
         RecoveryState::Offered},
        {"cut off before writing", false, [](const Setup&) { return true; }, RecoveryState::Unneeded},
        {"cut off after writing everything", false,
         [](const Setup& s) {
             rewriteInPlace(s.path, s.next);
             return true;
         },
         RecoveryState::Unneeded},
        {"copy cut short", false,
         [&](const Setup& s) {
             std::filesystem::resize_file(s.copy, std::filesystem::file_size(s.copy) - 100);
             return cutOff(s);
         },
         RecoveryState::Damaged},
        {"one byte of the copy flipped", false,
         [&](const Setup& s) {
             std::vector<std::uint8_t> bytes = readBytes(s.copy.string());
             bytes[bytes.size() - 50] ^= 0x01;
             writeBytes(s.copy.string(), bytes);
             return cutOff(s);
         },
         RecoveryState::Damaged},
        {"file replaced by the game an hour after the copy", false,
         [&](const Setup& s) {
             cutOff(s);
             replaceByRename(s.path, gameSave);
             touchBy(s.path, 3600);
             return true;
         },
         RecoveryState::FileChanged},
        {"file replaced by the game within a minute", false,
         [&](const Setup& s) {
             cutOff(s);
             replaceByRename(s.path, gameSave);
             return true;
         },
         RecoveryState::FileChanged},
        {"file rewritten in place by the game within a minute", false,
         [&](const Setup& s) {
             rewriteInPlace(s.path, largerGameSave);
             return true;
         },
         RecoveryState::FileChanged},
        {"cut-off file written again an hour later", false,
         [&](const Setup& s) {
             cutOff(s);
             touchBy(s.path, 3600);
             return true;
         },
         RecoveryState::FileChanged},
        {"file gone", false,
         [&](const Setup& s) {
             std::filesystem::remove(s.path);
             return true;
         },
         RecoveryState::FileGone},
#ifndef _WIN32 // owners, permission bits and symbolic links: Windows judges by attributes, and Wine makes no links
        {"folder of another user", false,
         [&](const Setup& s) { return cutOff(s) && chownTo(s.copy.parent_path()); }, RecoveryState::NotTrusted,
         RecoveryTrust::FolderNotYours},
        {"copy of another user", false, [&](const Setup& s) { return cutOff(s) && chownTo(s.copy); },
         RecoveryState::NotTrusted, RecoveryTrust::CopyNotYours},
        {"folder a link", false, [&](const Setup& s) { return cutOff(s) && moveAndLink(s.copy.parent_path()); },
         RecoveryState::NotTrusted, RecoveryTrust::FolderIsLink},
        {"copy a link", false, [&](const Setup& s) { return cutOff(s) && moveAndLink(s.copy); },
         RecoveryState::NotTrusted, RecoveryTrust::CopyIsLink},
        {"folder open to others", false,
         [&](const Setup& s) { return cutOff(s) && ::chmod(s.copy.parent_path().c_str(), 0755) == 0; },
         RecoveryState::NotTrusted, RecoveryTrust::FolderOpenToOthers},
        {"copy open to others", false,
         [&](const Setup& s) { return cutOff(s) && ::chmod(s.copy.c_str(), 0644) == 0; }, RecoveryState::NotTrusted,
         RecoveryTrust::CopyOpenToOthers},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StateHome state;
        TempDir dir;
        const std::string path = dir.file("hero.vks");
        const std::vector<std::uint8_t>& old = c.shrinking ? large : small;
        const std::vector<std::uint8_t>& next = c.shrinking ? small : large;
        writeBytes(path, old);
        ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
        ASSERT_EQ(state.recoveryCopies().size(), 1u);
        const std::filesystem::path copyFile = state.recoveryFolder() / state.recoveryCopies().front();
        if (!c.crashLeft({path, copyFile, old, next})) {
            ADD_FAILURE() << "could not set up (needs root to give a file away)";
            continue;
        }

        const auto copy = fileio::findRecoveryCopy(path, Cap);
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(copy->state, c.expected);
        EXPECT_EQ(copy->trust, c.trust);
        EXPECT_EQ(copy->file, copyFile.string());
        const bool whole = c.expected != RecoveryState::Damaged && c.expected != RecoveryState::NotTrusted;
        EXPECT_EQ(copy->bytes, whole ? old : std::vector<std::uint8_t>{}) << "a copy not whole or not trusted gives nothing";

        // Only an offered copy loads, and then it knows the file as it is now.
        CharacterFile file;
        CharacterDocument doc;
        EXPECT_EQ(file.loadRecoveryCopy(path, doc) == LoadResult::Loaded, c.expected == RecoveryState::Offered);
        if (c.expected == RecoveryState::Offered) {
            EXPECT_EQ(CharacterCodec::encode(doc), old);
            ASSERT_TRUE(file.diskState() != nullptr);
            EXPECT_EQ(file.diskState()->hash, fileio::contentHash(readBytes(path)));
            EXPECT_EQ(file.changedOnDisk(), fileio::DiskChange::Unchanged);
        }
        // Nothing of it is found for another file, even one beside it.
        EXPECT_FALSE(fileio::findRecoveryCopy(dir.file("other.vks"), Cap).has_value());
    }
}

TEST(Recovery, ARestoredCopyIsNotSavedOverTheGamesNewerFileUnasked)
{
    const StateHome state;
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(40).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(41).build();
    writeBytes(path, old);
    ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
    writeBytes(path, concat(prefix(next, 900), old, 900)); // the cut-off write

    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.loadRecoveryCopy(path, doc), LoadResult::Loaded);
    EXPECT_EQ(file.changedOnDisk(), fileio::DiskChange::Unchanged);
    // The game saves the character again, in place or through a new file.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "through a new file" : "in place");
        const std::vector<std::uint8_t> gameSave = SaveFileBuilder{}.withItems(renamed ? 1 : 2).build();
        if (renamed)
            replaceByRename(path, gameSave);
        else
            rewriteInPlace(path, gameSave);
        EXPECT_EQ(file.changedOnDisk(), fileio::DiskChange::Changed);
        // Judged again when loading, the copy is no longer offered.
        CharacterFile againFile;
        CharacterDocument again;
        EXPECT_EQ(againFile.loadRecoveryCopy(path, again), LoadResult::CannotOpen);
    }
}

TEST(Recovery, TheCopyIsPrivateFoundThroughLinksAndGoneAfterASave)
{
    const StateHome state;
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(4).build();
    writeBytes(path, old);
    ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
    writeBytes(path, prefix(next, 720)); // cut off past the old end

    EXPECT_EQ(state.recoveryCopies().size(), 1u);
#ifndef _WIN32 // permission bits, and symbolic links Wine cannot make
    struct stat folder {};
    ASSERT_EQ(::stat(state.recoveryFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The copy belongs to the file, whichever name leads to it.
    std::filesystem::create_symlink(path, dir.file("link.vks"));
    const auto viaLink = fileio::findRecoveryCopy(dir.file("link.vks"), Cap);
    ASSERT_TRUE(viaLink.has_value());
    EXPECT_TRUE(viaLink->offered());
#endif

    CharacterFile file;
    CharacterDocument doc;
    ASSERT_EQ(file.loadRecoveryCopy(path, doc), LoadResult::Loaded);
    EXPECT_EQ(CharacterCodec::encode(doc), old);
    EXPECT_EQ(file.fileName(), path);

    // Saving puts the recovered bytes in place, and the copy has done its work.
    ASSERT_TRUE(file.save(doc, path).ok());
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(state.recoveryCopies().empty());
    EXPECT_EQ(file.loadRecoveryCopy(path, doc), LoadResult::CannotOpen);
    EXPECT_EQ(CharacterCodec::encode(doc), old) << "a failed load leaves the document alone";
}

TEST(Recovery, TheFolderIsTheUsersStateFolder)
{
#ifdef _WIN32
    {
        const StateHome state;
        EXPECT_EQ(fileio::recoveryFolder(), state.recoveryFolder().string());
    }
    // Only an absolute folder counts: a relative one would move with the
    // current folder.
    const char* local = std::getenv("LOCALAPPDATA");
    const std::string previous = local != nullptr ? local : "";
    ::_putenv_s("LOCALAPPDATA", "relative\\folder");
    EXPECT_EQ(fileio::recoveryFolder(), "");
    ::_putenv_s("LOCALAPPDATA", previous.c_str());
#else
    TempDir home;
    const char* savedHome = std::getenv("HOME");
    const std::string previousHome = savedHome != nullptr ? savedHome : "";
    {
        const StateHome state;
        EXPECT_EQ(fileio::recoveryFolder(), state.recoveryFolder().string());
    }
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const std::string previousXdg = xdg != nullptr ? xdg : "";
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    EXPECT_EQ(fileio::recoveryFolder(), (home.path() / ".local/state/quillet/recovery").string());
    ::setenv("HOME", previousHome.c_str(), 1);
    if (xdg != nullptr)
        ::setenv("XDG_STATE_HOME", previousXdg.c_str(), 1);
#endif
}

TEST(Recovery, WhatASaveCutOffInPlaceLeavesIsOfferedAndPutBack)
{
    // The save itself writes the copy and its record: the process dies
    // inside the in-place write, with the new bytes up to `at` on disk and
    // the old ones after them, as a crash leaves it.
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows never rewrites a file in place, and the crash is a forked child's";
#else
    const std::vector<std::uint8_t> small = SaveFileBuilder{}.withItems(3).build();
    const std::vector<std::uint8_t> large = SaveFileBuilder{}.withItems(9).withTrailing(4).build();
    struct Case {
        const char* name;
        bool shrinking;
        std::size_t at;
        bool offered;
    };
    const Case cases[] = {
        {"nothing written yet", false, 0, false},
        {"inside the old bytes", false, 700, true},
        {"past the old end", false, 760, true},
        {"all written", false, large.size(), false},
        {"shrinking, inside", true, 700, true},
        {"shrinking, all written but not cut to size", true, small.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StateHome state;
        TempDir dir;
        const std::string path = dir.file("hero.vks");
        const std::vector<std::uint8_t>& old = c.shrinking ? large : small;
        const std::vector<std::uint8_t>& next = c.shrinking ? small : large;
        writeBytes(path, old);
        std::filesystem::create_hard_link(path, dir.file("other.vks")); // so it is rewritten in place
        const std::vector<std::uint8_t> left = concat(prefix(next, c.at), old, c.at);
        runInChild({}, [&] {
            fileio::setWriteCorrupterForTesting([&](int fd, const std::string& target) {
                if (target != path)
                    return;
                ::ftruncate(fd, 0);
                ::pwrite(fd, left.data(), left.size(), 0);
                ::fsync(fd);
                ::_exit(0);
            });
            return CharacterFile().save(CharacterCodec::decode(next), path).ok() ? "saved" : "failed";
        });
        ASSERT_EQ(readBytes(path), left) << "the crash was not simulated";

        const auto copy = fileio::findRecoveryCopy(path, Cap);
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(copy->offered(), c.offered) << static_cast<int>(copy->state);
        if (!c.offered)
            continue;
        CharacterFile file;
        CharacterDocument doc;
        ASSERT_EQ(file.loadRecoveryCopy(path, doc), LoadResult::Loaded);
        ASSERT_TRUE(file.save(doc, path).ok());
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(readBytes(dir.file("other.vks")), old);
        EXPECT_TRUE(state.recoveryCopies().empty());
    }
#endif
}

// Copies outlive the build that wrote them, so a later one must read them:
// the name and every field of a copy as stored, integers little-endian.
TEST(Recovery, TheCopyIsStoredInItsFixedLayout)
{
    const StateHome state;
    TempDir dir;
    const std::string path = dir.file("hero.vks");
    const std::string target = std::filesystem::absolute(path).lexically_normal().string();
    const std::vector<std::uint8_t> old = SaveFileBuilder{}.withItems(2).build();
    const std::vector<std::uint8_t> next = SaveFileBuilder{}.withItems(3).build();
    writeBytes(path, old);
    const FileStat st = statOf(path);
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(fileio::keepRecoveryCopy(path, old, next));
    const std::time_t after = std::time(nullptr);

    char name[32];
    std::snprintf(name, sizeof name, "%016llx.recovery",
                  static_cast<unsigned long long>(fnv1a(std::span(reinterpret_cast<const std::uint8_t*>(target.data()), target.size()))));
    ASSERT_EQ(state.recoveryCopies(), std::vector<std::string>{name});
    const std::vector<std::uint8_t> copy = readBytes((state.recoveryFolder() / name).string());
    ASSERT_EQ(copy.size(), 8 + 4 + target.size() + 8 + 16 + 16 + 48 + old.size());
    EXPECT_EQ(std::string(copy.begin(), copy.begin() + 8), "QLTRCV02");
    EXPECT_EQ(bits::getU32(copy, 8), target.size());
    std::size_t at = 12;
    EXPECT_EQ(std::string(copy.begin() + 12, copy.begin() + 12 + static_cast<std::ptrdiff_t>(target.size())), target);
    at += target.size();
    auto field = [&] {
        const std::uint64_t value = bits::getLE(copy, at, 8);
        at += 8;
        return value;
    };
    const std::uint64_t madeAt = field();
    EXPECT_GE(madeAt, static_cast<std::uint64_t>(before));
    EXPECT_LE(madeAt, static_cast<std::uint64_t>(after));
    EXPECT_EQ(field(), old.size());
    EXPECT_EQ(field(), fnv1a(old));
    EXPECT_EQ(field(), next.size());
    EXPECT_EQ(field(), fnv1a(next));
    // The file as it was when the copy was made.
    EXPECT_EQ(field(), st.size);
    EXPECT_EQ(field(), static_cast<std::uint64_t>(st.modifiedSeconds));
    EXPECT_EQ(field(), static_cast<std::uint64_t>(st.modifiedNanoseconds));
    EXPECT_EQ(field(), st.inode);
    EXPECT_EQ(field(), st.device);
    EXPECT_EQ(field(), fnv1a(old));
    EXPECT_EQ(std::vector<std::uint8_t>(copy.begin() + static_cast<std::ptrdiff_t>(at), copy.end()), old);
}
