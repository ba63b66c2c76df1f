#include "SheetScrollArea.h"

#include <algorithm>

namespace quillet::ui {

SheetScrollArea::SheetScrollArea(QWidget* sheet, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(sheet->objectName() + QStringLiteral("Scroller"));
    setFrameShape(QFrame::NoFrame);
    // Tab moves between the sheet's controls; the area itself is no stop.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    // Sizes are asked for before the window is shown; the style's polish,
    // which changes them, comes first.
    sheet->ensurePolished();
    setWidget(sheet);
}

QSize SheetScrollArea::sizeHint() const
{
    const QWidget* sheet = widget();
    if (sheet == nullptr)
        return QScrollArea::sizeHint();
    QSize whole = sheet->sizeHint().expandedTo(sheet->minimumSizeHint());
    // Wrapped text is taller than a plain size hint says.
    if (sheet->hasHeightForWidth())
        whole.setHeight(std::max(whole.height(), sheet->heightForWidth(whole.width())));
    const int frame = 2 * frameWidth();
    return whole + QSize(frame, frame);
}

} // namespace quillet::ui
