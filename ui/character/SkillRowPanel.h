#pragma once

#include <QWidget>

#include "SessionView.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillet::ui {

class ExitEvents;

// The skill row: a slot, its level, and Max Skills. The slots are named for
// the character's class.
class SkillRowPanel : public QWidget, public SessionView {
    Q_OBJECT

public:
    SkillRowPanel(CharacterSession* session, ExitEvents* exits, QWidget* parent = nullptr);

    void fill();
    void refresh(CharacterParts parts);
    QList<QWidget*> tabOrder() const;

private:
    void relabel();
    void UpdateSkillEdit();
    void SkillEditExit();
    void MaxSkillsButtonClick();

    QComboBox* SkillComboBox = nullptr;
    QLineEdit* SkillEdit = nullptr;
    QPushButton* MaxSkillsButton = nullptr;
};

} // namespace quillet::ui
