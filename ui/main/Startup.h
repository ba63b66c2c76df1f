#pragma once

#include "kit/Dialogs.h"

class QApplication;

namespace quillet::ui {

// Creates the main window and runs the message loop until it closes;
// returns the loop's exit code.
int runEditor(QApplication& app);

} // namespace quillet::ui
