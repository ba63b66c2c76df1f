#pragma once

#include <array>

#include <QGroupBox>

#include "VarkanItem.h"

namespace quillet::ui {

class ItemEditModel;
class SlotShape;

// "Equipped Items": the ten slots as shapes of a figure, filled as the
// item editor's cell tables and selection say. It takes the focus (by Tab or a
// click); the arrow keys then move to the nearest slot that way and select
// it, as they do between cells, and Space or Enter selects the slot marked.
class EquippedFigure : public QGroupBox {
    Q_OBJECT

public:
    explicit EquippedFigure(const ItemEditModel* items, QWidget* parent = nullptr);

    // UpdateSlotShapes: each shape's fill and frame from the item editor's model.
    void showSlots();

    // The slot the keys start from, marked while the figure has the focus.
    int currentSlot() const { return m_current; }
    // The shape of slot 1..10 (nullptr for any other), and the slot of a shape (0 if none).
    SlotShape* slotShape(int slot) const;
    int slotOf(const SlotShape* shape) const;
    bool isSelectedSlot(int slot) const;

signals:
    // A slot chosen by mouse or keyboard.
    void slotPressed(int slot);
    // A right click on a slot or the menu key, after the slot was chosen;
    // `at` is where the menu goes, in global coordinates.
    void menuRequested(const QPoint& at);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void choose(int slot);
    // Tells a screen reader which slot the keys are on, while the figure has the focus.
    void announceCurrent();

    const ItemEditModel* m_items;
    std::array<SlotShape*, EquippedSlotCount + 1> m_shapes{}; // by slot number; 0 has none
    int m_current = 1;
    QWidget* m_canvas = nullptr;
};

} // namespace quillet::ui
