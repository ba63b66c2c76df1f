#pragma once

#include <optional>

#include <QStringList>

namespace quillet::ui {

// The files named on the command line, in order: every argument after the
// program's name is a file, except a leading "--" that ends Qt's own options.
QStringList filesFromArguments(const QStringList& arguments);

// The files of a command line no Qt option can be in (none starts with "-"
// before a "--"), read before any QApplication exists; nothing otherwise.
std::optional<QStringList> filesBeforeStart(int argc, char** argv);

} // namespace quillet::ui
