#pragma once

#include <vector>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "CharacterCheck.h"

// What quillet-cli check prints for one file, as text lines or JSON.
namespace quillet::cli {

// The file's name, then one line per finding ("  Problem (Character): ...
// Mend: Set experience to 501."; several mends "Mend: A, or B."), or
// "  No findings".
QStringList checkText(const QString& file, const std::vector<Finding>& findings);
// {"file", "problems", "notes", "findings": [{"severity", "area", "text",
//  "mend", "mends"}]}; severity is "problem" or "note", mend the first mend
// or null when there is none, mends every mend (empty when there is none).
QJsonObject checkJson(const QString& file, const std::vector<Finding>& findings);

} // namespace quillet::cli
