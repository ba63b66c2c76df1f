#pragma once

#include <QScrollArea>

namespace quillet::ui {

// Holds a window's controls at their own size: a frame smaller than the
// sheet scrolls instead of squeezing it, and the window's natural size (its
// size hint) is the whole sheet, not the scroll area's usual capped guess.
class SheetScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit SheetScrollArea(QWidget* sheet, QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace quillet::ui
