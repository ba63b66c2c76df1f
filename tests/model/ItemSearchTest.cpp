#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "ItemFixtures.h"
#include "ItemSearch.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using quillet::testing::item;
using quillet::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr unsigned Ring = 0x119;

// A save file of the named character holding one item of each type given.
void writeSave(const fs::path& path, const std::string& name, const std::vector<unsigned>& types)
{
    CharacterDocument doc;
    doc.SetCharName(name);
    for (std::size_t i = 0; i < types.size(); ++i)
        doc.appendItem(item(types[i], ItemContainer::Inventory, 0, static_cast<int>(i)));
    doc.SetItemCount(static_cast<std::uint16_t>(types.size()));
    quillet::testing::writeBytes(path.string(), CharacterCodec::encode(doc));
}

// Files written a moment ago are not trusted to the cache (a second write
// in the same clock tick would leave the same time); these are an hour old.
void age(const fs::path& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

std::vector<std::string> relative(const std::vector<std::string>& paths, const fs::path& root)
{
    std::vector<std::string> out;
    for (const std::string& path : paths)
        out.push_back(fs::path(path).lexically_relative(root).generic_string());
    return out;
}

std::vector<std::string> filesOf(const ItemSearchResult& result, const fs::path& root)
{
    std::vector<std::string> paths;
    for (const auto& file : result.files)
        paths.push_back(file->path);
    return relative(paths, root);
}

#ifndef _WIN32 // only the tests that skip themselves on Windows list what could not be read
std::vector<std::string> unreadableOf(const ItemSearchResult& result, const fs::path& root)
{
    std::vector<std::string> out;
    for (const UnreadableFile& file : result.unreadable)
        out.push_back(fs::path(file.path).lexically_relative(root).generic_string() + ": " + file.reason);
    return out;
}
#endif

// "file: character: place" for each hit.
std::vector<std::string> hitsOf(const ItemSearchResult& result, const std::vector<SearchHit>& hits,
                                const fs::path& root)
{
    std::vector<std::string> out;
    for (const SearchHit& hit : hits) {
        const SearchedFile& file = *result.files.at(hit.file);
        out.push_back(fs::path(file.path).lexically_relative(root).generic_string() + ": " + file.character + ": "
                      + file.items.at(hit.item).place.text);
    }
    return out;
}

ItemQuery textQuery(const char* text)
{
    ItemQuery query;
    query.text = text;
    return query;
}

} // namespace

TEST(ItemSearch, FoldersAreWalkedOnceWithEveryFileThatCannotBeReadListed)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: its folders are joined by symbolic links, which Wine cannot make";
#else
    TempDir dir;
    const fs::path root = dir.path() / "saves";
    fs::create_directories(root / "mules" / "old");
    writeSave(root / "hero.vks", "Hero", {Ring, quillet::testing::Axe});
    writeSave(root / "mules" / "old" / "Mule.VKS", "Mule", {quillet::testing::Dagger, Ring});
    writeSave(root / "mules" / "copy.bak", "Backup", {Ring}); // not a save file by name
    quillet::testing::writeBytes((root / "empty.vks").string(), {});
    quillet::testing::writeBytes((root / "notes.txt").string(), {'h', 'i'});
    quillet::testing::writeBytes((root / "ring.ite").string(), std::vector<std::uint8_t>(27));
    // A loop back to the top, a second way to one file and a link to nothing.
    fs::create_directory_symlink(root, root / "mules" / "loop");
    fs::create_symlink(root / "hero.vks", root / "mules" / "hero-link.vks");
    fs::create_symlink(root / "gone.vks", root / "dangling.vks");

    ItemSearchCache cache;
    std::vector<SearchProgress> progress;
    const ItemSearchResult result = searchItems({root.string()}, textQuery("ring"), cache, nullptr,
                                                [&](const SearchProgress& p) { progress.push_back(p); });

    EXPECT_EQ(filesOf(result, dir.path()), (std::vector<std::string>{"saves/hero.vks", "saves/mules/old/Mule.VKS"}));
    EXPECT_EQ(unreadableOf(result, dir.path()),
              (std::vector<std::string>{"saves/dangling.vks: dangling.vks: No such file or directory.",
                                        "saves/empty.vks: empty.vks is 0 bytes; a save file is at least 581."}));
    EXPECT_EQ(hitsOf(result, result.hits, dir.path()),
              (std::vector<std::string>{"saves/hero.vks: Hero: inventory 0,0", "saves/mules/old/Mule.VKS: Mule: inventory 1,0"}));
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.filesRead, 4u); // the two saves, the empty one and the dangling link

    // Progress is told after each save file, the found count as it grows.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.back().filesDone, 4u);
    EXPECT_EQ(progress.back().hitsFound, 2u);
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i].filesDone, i + 1);

    // Named on their own, files are tried whatever their name, and a file that is no
    // save says why; a folder named twice and a file inside it are searched once.
    const ItemSearchResult named =
        searchItems({(root / "notes.txt").string(), (root / "ring.ite").string(), (root / "mules" / "copy.bak").string(),
                     (root / "missing.vks").string(), (root / "mules").string(), (root / "mules" / "old").string(),
                     (root / "mules" / "old" / "Mule.VKS").string()},
                    ItemQuery{}, cache);
    // The loop leads back to the top: what lies there is listed under the path walked.
    EXPECT_EQ(filesOf(named, dir.path()), (std::vector<std::string>{"saves/mules/copy.bak", "saves/mules/hero-link.vks",
                                                                    "saves/mules/old/Mule.VKS"}));
    const std::vector<std::string> unreadable = unreadableOf(named, dir.path());
    ASSERT_EQ(unreadable.size(), 5u);
    EXPECT_EQ(unreadable[0], "saves/notes.txt: notes.txt is 2 bytes; a save file is at least 581.");
    EXPECT_EQ(unreadable[1].rfind("saves/ring.ite: ring.ite is an item file.", 0), 0u) << unreadable[1];
    EXPECT_EQ(unreadable[2], "saves/missing.vks: missing.vks: No such file or directory.");
    EXPECT_EQ(unreadable[3], "saves/mules/loop/dangling.vks: dangling.vks: No such file or directory.");
    EXPECT_EQ(unreadable[4], "saves/mules/loop/empty.vks: empty.vks is 0 bytes; a save file is at least 581.");
    EXPECT_EQ(named.hits.size(), 1u + 2u + 2u);
#endif
}

TEST(ItemSearch, FilesAndFoldersThatMayNotBeReadAreListedWithTheReason)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits, seen by a child running as another user";
#else
    TempDir dir;
    const fs::path root = dir.path() / "saves";
    fs::create_directories(root / "locked");
    writeSave(root / "open.vks", "Open", {Ring});
    writeSave(root / "secret.vks", "Secret", {Ring});
    writeSave(root / "locked" / "inner.vks", "Inner", {Ring});
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "open.vks", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(root / "secret.vks", fs::perms::none);
    fs::permissions(root / "locked", fs::perms::none);

    // Root reads everything, so the search runs as an unprivileged user when it can.
    const std::string text = quillet::testing::runInChild({-1, true}, [&] {
        ItemSearchCache cache;
        const ItemSearchResult result = searchItems({root.string()}, ItemQuery{}, cache);
        std::string out;
        for (const std::string& line : filesOf(result, dir.path()))
            out += line + '\n';
        for (const std::string& line : unreadableOf(result, dir.path()))
            out += line + '\n';
        return out;
    });
    fs::permissions(root / "secret.vks", fs::perms::owner_all);
    fs::permissions(root / "locked", fs::perms::owner_all);
    if (text == quillet::testing::NoUnprivilegedUser)
        GTEST_SKIP() << "running as root without the right to change user: permissions do not bite";
    EXPECT_EQ(text, "saves/open.vks\n"
                    "saves/locked: locked: Permission denied.\n"
                    "saves/secret.vks: secret.vks: Permission denied.\n");
#endif
}

TEST(ItemSearch, TheCacheSparesUnchangedFilesAndANewQueryReadsNothing)
{
    TempDir dir;
    const fs::path root = dir.path();
    writeSave(root / "a.vks", "A", {Ring});
    writeSave(root / "b.vks", "B", {Ring});
    writeSave(root / "c.vks", "C", {Ring});
    for (const char* name : {"a.vks", "b.vks", "c.vks"})
        age(root / name);

    ItemSearchCache cache;
    const ItemSearchResult first = searchItems({root.string()}, textQuery("ring"), cache);
    EXPECT_EQ(first.filesRead, 3u);
    EXPECT_EQ(first.hits.size(), 3u);
    EXPECT_EQ(cache.size(), 3u);

    const ItemSearchResult again = searchItems({root.string()}, textQuery("ring"), cache);
    EXPECT_EQ(again.filesRead, 0u);
    EXPECT_EQ(hitsOf(again, again.hits, root), hitsOf(first, first.hits, root));

    // b is rewritten (new time); c gets other bytes of the same size under its
    // old time, which only a read would see: it is not read.
    const fs::file_time_type cTime = fs::last_write_time(root / "c.vks");
    writeSave(root / "b.vks", "B", {quillet::testing::Dagger});
    writeSave(root / "c.vks", "C", {quillet::testing::Dagger});
    fs::last_write_time(root / "c.vks", cTime);
    const ItemSearchResult touched = searchItems({root.string()}, textQuery("ring"), cache);
    EXPECT_EQ(touched.filesRead, 1u);
    EXPECT_EQ(hitsOf(touched, touched.hits, root), (std::vector<std::string>{"a.vks: A: inventory 0,0", "c.vks: C: inventory 0,0"}));

    // b was written just now, so it is read each time until it has aged.
    EXPECT_EQ(searchItems({root.string()}, ItemQuery{}, cache).filesRead, 1u);
    age(root / "b.vks");
    EXPECT_EQ(searchItems({root.string()}, ItemQuery{}, cache).filesRead, 1u);
    EXPECT_EQ(searchItems({root.string()}, ItemQuery{}, cache).filesRead, 0u);

    // Another query over the items already read touches no file.
    const std::vector<SearchHit> daggers = filterItems(touched.files, textQuery("dagger"));
    EXPECT_EQ(hitsOf(touched, daggers, root), (std::vector<std::string>{"b.vks: B: inventory 0,0"}));

    // A file gone, or out of the paths searched, is forgotten by a whole
    // search, not by a cancelled one.
    fs::remove(root / "a.vks");
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(searchItems({root.string()}, ItemQuery{}, cache, &cancel).cancelled);
    EXPECT_EQ(cache.size(), 3u);
    searchItems({root.string()}, ItemQuery{}, cache);
    EXPECT_EQ(cache.size(), 2u);
    searchItems({(root / "c.vks").string()}, ItemQuery{}, cache);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(ItemSearch, CancelStopsBeforeTheNextFileKeepingWhatWasFound)
{
    TempDir dir;
    for (const char* name : {"a.vks", "b.vks", "c.vks"})
        writeSave(dir.path() / name, name, {Ring});
    ItemSearchCache cache;
    std::atomic<bool> cancel{false};
    const ItemSearchResult result = searchItems({dir.path().string()}, ItemQuery{}, cache, &cancel,
                                                [&](const SearchProgress& p) { cancel = p.filesDone == 2; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(filesOf(result, dir.path()), (std::vector<std::string>{"a.vks", "b.vks"}));
    EXPECT_EQ(result.hits.size(), 2u);
}
