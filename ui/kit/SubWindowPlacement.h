#pragma once

#include <QList>
#include <QPoint>
#include <QSize>

class QAbstractScrollArea;
class QMdiArea;
class QAction;
class QMdiSubWindow;
class QMenu;
class QWidget;

namespace quillet::ui {

// Where the index-th new window of a cascade goes in an area of the given
// size: each one `step` pixels right of and below the one before, starting
// over at the top-left corner when the window would no longer fit. It never
// goes onto a top-left corner in `taken` (the open windows'): then it takes
// the next free cascade position, else one half a step (or less) along the diagonal,
// else one further down the diagonal past the area (which then scrolls), so
// a window is never hidden exactly behind another. A window larger than the
// area goes to the top-left corner, or down the diagonal from it.
QPoint cascadePosition(QSize area, QSize window, int index, int step, const QList<QPoint>& taken = {});

// A window's size hint with every layout under it asked afresh: a layout
// nested in another keeps sizes it measured before the window was filled
// until it is next shown.
QSize naturalSize(QWidget* window);

// Adds a new window to the area at its natural size and at the area's next
// free cascade position, inside the visible part of the area where it fits.
// On a shown area, a window is made no larger than the area's view unless
// its least size is larger.
void addAtNextCascadePosition(QMdiArea* area, QMdiSubWindow* window);

// Moves a window already in the area to the right of `neighbour`, top edges
// level, where the area's view has room for it whole, so the two can be
// worked side by side; elsewhere it stays where it is.
void placeBeside(QMdiArea* area, QMdiSubWindow* window, const QMdiSubWindow* neighbour);

// The size a main window needs so that its central area shows `content`
// whole (frame and menus of the window counted), kept between `least` and
// what the screen under the window has room for.
QSize sizeToHold(QWidget* mainWindow, const QAbstractScrollArea* centralArea, QSize content, QSize least);

// Minimised windows in rows along the bottom of the area, left to right,
// upward when a row is full.
void arrangeMinimized(QMdiArea* area);

// Adds a separator and one checkable entry per window of the area, the
// current one checked, to `menu`; choosing an entry brings its window to the
// front. Returns what was added, for the caller to remove.
QList<QAction*> addWindowList(QMenu* menu, QMdiArea* area);

// Puts a top-level window at the centre of the available part of its screen.
void centreOnScreen(QWidget* window);

} // namespace quillet::ui
