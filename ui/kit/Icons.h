#pragma once

#include <QIcon>

namespace quillet::ui {

// Our own pictures, drawn in code so they stay sharp at any scale. Qt greys
// them itself for the disabled state.
enum class ToolPicture { Open, Save, Cut, Copy, Paste, Exit };

QIcon toolIcon(ToolPicture picture);
QIcon programIcon();

} // namespace quillet::ui
