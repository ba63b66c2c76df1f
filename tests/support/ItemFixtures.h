#pragma once

// Items for the tests: base types whose sizes the tests rely on, and an
// item at a place, optionally with gems.

#include "VarkanItem.h"

namespace quillet::testing {

// Rows x columns, as the base-type table gives them.
inline constexpr unsigned HandAxe = 0;   // 3 x 1
inline constexpr unsigned Axe = 1;       // 3 x 2
inline constexpr unsigned GreatAxe = 8;  // 4 x 2
inline constexpr unsigned Dagger = 39;   // 2 x 1
inline constexpr unsigned Sallet = 222;  // 2 x 2
inline constexpr unsigned Emerald = 333; // 1 x 1

inline VarkanItem item(unsigned type, ItemContainer container, int row, int column, unsigned gems = 0)
{
    VarkanItem it;
    it.SetBaseType(type);
    it.SetPosition(container, row, column);
    if (gems != 0) {
        ItemRecord raw = it.Raw();
        raw[6] = static_cast<std::uint8_t>(raw[6] | gems << 5); // gem count: record bits 53 and 54
        it = VarkanItem(raw);
    }
    return it;
}

} // namespace quillet::testing
