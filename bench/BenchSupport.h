#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "CharacterDocument.h"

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

} // namespace quillet::bench
