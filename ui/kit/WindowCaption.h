#pragma once

#include <QString>

class QWidget;

namespace quillet::ui {

// A name as a window caption with the placeholder of the modified mark after
// it ("name[*]"); a "[*]" that is part of the name stays text.
QString withModifiedMark(const QString& name);

// The caption as the window's title bar shows it: the placeholder becomes
// "*" while the window is modified and goes otherwise. For lists of windows.
QString shownCaption(const QWidget* window);

} // namespace quillet::ui
