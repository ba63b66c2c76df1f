#pragma once

#include <array>

#include <QGroupBox>

#include "VarkanItem.h"

namespace quillet::ui {

class CharacterSession;
class SlotShape;

// "Equipped Items": the ten slots as shapes of a figure, filled as the
// session's cell tables and selection say.
class EquippedFigure : public QGroupBox {
    Q_OBJECT

public:
    explicit EquippedFigure(const CharacterSession* session, QWidget* parent = nullptr);

    // UpdateSlotShapes: each shape's fill and frame from the session.
    void showSlots();

signals:
    void slotPressed(int slot);

private:
    const CharacterSession* m_session;
    std::array<SlotShape*, EquippedSlotCount + 1> m_shapes{}; // by slot number; 0 has none
};

} // namespace quillet::ui
