#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "ItemSearch.h"

// What quillet-cli find prints for a search, as text lines or JSON.
namespace quillet::cli {

// One line per hit: "<file>: <place>: <type> (durability d/max, flags)".
QStringList findText(const ItemSearchResult& result);
// {"hits": [{"file", "character", "place", "container", "column", "row",
//  "slot", "type", "baseType", "durability", "maxDurability", "quantity",
//  "flags", "record"}], "unreadable": [{"file", "reason"}]}; column and row
// are null for an equipped item, slot for any other, all three with no
// container.
QJsonObject findJson(const ItemSearchResult& result);

} // namespace quillet::cli
