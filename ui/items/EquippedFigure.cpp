#include "EquippedFigure.h"

#include <cstdlib>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ItemColours.h"
#include "ItemNames.h"
#include "ItemPainter.h"
#include "session/ItemEditModel.h"
#include "kit/SlotShape.h"

namespace quillet::ui {

namespace {

struct SlotPlace {
    const char* name;
    int slot;
    SlotShape::Outline outline;
    QRect geometry; // on the figure's canvas
    const char* hint;
    bool tip;
    const char* spoken; // the slot's name for a screen reader
};

// Laid out as a figure: head on top, weapon and shield at the sides, rings
// and belt below the chest, hands and feet at the bottom corners.
const SlotPlace Slots[] = {
    {"HeadShape", 1, SlotShape::Outline::Circle, {109, 14, 47, 47}, "Head slot", true, "Head"},
    {"AmuletShape", 2, SlotShape::Outline::Rectangle, {155, 49, 24, 23}, "Amulet slot", true, "Amulet"},
    {"ChestShape", 3, SlotShape::Outline::RoundRect, {103, 76, 64, 88}, "Chest slot", true, "Chest"},
    {"WeaponShape", 4, SlotShape::Outline::Rectangle, {59, 66, 36, 97}, "Weapon slot", false, "Weapon"},
    {"ShieldShape", 5, SlotShape::Outline::Rectangle, {183, 64, 35, 98}, "Shield Slot", false, "Shield"},
    {"RingShape1", 6, SlotShape::Outline::Rectangle, {66, 166, 24, 23}, "Ring Slot", true, "Ring 1"},
    {"RingShape2", 7, SlotShape::Outline::Rectangle, {190, 168, 24, 23}, "Ring slot", true, "Ring 2"},
    {"BeltShape", 8, SlotShape::Outline::Rectangle, {104, 170, 65, 24}, "Belt slot", false, "Belt"},
    {"FeetShape", 9, SlotShape::Outline::Rectangle, {220, 163, 41, 45}, "Feet Slot", false, "Feet"},
    {"HandShape", 10, SlotShape::Outline::Rectangle, {14, 159, 41, 45}, "Hand slot", false, "Hands"},
};

// The figure as a group of its ten slots, in slot order; the canvas the
// shapes sit on is left out, so each slot is a child of the group.
class FigureAccessible : public QAccessibleWidget {
public:
    explicit FigureAccessible(EquippedFigure* figure) : QAccessibleWidget(figure, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = figure()->title();
        return text;
    }
    int childCount() const override { return EquippedSlotCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= EquippedSlotCount)
            return nullptr;
        return QAccessible::queryAccessibleInterface(figure()->slotShape(index + 1));
    }
    QAccessibleInterface* focusChild() const override
    {
        return figure()->hasFocus() ? child(figure()->currentSlot() - 1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int slot = 1; slot <= EquippedSlotCount; ++slot)
            if (child != nullptr && child->object() == figure()->slotShape(slot))
                return slot - 1;
        return -1;
    }

private:
    EquippedFigure* figure() const { return static_cast<EquippedFigure*>(widget()); }
};

// One slot: selected as the item editor's model says, focused where the keys are.
class SlotAccessible : public QAccessibleWidget {
public:
    SlotAccessible(SlotShape* shape, EquippedFigure* figure)
        : QAccessibleWidget(shape, QAccessible::Button), m_figure(figure)
    {
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_figure); }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const int slot = m_figure->slotOf(static_cast<SlotShape*>(widget()));
        state.focusable = true;
        state.selectable = true;
        state.focused = m_figure->hasFocus() && slot == m_figure->currentSlot();
        state.selected = m_figure->isSelectedSlot(slot);
        return state;
    }

private:
    EquippedFigure* m_figure;
};

QAccessibleInterface* figureFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(EquippedFigure::staticMetaObject.className()))
        if (auto* figure = qobject_cast<EquippedFigure*>(object))
            return new FigureAccessible(figure);
    if (key == QLatin1String(SlotShape::staticMetaObject.className()))
        if (auto* shape = qobject_cast<SlotShape*>(object))
            for (QObject* up = shape->parent(); up != nullptr; up = up->parent())
                if (auto* figure = qobject_cast<EquippedFigure*>(up))
                    return new SlotAccessible(shape, figure);
    return nullptr;
}

} // namespace

EquippedFigure::EquippedFigure(const ItemEditModel* items, QWidget* parent)
    : QGroupBox(QStringLiteral("Equipped Items"), parent), m_items(items)
{
    static const bool accessible = (QAccessible::installFactory(figureFactory), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("EquippedGroupBox"));
    // The figure is a fixed picture: shapes keep their designed places on a
    // canvas of their own, which the box's frame and title go around.
    auto* figure = new QWidget;
    m_canvas = figure;
    figure->setObjectName(QStringLiteral("EquippedFigure"));
    figure->setFixedSize(272, 216);
    for (const SlotPlace& place : Slots) {
        auto* shape = new SlotShape(place.outline, figure);
        shape->setObjectName(QLatin1String(place.name));
        shape->setGeometry(place.geometry);
        if (place.tip)
            shape->setToolTip(QLatin1String(place.hint));
        m_shapes[static_cast<std::size_t>(place.slot)] = shape;
        connect(shape, &SlotShape::pressed, this, [this, slot = place.slot] { choose(slot); });
    }
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(figure);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EquippedFigure::showSlots()
{
    const Place& selection = m_items->selection();
    for (int slot = 1; slot <= EquippedSlotCount; ++slot) {
        SlotShape* shape = m_shapes[static_cast<std::size_t>(slot)];
        const bool selected = selection.container == ItemContainer::Equipped && selection.row == slot;
        const VarkanItem* entry = m_items->cells().At(ItemContainer::Equipped, 0, slot);
        const bool occupied = entry != nullptr;
        shape->setFill(selected ? (occupied ? colours::Yellow : colours::Gray)
                                : (occupied ? colours::Navy : colours::Silver));
        shape->setPenWidth(selected ? colours::Inset : 1);
        shape->setFocusMark(hasFocus() && slot == m_current);
        shape->setAccessibleName(spokenPlace(QLatin1String(Slots[slot - 1].spoken), entry));
        const SlotPlace& place = Slots[slot - 1];
        shape->setToolTip(occupied ? itemToolTip(*entry) : place.tip ? QLatin1String(place.hint) : QString());
        if (occupied) {
            // The picture keeps clear of the selection's wide outline, so
            // selecting the slot changes its ground and never its picture.
            const int room = colours::Inset - shape->penWidth() + ItemPainter::Margin;
            shape->setDrawOver([kind = itemKindOf(entry->GetBaseType()), ink = ItemPainter::inkOf(*entry),
                                room](QPainter& painter, const QRectF& inside) {
                ItemPainter::paintGlyph(painter, inside.adjusted(room, room, -room, -room), kind, ink);
            });
        } else {
            shape->setDrawOver({});
        }
    }
}

SlotShape* EquippedFigure::slotShape(int slot) const
{
    return slot >= 1 && slot <= EquippedSlotCount ? m_shapes[static_cast<std::size_t>(slot)] : nullptr;
}

int EquippedFigure::slotOf(const SlotShape* shape) const
{
    for (int slot = 1; slot <= EquippedSlotCount; ++slot)
        if (m_shapes[static_cast<std::size_t>(slot)] == shape)
            return slot;
    return 0;
}

bool EquippedFigure::isSelectedSlot(int slot) const
{
    const Place& selection = m_items->selection();
    return selection.container == ItemContainer::Equipped && selection.row == slot;
}

void EquippedFigure::announceCurrent()
{
    if (!hasFocus())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(m_current - 1);
    QAccessible::updateAccessibility(&event);
}

void EquippedFigure::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    if (!hasFocus())
        return;
    // The frame that shows the figure has the focus, in the margin around its canvas.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(m_canvas->geometry().adjusted(-2, -2, 1, 1));
}

namespace {

// The slot nearest to `from` in the direction (dx, dy): its centre must lie
// that way (at most twice as far across as along, so a slot just below is
// not "to the right"), and a step across counts twice a step along.
int slotToward(int from, int dx, int dy)
{
    QPoint origin;
    for (const SlotPlace& place : Slots)
        if (place.slot == from)
            origin = place.geometry.center();
    int best = from;
    int bestCost = 0;
    for (const SlotPlace& place : Slots) {
        const QPoint d = place.geometry.center() - origin;
        const int along = d.x() * dx + d.y() * dy;
        const int across = std::abs(d.x() * dy) + std::abs(d.y() * dx);
        if (place.slot == from || along <= 0 || across > 2 * along)
            continue;
        const int cost = along + 2 * across;
        if (best == from || cost < bestCost) {
            best = place.slot;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace

void EquippedFigure::choose(int slot)
{
    m_current = slot;
    emit slotPressed(slot);
    showSlots();
    announceCurrent();
}

bool EquippedFigure::event(QEvent* event)
{
    // A group box takes Space for a check box of its own, which this one
    // does not have: the keys go to keyPressEvent as in any widget.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return QWidget::event(event);
    return QGroupBox::event(event);
}

void EquippedFigure::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: choose(slotToward(m_current, -1, 0)); break;
    case Qt::Key_Right: choose(slotToward(m_current, 1, 0)); break;
    case Qt::Key_Up: choose(slotToward(m_current, 0, -1)); break;
    case Qt::Key_Down: choose(slotToward(m_current, 0, 1)); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: choose(m_current); break;
    default: QGroupBox::keyPressEvent(event); return;
    }
    event->accept();
}

void EquippedFigure::focusInEvent(QFocusEvent* event)
{
    // The keys start at the selected slot, if a slot is selected.
    const Place& selection = m_items->selection();
    if (selection.container == ItemContainer::Equipped && selection.row >= 1 && selection.row <= EquippedSlotCount)
        m_current = selection.row;
    QGroupBox::focusInEvent(event);
    showSlots();
    announceCurrent();
}

void EquippedFigure::contextMenuEvent(QContextMenuEvent* event)
{
    // By mouse the slot under it, by the menu key the one marked; chosen
    // first, as a click would, so the menu acts on it.
    int slot = m_current;
    if (event->reason() == QContextMenuEvent::Mouse) {
        slot = 0;
        for (QWidget* under = childAt(event->pos()); under != nullptr && under != this && slot == 0;
             under = under->parentWidget())
            slot = slotOf(qobject_cast<SlotShape*>(under));
        if (slot == 0) {
            event->ignore();
            return;
        }
    }
    SlotShape* shape = slotShape(slot);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : shape->mapToGlobal(shape->rect().center());
    choose(slot);
    emit menuRequested(at);
    event->accept();
}

void EquippedFigure::focusOutEvent(QFocusEvent* event)
{
    QGroupBox::focusOutEvent(event);
    showSlots();
    update();
}

} // namespace quillet::ui
