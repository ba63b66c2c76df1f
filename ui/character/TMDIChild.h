#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QMdiSubWindow>
#include <QPointer>

#include "CharacterDocument.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet::ui {

class ExitEvents;
class TItemEditForm;

// The character window: one save file (or a new character), its document and
// the controls that edit it. Every edit goes straight into the document;
// nothing reaches the disk until SaveCharacterData.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT

public:
    // A new character: no file name, caption "NewHero", an all-zero document.
    explicit TMDIChild(QWidget* parent = nullptr);
    // A character to be loaded from fileName by FormCreate.
    explicit TMDIChild(const QString& fileName, QWidget* parent = nullptr);
    ~TMDIChild() override;

    // Loads the file, if there is one, and fills the controls. False when the
    // file could not be opened: the user has been told and the window must go.
    bool FormCreate();

    // Writes the document to fileName, or to its own file name when empty,
    // after committing the edit in progress. Failures are reported here;
    // true when the file was written.
    bool SaveCharacterData(const QString& fileName);

    CharacterDocument& document() { return m_document; }

    // Opens this window's item editor, or brings the open one to the front.
    void ItemEditButtonClick();
    // Called by the item editor as it closes.
    void ItemEditorClosed();
    TItemEditForm* itemEditor() const;
    // "Number of items: " with the document's ItemCount; the item editor
    // calls it after each change so the two windows agree.
    void ShowItemCount();
    QString fileName() const;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose

private:
    void buildControls();
    void connectHandlers();
    void fillFromDocument();

    void buildSkillRow();
    void buildActsArea();
    // The shown difficulty (0..2) and act (1..4), or -1 / 0 when none is chosen.
    int shownDifficulty() const;
    int shownAct() const;

    void CharNameEditChange(const QString& text);
    void DifficultyComboBoxChange(int index);
    void UpdateSkillComboBox();
    void CharSelectLevelEditChange();
    void statsUpdated();
    void StatPointsEditExit();
    void SkillPointsEditExit();
    void ExperienceEditExit();
    void LevelEditExit();
    void GoldPersonEditExit();
    void GoldStashEditExit();

    void UpdateSkillEdit();
    void SkillEditExit();
    void MaxSkillsButtonClick();

    void UpdateActCheckBoxes();
    void QuestSelectionComboBoxChange();
    void QuestStatusCheckBoxClicked();
    void WayPoint5CheckBoxClick();
    void ActEnabledCheckBoxClick();
    void SetWaypointsButtonClick();
    void CowButtonClick();
    // Writes the eleven status boxes into the quest's word; the bits without
    // a box stay as they are.
    void writeQuestStatus(int difficulty, int act, int quest);

    // Stat and skill points share their rule: stored, and present only when positive.
    void pointsExit(QLineEdit* box, void (CharacterDocument::*set)(std::int32_t),
                    std::int32_t (CharacterDocument::*get)() const, void (CharacterDocument::*setHas)(bool));
    void goldExit(QLineEdit* box, void (CharacterDocument::*set)(std::int32_t),
                  std::int32_t (CharacterDocument::*get)() const, void (CharacterDocument::*setHas)(bool));

    QString m_fileToLoad;
    QPointer<TItemEditForm> m_itemEditor;
    CharacterDocument m_document;
    ExitEvents* m_exits = nullptr;

    QLineEdit* CharNameEdit = nullptr;
    QComboBox* DifficultyComboBox = nullptr;
    QComboBox* ClassComboBox = nullptr;
    QLineEdit* CharSelectLevelEdit = nullptr;
    QLineEdit* SkillPointsEdit = nullptr;
    QLineEdit* StatPointsEdit = nullptr;
    QLineEdit* StrengthEdit = nullptr;
    QLineEdit* EnergyEdit = nullptr;
    QLineEdit* DexterityEdit = nullptr;
    QLineEdit* VitalityEdit = nullptr;
    QLineEdit* LifeEdit = nullptr;
    QLineEdit* MaxLifeEdit = nullptr;
    QLineEdit* ManaEdit = nullptr;
    QLineEdit* MaxManaEdit = nullptr;
    QLineEdit* StaminaEdit = nullptr;
    QLineEdit* MaxStaminaEdit = nullptr;
    QLineEdit* ExperienceEdit = nullptr;
    QLineEdit* GoldPersonEdit = nullptr;
    QLineEdit* GoldStashEdit = nullptr;
    QLineEdit* LevelEdit = nullptr;
    QPushButton* ItemEditButton = nullptr;
    QCheckBox* IgnoreItemSizeCheckBox = nullptr;
    QLabel* ItemCountCaption = nullptr;
    QWidget* SkillRow = nullptr;
    QGroupBox* ActsGroupBox = nullptr;

    QComboBox* SkillComboBox = nullptr;
    QLineEdit* SkillEdit = nullptr;
    QPushButton* MaxSkillsButton = nullptr;

    QComboBox* ActComboBox = nullptr;
    QComboBox* ActDifficultyComboBox = nullptr;
    QCheckBox* ActEnabledCheckBox = nullptr;
    std::array<QCheckBox*, 9> WayPointCheckBoxes{}; // WayPoint1CheckBox .. WayPoint9CheckBox
    QPushButton* SetWaypointsButton = nullptr;
    QGroupBox* QuestStatusGroupBox = nullptr;
    QComboBox* QuestSelectionComboBox = nullptr;
    std::array<QCheckBox*, 11> QuestStatusBoxes{}; // in the order of QuestStatusBits
    QPushButton* CowButton = nullptr;
    bool FillingActBoxes = false;
    bool FillingQuestBoxes = false;
};

} // namespace quillet::ui
