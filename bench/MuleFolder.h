#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"

namespace quillet::bench {

// A folder of `files` save files of `itemsPerFile` items each, spread over
// ten subfolders, written once per run. Every item's type and place differ
// from its neighbours', so queries find a realistic share of them. The files
// are dated an hour back: a search cache does not trust files written
// moments ago.
inline std::string muleFolder(int files, int itemsPerFile)
{
    const std::filesystem::path root =
        benchFolder() / ("mules-" + std::to_string(files) + "x" + std::to_string(itemsPerFile));
    if (std::filesystem::exists(root))
        return root.string();
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (int f = 0; f < files; ++f) {
        CharacterDocument doc;
        doc.SetCharName("Mule" + std::to_string(f));
        for (int i = 0; i < itemsPerFile; ++i) {
            VarkanItem item;
            item.SetBaseType(static_cast<unsigned>((f * 31 + i * 7) % 0x169));
            item.SetPosition(i % 2 == 0 ? ItemContainer::Stash : ItemContainer::Inventory, i % 4, i % 6);
            item.SetCurrentDurability(static_cast<std::uint8_t>(i));
            item.SetMaxDurability(60);
            item.SetMagic(i % 3 == 0);
            doc.appendItem(item);
        }
        doc.SetItemCount(static_cast<std::uint16_t>(itemsPerFile));
        const std::filesystem::path folder = root / ("group" + std::to_string(f % 10));
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / ("mule" + std::to_string(f) + ".vks");
        const auto bytes = CharacterCodec::encode(doc);
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        std::filesystem::last_write_time(path, old);
    }
    return root.string();
}

} // namespace quillet::bench
