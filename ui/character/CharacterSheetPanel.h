#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QWidget>

#include "CharacterFields.h"
#include "SessionView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet::ui {

class ExitEvents;

// The character sheet: name, difficulty, class, levels, points, attributes,
// vitals, gold, and the item row. Laid out top to bottom in tab order.
class CharacterSheetPanel : public QWidget, public SessionView {
    Q_OBJECT

public:
    CharacterSheetPanel(CharacterSession* session, ExitEvents* exits, QWidget* parent = nullptr);

    // Every control from the document; never runs a handler. The box being
    // typed in keeps its text.
    void fill();
    void refresh(CharacterParts parts);
    // The controls in tab order.
    QList<QWidget*> tabOrder() const;
    bool ignoreItemSizes() const;
    // The name box from the document, as a save leaves it.
    void showCharName();
    // The name selected whole, so the first keys typed in a window just
    // opened replace it, as they do in a box entered with Tab.
    void selectName();

signals:
    // "Edit Items": the item editor for this character, with the sizes as
    // the "Ignore Item Sizes?" box says now.
    void itemEditorRequested(bool ignoreItemSizes);

private:
    void buildControls();
    void connectHandlers(ExitEvents* exits);
    void showItemCount();
    // A number box's text as the document's value shows it.
    QString storedText(const QLineEdit* box) const;
    // What the player typed over the stored value, read as a whole number;
    // nothing when the box still shows the stored value, or when the text was
    // refused (the box then shows the stored value again).
    std::optional<std::int32_t> typedWholeNumber(QLineEdit* box);
    // Applies what was typed in the box; the session's change shows it.
    void applyTyped(QLineEdit* box, const QString& what, const std::function<void(CharacterDocument&)>& change);

    void CharNameEditChange(const QString& text);
    void DifficultyComboBoxChange(int index);
    void UpdateSkillComboBox();
    void CharSelectLevelEditChange();
    // Each attribute, life, mana and stamina box applies itself alone.
    void StatEditExit(std::size_t stat);
    void StatPointsEditExit();
    void SkillPointsEditExit();
    void ExperienceEditExit();
    void LevelEditExit();
    void GoldPersonEditExit();
    void GoldStashEditExit();
    void ItemEditButtonClick();

    void pointsExit(QLineEdit* box, int kind);
    void goldExit(QLineEdit* box, int place);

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
    // The ten above, in the order of the stat table.
    std::array<QLineEdit*, 10> StatBoxes{};
    QLineEdit* ExperienceEdit = nullptr;
    QLineEdit* GoldPersonEdit = nullptr;
    QLineEdit* GoldStashEdit = nullptr;
    QLineEdit* LevelEdit = nullptr;
    QPushButton* ItemEditButton = nullptr;
    QCheckBox* IgnoreItemSizeCheckBox = nullptr;
    QLabel* ItemCountCaption = nullptr;
    // Each number box with the field it shows.
    std::vector<std::pair<QLineEdit*, FieldId>> m_fieldBoxes;
};

} // namespace quillet::ui
