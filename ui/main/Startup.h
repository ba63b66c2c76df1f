#pragma once

#include <QStringList>

#include "kit/Dialogs.h"

class QApplication;

namespace quillet::ui {

// The files named on the command line, in order: every argument after the
// program's name is a file, except a leading "--" that ends Qt's own options.
QStringList filesFromArguments(const QStringList& arguments);

// Hands the files to the editor already running for this user and display,
// and returns 0 at once when one answers. Otherwise creates the main window,
// opens the files as File Open would, and runs the message loop until it
// closes; returns the loop's exit code.
int runEditor(QApplication& app, const QStringList& files = {});

} // namespace quillet::ui
