#pragma once

#include <vector>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "CharacterComparison.h"
#include "CharacterDocument.h"

// What quillet-cli prints, as text lines or JSON.
namespace quillet::cli {

// "Name: value" lines for every named field, then the skills with a level
// above 0, the open acts, the waypoints found, the quest words that are not
// zero and the items, each part under its heading.
QStringList showText(const CharacterDocument& doc);
// {"file", "character", "skills" (all slots), "acts", "waypoints",
//  "quests", "items"}; absent optional fields are null.
QJsonObject showJson(const QString& file, const CharacterDocument& doc);

// An item's record bytes as show and find print them: "00 1f ...".
QString recordHex(const VarkanItem& item);

// Each area that has changes as a heading with its lines under it, or
// "No changes".
QStringList diffText(const std::vector<Change>& changes);
// {"a", "b", "changes": [{"area", "what", "before", "after", "text"}]}.
QJsonObject diffJson(const QString& a, const QString& b, const std::vector<Change>& changes);

} // namespace quillet::cli
