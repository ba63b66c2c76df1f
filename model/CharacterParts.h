#pragma once

#include <cstdint>
#include <span>

#include "CharacterDocument.h"

namespace quillet {

// The CharacterPart bits of the parts whose bytes differ between two files
// as CharacterCodec encodes them; the same answer as its differingParts,
// read from the bytes alone, so an edit of a file with many items is told
// apart without reading the items back. Bytes too short to
// hold a character differ in every part unless they are equal.
unsigned differingParts(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

} // namespace quillet
