#pragma once

#include "BaseTypes.h"

namespace quillet {

// The game's own item sizes, built once: what a free place, the vault's
// cells and the check of a character go by, whatever an item editor was
// told to ignore.
const ItemSizeTables& gameItemSizes();

} // namespace quillet
