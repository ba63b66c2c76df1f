#pragma once

#include <array>

#include <QGroupBox>

#include "SessionView.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quillet::ui {

// "Acts and Waypoints": for the chosen difficulty and act, whether the act
// is open, its waypoints, and the status of the chosen quest.
class ActsPanel : public QGroupBox, public SessionView {
    Q_OBJECT

public:
    explicit ActsPanel(CharacterSession* session, QWidget* parent = nullptr);

    // Act I of the difficulty the character may play, as a loaded file shows.
    void fill();
    // The shown act, difficulty and quest stay; their boxes are read again.
    void refresh(CharacterParts parts);
    QList<QWidget*> tabOrder() const;

private:
    void buildControls();
    void connectHandlers();
    // The shown difficulty (0..2) and act (1..4), or -1 / 0 when none is chosen.
    int shownDifficulty() const;
    int shownAct() const;

    void UpdateActCheckBoxes();
    void QuestSelectionComboBoxChange();
    void QuestStatusCheckBoxClicked();
    void WayPoint5CheckBoxClick();
    void ActEnabledCheckBoxClick();
    void SetWaypointsButtonClick();
    void CowButtonClick();

    QComboBox* ActComboBox = nullptr;
    QComboBox* ActDifficultyComboBox = nullptr;
    QCheckBox* ActEnabledCheckBox = nullptr;
    std::array<QCheckBox*, 9> WayPointCheckBoxes{}; // WayPoint1CheckBox .. WayPoint9CheckBox
    QPushButton* SetWaypointsButton = nullptr;
    QGroupBox* QuestStatusGroupBox = nullptr;
    QComboBox* QuestSelectionComboBox = nullptr;
    std::array<QCheckBox*, 11> QuestStatusBoxes{}; // in the order of the status bits
    QPushButton* CowButton = nullptr;
};

} // namespace quillet::ui
