#include "SubWindowPlacement.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QAction>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "WindowCaption.h"

namespace quillet::ui {

namespace {

const char* const NextCascadeProperty = "quilletNextCascade";

// The window manager's frame is only known once a window is shown; until
// then a title bar and a thin border are assumed.
QSize decorationOf(const QWidget* window)
{
    const QSize known = window->frameGeometry().size() - window->size();
    if (window->isVisible() && known.width() >= 0 && known.height() > 0)
        return known;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {8, title + 8};
}

} // namespace

QSize naturalSize(QWidget* window)
{
    for (QLayout* layout : window->findChildren<QLayout*>())
        layout->invalidate();
    return window->sizeHint();
}

QPoint cascadePosition(QSize area, QSize window, int index, int step, const QList<QPoint>& taken)
{
    step = std::max(step, 1);
    const auto free = [&](int offset) { return !taken.contains(QPoint(offset, offset)); };
    // A window larger than the area starts at the corner and goes down the
    // diagonal past the area.
    int beyond = 0;
    if (window.width() <= area.width() && window.height() <= area.height()) {
        const int room = std::min(area.width() - window.width(), area.height() - window.height());
        const int positions = room / step + 1;
        // Off the grid, half a step first, then quarters and so on: a window
        // one pixel from another looks exactly behind it.
        QList<int> shifts{0};
        for (int parts = 2; parts <= step; parts *= 2)
            for (int n = 1; n < parts; n += 2)
                if (!shifts.contains(step * n / parts))
                    shifts << step * n / parts;
        for (int shift = 1; shift < step; ++shift)
            if (!shifts.contains(shift))
                shifts << shift;
        for (int shift : shifts) {
            for (int k = 0; k < positions; ++k) {
                const int offset = (std::max(index, 0) + k) % positions * step + shift;
                if (offset <= room && free(offset))
                    return {offset, offset};
            }
        }
        beyond = positions;
    }
    while (!free(beyond * step))
        ++beyond;
    return {beyond * step, beyond * step};
}

void addAtNextCascadePosition(QMdiArea* area, QMdiSubWindow* window)
{
    area->addSubWindow(window);
    const QSize view = area->viewport()->size();
    // Where the area is the smaller (a large scale), a window opens within
    // its view as far as its controls' least size allows: its own scroll bars
    // or squeezed lists then reach every control, not the area's scroll bars.
    const auto fitted = [&](QSize size) {
        return area->isVisible() ? size.boundedTo(view).expandedTo(window->minimumSizeHint()) : size;
    };
    QSize wanted = window->sizeHint();
    // Cut short one way, a window scrolls that way: its scroll bar takes
    // room the other way, which it gets where the view has it.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    if (area->isVisible() && qobject_cast<QAbstractScrollArea*>(window->widget()) != nullptr) {
        const QSize natural = wanted;
        if (natural.height() > view.height())
            wanted.rwidth() += bar;
        if (natural.width() > view.width())
            wanted.rheight() += bar;
    }
    window->resize(fitted(wanted));
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int index = area->property(NextCascadeProperty).toInt();
    QList<QPoint> taken;
    for (const QMdiSubWindow* other : area->subWindowList())
        if (other != window)
            taken << other->pos();
    const QPoint at = cascadePosition(view, window->size(), index, step, taken);
    // The next window goes one step further down the diagonal.
    area->setProperty(NextCascadeProperty, at.x() / std::max(step, 1) + 1);
    window->move(at);
    // One that filled the view, moved off its corner, gives up that much.
    window->resize(fitted(window->size().boundedTo(view - QSize(at.x(), at.y()))));
}

void placeBeside(QMdiArea* area, QMdiSubWindow* window, const QMdiSubWindow* neighbour)
{
    if (neighbour == nullptr || neighbour == window || !neighbour->isVisible() || neighbour->isMinimized()
        || neighbour->isMaximized())
        return;
    const QRect view(QPoint(0, 0), area->viewport()->size());
    const QRect beside(QPoint(neighbour->geometry().right() + 1, neighbour->y()), window->size());
    if (view.contains(beside))
        window->move(beside.topLeft());
}

QSize sizeToHold(QWidget* mainWindow, const QAbstractScrollArea* centralArea, QSize content, QSize least)
{
    if (QLayout* layout = mainWindow->layout())
        layout->activate();
    // The area's viewport is laid out only when it is shown; its frame is
    // what lies between the two.
    const int areaFrame = 2 * centralArea->frameWidth();
    const QSize chrome = mainWindow->size() - centralArea->size() + QSize(areaFrame, areaFrame);
    const QSize wanted = (content + chrome).expandedTo(least);
    const QScreen* screen = mainWindow->screen();
    if (screen == nullptr)
        return wanted;
    return wanted.boundedTo(screen->availableGeometry().size() - decorationOf(mainWindow));
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QSize outer = window->size() + decorationOf(window);
    const QRect frame = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outer, available);
    window->move(frame.topLeft());
}

void arrangeMinimized(QMdiArea* area)
{
    const QRect room = area->viewport()->rect();
    int x = 0;
    int y = room.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : area->subWindowList()) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > room.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (rowHeight == 0)
            rowHeight = size.height();
        window->move(x, y - rowHeight);
        x += size.width();
    }
}

QList<QAction*> addWindowList(QMenu* menu, QMdiArea* area)
{
    QList<QAction*> added;
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    if (windows.isEmpty())
        return added;
    added << menu->addSeparator();
    QMdiSubWindow* current = area->currentSubWindow();
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // Only one digit can be an access key: from the tenth on, none. A
        // "&" of the caption would otherwise mark one.
        const QString prefix = number < 10 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ");
        QAction* entry = menu->addAction(prefix.arg(number++)
                                         + shownCaption(window).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setCheckable(true);
        entry->setChecked(window == current);
        QObject::connect(entry, &QAction::triggered, area, [area, target = QPointer<QMdiSubWindow>(window)] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                area->setActiveSubWindow(target);
            }
        });
        added << entry;
    }
    return added;
}

} // namespace quillet::ui
