#pragma once

class QApplication;

namespace quillet::ui {

// The program's name in the task bar and the caption of its stop-icon errors.
inline constexpr const char* ApplicationTitle = "Varkan II Character Editor";

// Creates the main window and runs the message loop until it closes;
// returns the loop's exit code.
int runEditor(QApplication& app);

} // namespace quillet::ui
