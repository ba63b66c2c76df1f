/*
 * Settles vault marks against what a character holds, comparing records without their place.
 * heldOf names which marked items the character holds, countOf counts copies of one record, and
 * markFileName gives one spelling for a file reached by different paths.
 */
#include "VaultMarks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <map>

#include "Vault.h"

namespace quillet {

std::string markFileName(const std::string& file)
{
    if (file.empty())
        return file;
    std::error_code error;
    // absolute completes a relative name and weakly_canonical resolves links in the part that
    // exists. When the error code shows a failure, the name is kept as given.
    const auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(file, error), error);
    return error ? file : path.string();
}

std::uint32_t countOf(const std::vector<ItemRecord>& records, const ItemRecord& record)
{
    const ItemRecord wanted = withoutPlace(record);
    return static_cast<std::uint32_t>(
        std::count_if(records.begin(), records.end(), [&](const ItemRecord& r) { return withoutPlace(r) == wanted; }));
}

std::vector<std::uint64_t> heldOf(const std::vector<MarkedItem>& marked, const std::vector<ItemRecord>& held,
                                  MarkBase which)
{
    const auto baseOf = [which](const MarkedItem* item) {
        return which == MarkBase::Memory ? item->mark.base : item->mark.fileBase;
    };
    std::map<ItemRecord, std::vector<const MarkedItem*>> byRecord;
    for (const MarkedItem& item : marked)
        byRecord[withoutPlace(item.record)].push_back(&item);
    std::map<ItemRecord, std::uint32_t> counts;
    for (const ItemRecord& record : held) {
        const ItemRecord key = withoutPlace(record);
        if (byRecord.contains(key))
            ++counts[key];
    }
    std::vector<std::uint64_t> out;
    for (const auto& [record, items] : byRecord) {
        std::uint32_t base = baseOf(items.front());
        for (const MarkedItem* item : items)
            base = std::min(base, baseOf(item));
        const std::uint32_t count = counts[record];
        // With marks on one ring at bases 3 and 4 and five held, beyond is 5 - 3 = 2 and both ids
        // are returned. With six held, beyond is 3 but is capped at the two marks, and holding no
        // more than the base returns none.
        const std::size_t beyond = count > base ? count - base : 0;
        for (std::size_t i = 0; i < std::min(beyond, items.size()); ++i)
            out.push_back(items[i]->id);
    }
    return out;
}

} // namespace quillet
