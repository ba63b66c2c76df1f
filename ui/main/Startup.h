#pragma once

#include <QStringList>

#include "CommandLine.h"
#include "kit/Dialogs.h"

class QApplication;

namespace quillet::ui {

// Hands the files to the editor already running (unless the caller already
// asked it) and returns 0 at once when one answers. Otherwise creates the
// main window, opens the files as File Open would, and runs the message loop
// until it closes; returns the loop's exit code.
int runEditor(QApplication& app, const QStringList& files = {}, bool askRunningEditor = true);

} // namespace quillet::ui
