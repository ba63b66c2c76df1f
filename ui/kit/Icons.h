#pragma once

#include <QIcon>

namespace quillet::ui {

// Our own pictures, drawn in code so they stay sharp at any scale. Qt greys
// them for the disabled state as it greys any picture.
enum class ToolPicture { Open, Save, Cut, Copy, Paste, Exit };

QIcon toolIcon(ToolPicture picture);
QIcon programIcon();

} // namespace quillet::ui
