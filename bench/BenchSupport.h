#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "CharacterDocument.h"
#include "CharacterFile.h"

namespace quillet::bench {

// One scratch folder for the whole run; the program removes it at the end.
inline std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        return std::filesystem::path(templ);
    }();
    return folder;
}

// The process's resident memory now, in MiB, as the system counts it.
inline double residentMiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A played character: all five optional fields and 200 items whose bytes
// differ from each other.
inline CharacterDocument typicalDocument()
{
    CharacterDocument doc;
    doc.SetCharName("Benchmark");
    doc.SetLevel(60);
    doc.SetExperience(128782495);
    doc.SetHasStatPoints(true);
    doc.SetHasSkillPoints(true);
    doc.SetHasExperience(true);
    doc.SetHasGoldPerson(true);
    doc.SetHasGoldStash(true);
    for (int i = 0; i < 200; ++i) {
        ItemRecord record{};
        for (std::size_t b = 0; b < record.size(); ++b)
            record[b] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(b));
        doc.appendItem(VarkanItem(record));
    }
    doc.SetItemCount(200);
    return doc;
}

// A saved character holding `count` items spread over the stash, inventory,
// cube, belt and equipped slots, written as `name` in the bench folder.
inline std::string characterWithItems(int count, const std::string& name)
{
    const std::string path = (benchFolder() / name).string();
    CharacterDocument doc;
    const ItemContainer places[] = {ItemContainer::Stash, ItemContainer::Inventory, ItemContainer::Cube,
                                    ItemContainer::Belt, ItemContainer::Equipped};
    for (int i = 0; i < count; ++i) {
        VarkanItem item;
        item.SetBaseType(static_cast<unsigned>(i * 7 % 512));
        const ItemContainer place = places[i % 5];
        item.SetPosition(place, place == ItemContainer::Equipped ? 1 + i % 10 : i % 4, i % 3);
        doc.appendItem(item);
    }
    doc.SetItemCount(static_cast<std::uint16_t>(count));
    if (!CharacterFile().save(doc, path).ok())
        std::abort();
    return path;
}

} // namespace quillet::bench
