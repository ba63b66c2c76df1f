#pragma once

#include <QColor>

// The item editor's colours: empty places silver, items navy, the selected
// item yellow, a selected empty place grey, each selection framed in black.
namespace quillet::ui::colours {

inline const QColor Black(0, 0, 0);
inline const QColor Navy(0, 0, 128);
inline const QColor Silver(192, 192, 192);
inline const QColor Yellow(255, 255, 0);
inline const QColor Gray(128, 128, 128);
// The corner of an item Find Items matches: apart from every colour above.
inline const QColor FindMark(255, 0, 255);
inline constexpr int Inset = 5; // the black frame around a selected item or place

} // namespace quillet::ui::colours
