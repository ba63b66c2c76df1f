#pragma once

#include <optional>

#include <QStringList>

#include "kit/Dialogs.h"

class QApplication;

namespace quillet::ui {

// The files named on the command line, in order: every argument after the
// program's name is a file, except a leading "--" that ends Qt's own options.
QStringList filesFromArguments(const QStringList& arguments);

// The files of a command line no Qt option can be in (none starts with "-"
// before a "--"), read before any QApplication exists; nothing otherwise.
std::optional<QStringList> filesBeforeStart(int argc, char** argv);

// Hands the files to the editor already running for this user and display;
// false when none answers.
bool handOverToRunningEditor(const QStringList& files);

// Hands the files to the editor already running (unless the caller already
// asked it) and returns 0 at once when one answers. Otherwise creates the
// main window, opens the files as File Open would, and runs the message loop
// until it closes; returns the loop's exit code.
int runEditor(QApplication& app, const QStringList& files = {}, bool askRunningEditor = true);

} // namespace quillet::ui
