#pragma once

// The vault on disk: one versioned JSON document,
//   {"format": 1, "pages": [{"name", "columns", "rows",
//     "items": [{"record": "<54 hex digits>", "column", "row"}]}]}
// read whole or not at all, so a vault that cannot be read is never
// written over by a partial one.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "BaseTypes.h"
#include "Vault.h"

namespace quillet::ui {

inline constexpr int VaultFormat = 1;

// $XDG_DATA_HOME/quillet/vault.json (on Windows under %LOCALAPPDATA%).
QString vaultFilePath();

QByteArray vaultJson(const std::vector<VaultPage>& pages);

struct VaultRead {
    std::vector<VaultPage> pages;
    // Why the document cannot be used as a vault; empty when it can.
    QString problem;
};

// The pages of a vault document, or the first reason it is not one: not
// JSON, no format or a newer one, a page or an item that is not whole, a
// record that is not 54 hex digits, items outside their page or on one
// another.
VaultRead parseVault(const QByteArray& json, const ItemSizeTables& sizes);

} // namespace quillet::ui
