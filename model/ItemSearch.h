#pragma once

// Finding items in save files on disk: files and folders (with their
// subfolders), read and never written, with a cache that spares the next
// search of the same folders every file that has not changed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ItemQuery.h"
#include "Vault.h"
#include "VarkanItem.h"

namespace quillet {

// Whether a file in a folder is taken for a save file: its name ends in
// ".vks", in any case. A file named on its own is tried whatever its name.
bool isSaveFileName(std::string_view path);

struct SearchedItem {
    std::size_t index = 0; // in the character's item list
    VarkanItem item;
    ItemPlace place;
};

// Every item of one save file, as read.
struct SearchedFile {
    std::string path;      // as the search reached it
    std::string character; // the name, in UTF-8
    std::vector<SearchedItem> items;
};

// A file or folder that could not be searched, and the sentence saying why.
struct UnreadableFile {
    std::string path;
    std::string reason;
};

// An item that matched: indices into the result's files and that file's items.
struct SearchHit {
    std::size_t file = 0;
    std::size_t item = 0;
};

struct SearchProgress {
    std::size_t filesDone = 0; // save files searched, read or taken from the cache
    std::size_t hitsFound = 0;
};

struct ItemSearchResult {
    // Every save file searched, in the order reached: the paths as given,
    // each folder's entries by name.
    std::vector<std::shared_ptr<const SearchedFile>> files;
    std::vector<UnreadableFile> unreadable;
    std::vector<SearchHit> hits;
    std::size_t filesRead = 0; // read from disk; the others came from the cache
    bool cancelled = false;    // stopped early: what was found so far is kept
};

// What earlier searches read, by file (links resolved), with the file's size
// and modification time then: a file that still has both is not read again.
// A search that runs to its end keeps only the files it saw.
// One object per searcher, used by one search at a time.
class ItemSearchCache {
public:
    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    friend class ItemSearcher;
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const SearchedFile> file;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

using SearchProgressCallback = std::function<void(const SearchProgress&)>;

// Searches each path: a file is tried as a save file whatever its name; a
// folder's save files are searched, and its subfolders', links followed,
// each folder and file once however many links lead to it. A file or
// folder that cannot be read is listed in `unreadable`, never left out in
// silence. `cancel`, when set, stops the search before the next file;
// `progress` hears after each file. Safe to run in a worker thread while
// nothing else uses the cache.
ItemSearchResult searchItems(const std::vector<std::string>& paths, const ItemQuery& query, ItemSearchCache& cache,
                             const std::atomic<bool>* cancel = nullptr, const SearchProgressCallback& progress = {});

// The items of files already searched that match another query, in file
// and list order, without touching the disk.
std::vector<SearchHit> filterItems(const std::vector<std::shared_ptr<const SearchedFile>>& files,
                                   const ItemQuery& query);

// The vault's items as one searched file named `path`, page by page, each
// page's items in order, placed "vault page 2 (Rings) 3,4" (pages counted
// from 1). Only the "any" container takes them.
SearchedFile searchedVault(const std::string& path, const std::vector<VaultPage>& pages);

} // namespace quillet
