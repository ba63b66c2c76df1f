#pragma once

#include <vector>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "CharacterCheck.h"

// What quillet-cli check prints for one file, as text lines or JSON.
namespace quillet::cli {

// The file's name, then one line per finding ("  Problem (Character): ...
// Mend: Set experience to 501."), or "  No findings".
QStringList checkText(const QString& file, const std::vector<Finding>& findings);
// {"file", "problems", "notes", "findings": [{"severity", "area", "text",
//  "mend"}]}; severity is "problem" or "note", mend null when there is none.
QJsonObject checkJson(const QString& file, const std::vector<Finding>& findings);

} // namespace quillet::cli
