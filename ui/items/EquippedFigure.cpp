#include "EquippedFigure.h"

#include <cstdlib>

#include <QKeyEvent>
#include <QVBoxLayout>

#include "ItemColours.h"
#include "session/CharacterSession.h"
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
};

// Laid out as a figure: head on top, weapon and shield at the sides, rings
// and belt below the chest, hands and feet at the bottom corners.
const SlotPlace Slots[] = {
    {"HeadShape", 1, SlotShape::Outline::Circle, {109, 14, 47, 47}, "Head slot", true},
    {"AmuletShape", 2, SlotShape::Outline::Rectangle, {155, 49, 24, 23}, "Amulet slot", true},
    {"ChestShape", 3, SlotShape::Outline::RoundRect, {103, 76, 64, 88}, "Chest slot", true},
    {"WeaponShape", 4, SlotShape::Outline::Rectangle, {59, 66, 36, 97}, "Weapon slot", false},
    {"ShieldShape", 5, SlotShape::Outline::Rectangle, {183, 64, 35, 98}, "Shield Slot", false},
    {"RingShape1", 6, SlotShape::Outline::Rectangle, {66, 166, 24, 23}, "Ring Slot", true},
    {"RingShape2", 7, SlotShape::Outline::Rectangle, {190, 168, 24, 23}, "Ring slot", true},
    {"BeltShape", 8, SlotShape::Outline::Rectangle, {104, 170, 65, 24}, "Belt slot", false},
    {"FeetShape", 9, SlotShape::Outline::Rectangle, {220, 163, 41, 45}, "Feet Slot", false},
    {"HandShape", 10, SlotShape::Outline::Rectangle, {14, 159, 41, 45}, "Hand slot", false},
};

} // namespace

EquippedFigure::EquippedFigure(const CharacterSession* session, QWidget* parent)
    : QGroupBox(QStringLiteral("Equipped Items"), parent), m_session(session)
{
    setObjectName(QStringLiteral("EquippedGroupBox"));
    // The figure is a fixed picture: shapes keep their designed places on a
    // canvas of their own, which the box's frame and title go around.
    auto* figure = new QWidget;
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
    const Place& selection = m_session->selection();
    for (int slot = 1; slot <= EquippedSlotCount; ++slot) {
        SlotShape* shape = m_shapes[static_cast<std::size_t>(slot)];
        const bool selected = selection.container == ItemContainer::Equipped && selection.row == slot;
        const bool occupied = m_session->cells().At(ItemContainer::Equipped, 0, slot) != nullptr;
        shape->setFill(selected ? (occupied ? colours::Yellow : colours::Gray)
                                : (occupied ? colours::Navy : colours::Silver));
        shape->setPenWidth(selected ? colours::Inset : 1);
        shape->setFocusMark(hasFocus() && slot == m_current);
    }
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
    const Place& selection = m_session->selection();
    if (selection.container == ItemContainer::Equipped && selection.row >= 1 && selection.row <= EquippedSlotCount)
        m_current = selection.row;
    QGroupBox::focusInEvent(event);
    showSlots();
}

void EquippedFigure::focusOutEvent(QFocusEvent* event)
{
    QGroupBox::focusOutEvent(event);
    showSlots();
}

} // namespace quillet::ui
