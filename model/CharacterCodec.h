#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "CharacterDocument.h"
#include "SaveFileLayout.h"
#include "VarkanItem.h"

namespace quillet {

// The save file's byte layout: a document from bytes and back to them. Every
// byte read is kept, the ones the program does not understand included, so an
// untouched file is written back exactly as it was read. Nothing is
// validated or recomputed.
class CharacterCodec {
public:
    // The largest file the format describes: every optional field, MaxItems
    // records (all ItemCount can count) and a trailing part one byte short of
    // a record. Larger files are not save files, and refusing them keeps a
    // stray pick in the open dialog from exhausting memory. The same limit
    // holds for writing, so every file saved can be opened again.
    static constexpr std::size_t MaxFileSize = layout::MinimumFileSize + 5 * layout::OptionalFieldSize
                                               + CharacterDocument::MaxItems * ItemRecordSize
                                               + (ItemRecordSize - 1);
    static_assert(MaxFileSize == 1'770'136);

    // A short input loads what it has and leaves the rest zero, as a short
    // file does.
    static CharacterDocument decode(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> encode(const CharacterDocument& document);
    // The length encode gives, without encoding.
    static std::size_t encodedSize(const CharacterDocument& document);

    // The CharacterPart bits of the parts whose bytes differ between a and b.
    static unsigned differingParts(const CharacterDocument& a, const CharacterDocument& b);
    // Gives `document` the character the bytes hold, as decode reads them;
    // when the items are the same they are kept, at their addresses, so
    // whatever refers to them still does. Gives the CharacterPart bits of
    // what changed.
    static unsigned replaceContents(CharacterDocument& document, std::span<const std::uint8_t> bytes);
};

} // namespace quillet
