/*
 * Walks the given files and folders, decodes each save file once, keeps its items and records
 * which of them the query matches. searchItems builds a one-shot ItemSearcher: run sends folders
 * to searchFolder, which recurses into subfolders in name order, and files to searchFile.
 * searchFile takes the decoded file from the shared ItemSearchCache when its size and time are
 * unchanged, and otherwise reads and decodes it. Folders and files are deduplicated by resolved
 * path, and a search that is not cancelled drops the cache entries of files it did not see.
 * filterItems reruns a query over files already kept, and searchedVault turns vault pages into one
 * such file.
 */
#include "ItemSearch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>
#include <system_error>
#include <unordered_set>

#include "CharacterCodec.h"
#include "CharacterText.h"
#include "FileReasons.h"
#include "SaveFileAdmission.h"

namespace quillet {

namespace fs = std::filesystem;

bool isSaveFileName(std::string_view path)
{
    // Only the path's characters are lowered, so this extension must stay in lower case.
    // "SAVE.VKS" lowers to ".vks" and matches; a path shorter than four characters is rejected
    // before the substring is taken.
    constexpr std::string_view Extension = ".vks";
    if (path.size() < Extension.size())
        return false;
    const std::string_view end = path.substr(path.size() - Extension.size());
    return std::equal(end.begin(), end.end(), Extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

class ItemSearcher {
public:
    ItemSearcher(const ItemQuery& query, ItemSearchCache& cache, const std::atomic<bool>* cancel,
                 const SearchProgressCallback& progress)
        : m_matcher(query), m_cache(cache), m_cancel(cancel), m_progress(progress)
    {
    }

    ItemSearchResult run(const std::vector<std::string>& paths)
    {
        // A path whose status cannot be read is not a directory, so it goes down the file branch
        // and through read like any named file.
        for (const std::string& path : paths) {
            if (stopped())
                break;
            std::error_code error;
            const fs::file_status status = fs::status(path, error);
            if (fs::is_directory(status))
                searchFolder(path);
            else
                searchFile(path, keyOf(path));
        }
        // A whole search saw every file of its paths: the others (deleted, or
        // in a folder no longer searched) would only hold memory.
        if (!m_result.cancelled)
            std::erase_if(m_cache.m_entries, [&](const auto& entry) { return !m_filesSeen.contains(entry.first); });
        return std::move(m_result);
    }

private:
    bool stopped()
    {
        // Once set, the result's flag stays true, so later calls return at once even if the atomic
        // is cleared again.
        if (m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed))
            m_result.cancelled = true;
        return m_result.cancelled;
    }

    // The file as the system knows it, links resolved, so two ways to one
    // file search it once and share its cache entry.
    static std::string keyOf(const std::string& path)
    {
        std::error_code error;
        const fs::path canonical = fs::canonical(path, error);
        // When the path cannot be resolved, for example because it no longer exists, the text as
        // given becomes the key.
        return error ? path : canonical.string();
    }

    void unreadable(const std::string& path, std::string reason)
    {
        m_result.unreadable.push_back({path, std::move(reason)});
    }

    void searchFolder(const fs::path& folder)
    {
        std::error_code error;
        const fs::path canonical = fs::canonical(folder, error);
        // A folder that cannot be resolved is reported and nothing under it is searched.
        if (error) {
            unreadable(folder.string(), reasons::systemError(folder.string(), error.value()));
            return;
        }
        // A link back up the tree leads to a folder already searched.
        if (!m_foldersSeen.insert(canonical.string()).second)
            return;

        struct Entry {
            fs::path path;
            std::string key;
            bool folder;
        };
        // Entries are gathered before any is searched so they can be sorted. The order then
        // depends on names only, not on the order the system lists them.
        std::vector<Entry> entries;
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            std::error_code statusError;
            const bool link = entry.is_symlink(statusError);
            // A failed check leaves both flags false, so the entry is tried as a save file by its
            // name.
            const bool folderEntry = entry.is_directory(statusError); // links followed
            const std::string name = entry.path().filename().string();
            if (folderEntry) {
                // No key yet: searchFolder resolves a subfolder itself when it reaches it.
                entries.push_back({entry.path(), {}, true});
            } else if (isSaveFileName(name)) {
                // Only a link needs resolving: a file's own path is its folder's plus its name.
                entries.push_back({entry.path(), link ? keyOf(entry.path().string()) : (canonical / name).string(),
                                   false});
            }
        }
        // An error part way through the listing reports the whole folder, and none of the entries
        // gathered so far are searched.
        if (error) {
            unreadable(folder.string(), reasons::systemError(folder.string(), error.value()));
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.path.filename() < b.path.filename(); });
        for (const Entry& entry : entries) {
            if (stopped())
                return;
            if (entry.folder)
                searchFolder(entry.path);
            else
                searchFile(entry.path.string(), entry.key);
        }
    }

    void searchFile(const std::string& path, const std::string& key)
    {
        // The check comes before any reading or progress, so a file reached twice is counted once
        // in filesDone.
        if (!m_filesSeen.insert(key).second)
            return;
        std::shared_ptr<const SearchedFile> file = cached(path, key);
        if (!file)
            file = read(path, key);
        if (file) {
            // The index is taken before the push, so each hit names the position this file is
            // about to get in files.
            const std::size_t index = m_result.files.size();
            for (std::size_t i = 0; i < file->items.size(); ++i)
                if (m_matcher.matches(file->items[i].item, file->items[i].place))
                    m_result.hits.push_back({index, i});
            m_result.files.push_back(std::move(file));
        }
        // Files that turned out unreadable are counted here too, so filesDone can exceed
        // files.size().
        ++m_done;
        if (m_progress)
            m_progress(SearchProgress{m_done, m_result.hits.size()});
    }

    // The entry kept for the file, when it has the size and time it had then.
    std::shared_ptr<const SearchedFile> cached(const std::string& path, const std::string& key)
    {
        // Both size and modification time must still equal the stored values. Either one failing
        // to read sends the file to read.
        const auto found = m_cache.m_entries.find(key);
        if (found == m_cache.m_entries.end())
            return nullptr;
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error || size != found->second.size)
            return nullptr;
        const fs::file_time_type modified = fs::last_write_time(path, error);
        if (error || modified != found->second.modified)
            return nullptr;
        if (found->second.file->path == path)
            return found->second.file;
        // Reached by another path this time: the same items, under the name given.
        auto renamed = std::make_shared<SearchedFile>(*found->second.file);
        renamed->path = path;
        return renamed;
    }

    std::shared_ptr<const SearchedFile> read(const std::string& path, const std::string& key)
    {
        // Taken before the read: a write during it leaves a newer time than
        // the one kept, and the next search reads the file again.
        std::error_code sizeError;
        std::error_code timeError;
        const std::uintmax_t size = fs::file_size(path, sizeError);
        const fs::file_time_type modified = fs::last_write_time(path, timeError);

        // filesRead counts every attempt, including files that are then refused.
        SaveFileRead bytes = readSaveFile(path, CharacterCodec::MaxFileSize);
        ++m_result.filesRead;
        if (bytes.refusal) {
            unreadable(path, std::move(bytes.refusal->reason));
            return nullptr;
        }
        std::shared_ptr<SearchedFile> file;
        try {
            // Items keep their position in the character's list as index, and itemPlace works out
            // where each one sits.
            const CharacterDocument document = CharacterCodec::decode(bytes.bytes);
            file = std::make_shared<SearchedFile>();
            file->path = path;
            file->character = text::latin1ToUtf8(document.GetCharName());
            file->items.reserve(document.itemListCount());
            for (std::size_t i = 0; i < document.itemListCount(); ++i) {
                const VarkanItem& item = document.Item(i);
                file->items.push_back({i, item, itemPlace(item)});
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory while decoding is reported as the system's out-of-memory
            // reason for this file, not raised to the caller.
            unreadable(path, reasons::systemError(path, ENOMEM));
            return nullptr;
        }
        // A file written moments ago may be written again within the same
        // clock tick, leaving the same time behind: it is not trusted to the cache.
        if (!sizeError && !timeError && !bytes.fingerprint.recentlyModified)
            m_cache.m_entries[key] = ItemSearchCache::Entry{size, modified, file};
        else
            m_cache.m_entries.erase(key);
        return file;
    }

    ItemMatcher m_matcher;
    ItemSearchCache& m_cache;
    const std::atomic<bool>* m_cancel;
    // Held by reference: the callback must outlive the searcher, which it does inside searchItems.
    const SearchProgressCallback& m_progress;
    ItemSearchResult m_result;
    std::size_t m_done = 0;
    // Resolved folder paths already entered. They stop loops through links and a folder given
    // twice.
    std::unordered_set<std::string> m_foldersSeen;
    // Keys of files handled in this search. run also uses them to decide which cache entries to
    // keep.
    std::unordered_set<std::string> m_filesSeen;
};

ItemSearchResult searchItems(const std::vector<std::string>& paths, const ItemQuery& query, ItemSearchCache& cache,
                             const std::atomic<bool>* cancel, const SearchProgressCallback& progress)
{
    // The searcher lives only for this call; across searches only the cache persists.
    return ItemSearcher(query, cache, cancel, progress).run(paths);
}

std::vector<SearchHit> filterItems(const std::vector<std::shared_ptr<const SearchedFile>>& files,
                                   const ItemQuery& query)
{
    // The same matcher type as the disk search, so the hits agree with what searchItems would
    // return for these files.
    const ItemMatcher matcher(query);
    std::vector<SearchHit> hits;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::vector<SearchedItem>& items = files[f]->items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (matcher.matches(items[i].item, items[i].place))
                hits.push_back({f, i});
    }
    return hits;
}

SearchedFile searchedVault(const std::string& path, const std::vector<VaultPage>& pages)
{
    SearchedFile file;
    file.path = path;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const VaultPage& page = pages[p];
        for (const VaultItem& kept : page.items) {
            SearchedItem found;
            // The index runs across all pages, not per page. Two items on page 1 take 0 and 1, and
            // the first item of page 2 takes 2.
            found.index = file.items.size();
            found.item = VarkanItem(kept.record);
            found.place.vault = true;
            found.place.column = kept.column;
            found.place.row = kept.row;
            found.place.text = "vault page " + std::to_string(p + 1) + " (" + page.name + ") "
                               + std::to_string(kept.column) + ',' + std::to_string(kept.row);
            file.items.push_back(std::move(found));
        }
    }
    return file;
}

} // namespace quillet
