#pragma once

// Marks on the vault's items that a character holds or gave in memory but
// has not yet saved. They travel in the vault's file, so that a crash, or a
// second editor on the same vault, never ends with an item in no file or in
// two: whatever happens, a mark is settled by reading the character's file.

#include <cstdint>
#include <string>
#include <vector>

#include "VarkanItem.h"

namespace quillet {

struct VaultMark {
    enum class Kind {
        // Cut out of the vault into a character: it stays in the vault until
        // that character is saved holding it.
        Taken,
        // Put into the vault from a character: the character's file still
        // holds it until that character is saved without it.
        Given,
    };
    Kind kind = Kind::Taken;
    // The character's save file; empty for a character never saved.
    std::string file;
    // How many items of this record the character holds without this one,
    // as it is in memory (`base`) and as its file holds it (`fileBase`):
    // whatever it holds beyond that, saved or closed, is this item.
    std::uint32_t base = 0;
    std::uint32_t fileBase = 0;
    // The editor (its claim on the autosave store) whose window has the
    // character, and which of its characters.
    std::uint64_t editor = 0;
    std::uint64_t holder = 0;
    bool operator==(const VaultMark&) const = default;
};

// One marked item of the vault, as the settling sees it.
struct MarkedItem {
    std::uint64_t id = 0;
    ItemRecord record{}; // without its place, as the vault keeps it
    VaultMark mark;
};

// Which records a settling compares with: the character as saved from
// memory, or as its file held it all along (closed unsaved, or a crash's
// autosave discarded).
enum class MarkBase { Memory, File };

// The marked items the character holds, given the records it holds: for
// each record, as many as it holds beyond the smallest base among its
// marks, at most one per mark. Identical records are counted, so eight like
// rings settle as eight. Once the character is saved or closed, these leave
// the vault and the others stay, unmarked.
std::vector<std::uint64_t> heldOf(const std::vector<MarkedItem>& marked, const std::vector<ItemRecord>& held,
                                  MarkBase base = MarkBase::Memory);

// The name a mark keeps of a character's file: one file under two names (a
// relative path, a link to its folder) is still one file. Empty stays empty.
std::string markFileName(const std::string& file);

// How many of `record` (compared without its place) the records hold.
std::uint32_t countOf(const std::vector<ItemRecord>& records, const ItemRecord& record);

} // namespace quillet
