#pragma once

// The vault on disk: one versioned JSON document,
//   {"format": 1, "pages": [{"name", "columns", "rows",
//     "items": [{"record": "<54 hex digits>", "column", "row", "mark"?}]}]}
// read whole or not at all, so a vault that cannot be read is never
// written over by a partial one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "BaseTypes.h"
#include "Vault.h"

namespace quillet {

inline constexpr int VaultFormat = 1;
// Far above any vault a player fills by hand, and still a file read whole.
inline constexpr std::size_t VaultFileMaxSize = 64u << 20;

std::string vaultJson(const std::vector<VaultPage>& pages);

struct VaultRead {
    std::vector<VaultPage> pages;
    // Why the document cannot be used as a vault; empty when it can.
    std::string problem;
};

// The pages of a vault document, or the first reason it is not one: larger
// than VaultFileMaxSize, not JSON, no format or a newer one, a page or an
// item that is not whole, a record that is not 54 hex digits, a mark that
// is not whole, items outside their page or on one another.
VaultRead parseVault(std::string_view json, const ItemSizeTables& sizes);

} // namespace quillet
