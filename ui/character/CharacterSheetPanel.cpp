#include "CharacterSheetPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CharacterRules.h"
#include "GameNames.h"
#include "kit/Controls.h"
#include "kit/Dialogs.h"
#include "kit/ExitEvents.h"
#include "kit/NumberText.h"

namespace quillet::ui {

namespace {

// A box shows a value unless the user is typing in it: it has the focus and
// text typed since it was last shown or left (undo and Save first apply what
// is typed, which takes the focus out of it). A box just entered shows what
// leaving the last one changed. An unchanged text is left alone, so the box
// keeps its own edit history.
void showIn(QLineEdit* box, const QString& text)
{
    if (QApplication::focusWidget() == box && box->isModified())
        return;
    if (box->text() != text)
        box->setText(text);
}

// A stat box's field and the name its edit has in the undo list. Stamina
// is 16 bits wide: its field keeps the low 16 bits of what was typed.
struct Stat {
    FieldId field;
    const char* what;
};

constexpr Stat Stats[] = {
    {FieldId::Strength, "Strength"}, {FieldId::Energy, "Energy"},     {FieldId::Dexterity, "Dexterity"},
    {FieldId::Vitality, "Vitality"}, {FieldId::Life, "Life"},         {FieldId::MaxLife, "Max Life"},
    {FieldId::Mana, "Mana"},         {FieldId::MaxMana, "Max Mana"},  {FieldId::Stamina, "Stamina"},
    {FieldId::MaxStamina, "Max Stamina"},
};

} // namespace

CharacterSheetPanel::CharacterSheetPanel(CharacterSession* session, ExitEvents* exits, QWidget* parent)
    : QWidget(parent), SessionView(session)
{
    setObjectName(QStringLiteral("CharacterSheetPanel"));
    buildControls();
    connectHandlers(exits);
}

void CharacterSheetPanel::buildControls()
{
    CharNameEdit = makeEdit("CharNameEdit", 15);
    CharNameEdit->setText(QStringLiteral("NewHero"));
    DifficultyComboBox = makeList("DifficultyComboBox", listOf(names::DifficultyNames));
    ClassComboBox = makeList("ClassComboBox", listOf(names::ClassNames));
    CharSelectLevelEdit = makeEdit("CharSelectLevelEdit", 3);
    SkillPointsEdit = makeEdit("SkillPointsEdit", 15);
    StatPointsEdit = makeEdit("StatPointsEdit", 15);
    StrengthEdit = makeEdit("StrengthEdit", 10);
    EnergyEdit = makeEdit("EnergyEdit", 10);
    DexterityEdit = makeEdit("DexterityEdit", 10);
    VitalityEdit = makeEdit("VitalityEdit", 10);
    LifeEdit = makeEdit("LifeEdit", 10);
    MaxLifeEdit = makeEdit("MaxLifeEdit", 10);
    ManaEdit = makeEdit("ManaEdit", 10);
    MaxManaEdit = makeEdit("MaxManaEdit", 10);
    StaminaEdit = makeEdit("StaminaEdit", 10);
    MaxStaminaEdit = makeEdit("MaxStaminaEdit", 10);
    ExperienceEdit = makeEdit("ExperienceEdit");
    GoldPersonEdit = makeEdit("GoldPersonEdit");
    GoldStashEdit = makeEdit("GoldStashEdit");
    LevelEdit = makeEdit("LevelEdit");
    StatBoxes = {StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit,
                 MaxLifeEdit,  ManaEdit,   MaxManaEdit,   StaminaEdit,  MaxStaminaEdit};
    static_assert(std::size(Stats) == std::tuple_size_v<decltype(StatBoxes)>);
    m_fieldBoxes = {{CharSelectLevelEdit, FieldId::SelectScreenLevel},
                    {StatPointsEdit, FieldId::StatPoints},
                    {SkillPointsEdit, FieldId::SkillPoints},
                    {LevelEdit, FieldId::Level},
                    {ExperienceEdit, FieldId::Experience},
                    {GoldPersonEdit, FieldId::GoldPerson},
                    {GoldStashEdit, FieldId::GoldStash}};
    for (std::size_t stat = 0; stat < StatBoxes.size(); ++stat)
        m_fieldBoxes.emplace_back(StatBoxes[stat], Stats[stat].field);
    ItemEditButton = makeButton("ItemEditButton", QStringLiteral("Edit Items"));
    IgnoreItemSizeCheckBox = makeCheckBox("IgnoreItemSizeCheckBox", QStringLiteral("Ignore Item Sizes?"));
    ItemCountCaption = new QLabel(QStringLiteral("Number of Items: "));
    ItemCountCaption->setObjectName(QStringLiteral("ItemCountCaption"));

    for (QLineEdit* box : {CharSelectLevelEdit, LevelEdit})
        box->setFixedWidth(48);
    for (QLineEdit* box : {StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit, MaxLifeEdit, ManaEdit,
                           MaxManaEdit, StaminaEdit, MaxStaminaEdit})
        box->setFixedWidth(64);
    for (QWidget* field : std::initializer_list<QWidget*>{CharNameEdit, DifficultyComboBox, ClassComboBox, StatPointsEdit,
                                                          SkillPointsEdit, ExperienceEdit, GoldPersonEdit, GoldStashEdit})
        field->setFixedWidth(120);

    // Top to bottom in the order Tab takes: what the eye reads next is
    // where the focus goes next.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(4);
    int row = 0;
    auto addRow = [&](const QString& text, QWidget* field) {
        layout->addWidget(makeLabel(text, field), row, 0);
        layout->addWidget(field, row, 1, Qt::AlignLeft);
        ++row;
    };
    addRow(QStringLiteral("Character Name:"), CharNameEdit);
    addRow(QStringLiteral("Difficulty allowed:"), DifficultyComboBox);
    addRow(QStringLiteral("Class:"), ClassComboBox);
    addRow(QStringLiteral("Level shown on char select screen:"), CharSelectLevelEdit);
    addRow(QStringLiteral("Available Skill Points:"), SkillPointsEdit);
    addRow(QStringLiteral("Available Stat Points"), StatPointsEdit);

    auto* attributes = new QFrame;
    attributes->setObjectName(QStringLiteral("AttributesPanel"));
    attributes->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panel = new QGridLayout(attributes);
    panel->setVerticalSpacing(3);
    panel->setHorizontalSpacing(6);
    const std::pair<const char*, QLineEdit*> leftBoxes[] = {
        {"Strength:", StrengthEdit}, {"Energy:", EnergyEdit}, {"Dexterity:", DexterityEdit}, {"Vitality:", VitalityEdit}};
    const std::pair<const char*, QLineEdit*> rightBoxes[] = {
        {"Life:", LifeEdit}, {"MaxLife:", MaxLifeEdit}, {"Mana:", ManaEdit}, {"MaxMana:", MaxManaEdit}};
    for (int i = 0; i < 4; ++i) {
        panel->addWidget(makeLabel(QLatin1String(leftBoxes[i].first), leftBoxes[i].second), i, 0);
        panel->addWidget(leftBoxes[i].second, i, 1);
        panel->addWidget(makeLabel(QLatin1String(rightBoxes[i].first), rightBoxes[i].second), i, 3);
        panel->addWidget(rightBoxes[i].second, i, 4);
    }
    panel->setColumnMinimumWidth(2, 10);
    auto* stamina = new QHBoxLayout;
    stamina->setSpacing(6);
    stamina->addWidget(StaminaEdit);
    stamina->addWidget(new QLabel(QStringLiteral("/")));
    stamina->addWidget(MaxStaminaEdit);
    stamina->addStretch();
    panel->addWidget(makeLabel(QStringLiteral("Stamina:"), StaminaEdit), 4, 0);
    panel->addLayout(stamina, 4, 1, 1, 4);
    layout->addWidget(attributes, row++, 0, 1, 2);

    addRow(QStringLiteral("Experience:"), ExperienceEdit);
    addRow(QStringLiteral("Gold on person:"), GoldPersonEdit);
    addRow(QStringLiteral("Gold in stash:"), GoldStashEdit);
    addRow(QStringLiteral("Level:"), LevelEdit);
    auto* note = new QLabel(QStringLiteral("Note: exp and level must match or game will crash when you kill something"));
    note->setObjectName(QStringLiteral("ExperienceNoteLabel"));
    note->setWordWrap(true);
    layout->addWidget(note, row++, 0, 1, 2);

    auto* items = new QHBoxLayout;
    items->setSpacing(6);
    items->addWidget(ItemCountCaption);
    items->addSpacing(6);
    items->addWidget(ItemEditButton);
    items->addSpacing(6);
    items->addWidget(IgnoreItemSizeCheckBox);
    items->addStretch();
    layout->addLayout(items, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
    // Room for any count, so the window's natural size never depends on it.
    ItemCountCaption->setMinimumWidth(
        QFontMetrics(font()).horizontalAdvance(QStringLiteral("Number of items: 65535")));
}

QList<QWidget*> CharacterSheetPanel::tabOrder() const
{
    return {CharNameEdit, DifficultyComboBox, ClassComboBox, CharSelectLevelEdit, SkillPointsEdit, StatPointsEdit,
            StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit, MaxLifeEdit, ManaEdit, MaxManaEdit,
            StaminaEdit, MaxStaminaEdit, ExperienceEdit, GoldPersonEdit, GoldStashEdit, LevelEdit, ItemEditButton,
            IgnoreItemSizeCheckBox};
}

bool CharacterSheetPanel::ignoreItemSizes() const
{
    return IgnoreItemSizeCheckBox->isChecked();
}

void CharacterSheetPanel::showCharName()
{
    CharNameEdit->setText(QString::fromLatin1(QByteArray::fromStdString(document().GetCharName())));
}

void CharacterSheetPanel::selectName() { CharNameEdit->selectAll(); }

void CharacterSheetPanel::connectHandlers(ExitEvents* exits)
{
    connect(CharNameEdit, &QLineEdit::textEdited, this, &CharacterSheetPanel::CharNameEditChange);
    connect(DifficultyComboBox, &QComboBox::activated, this, &CharacterSheetPanel::DifficultyComboBoxChange);
    connect(ClassComboBox, &QComboBox::activated, this, &CharacterSheetPanel::UpdateSkillComboBox);
    // Leaving a box has applied what was typed in it: from then on it shows
    // the stored value again, whoever changes it (see showIn).
    const auto onExit = [exits](QLineEdit* box, std::function<void()> handler) {
        exits->setExitHandler(box, [box, handler = std::move(handler)] {
            handler();
            box->setModified(false);
        });
    };
    onExit(CharSelectLevelEdit, [this] { CharSelectLevelEditChange(); });
    onExit(SkillPointsEdit, [this] { SkillPointsEditExit(); });
    onExit(StatPointsEdit, [this] { StatPointsEditExit(); });
    for (std::size_t stat = 0; stat < StatBoxes.size(); ++stat)
        onExit(StatBoxes[stat], [this, stat] { StatEditExit(stat); });
    onExit(ExperienceEdit, [this] { ExperienceEditExit(); });
    onExit(GoldPersonEdit, [this] { GoldPersonEditExit(); });
    onExit(GoldStashEdit, [this] { GoldStashEditExit(); });
    onExit(LevelEdit, [this] { LevelEditExit(); });
    connect(ItemEditButton, &QPushButton::clicked, this, &CharacterSheetPanel::ItemEditButtonClick);
}

void CharacterSheetPanel::fill()
{
    const CharacterDocument& doc = document();
    showIn(CharNameEdit, QString::fromLatin1(QByteArray::fromStdString(doc.GetCharName())));
    DifficultyComboBox->setCurrentIndex(rules::shownDifficulty(doc.GetProgressFlags()));
    ClassComboBox->setCurrentIndex(doc.GetCharClass() < names::ClassCount ? doc.GetCharClass() : -1);
    for (const auto& [box, field] : m_fieldBoxes)
        showIn(box, storedText(box));
    showItemCount();
}

QString CharacterSheetPanel::storedText(const QLineEdit* box) const
{
    const CharacterDocument& d = document();
    for (const auto& [fieldBox, id] : m_fieldBoxes) {
        if (fieldBox != box)
            continue;
        // An optional field the file leaves out reads as 0. One set to zero or
        // less is left out of the file, yet shows what was set until the
        // character is read from its bytes again (an undo, a reopen).
        return QString::number(fieldNumber(characterField(id), d));
    }
    return box->text();
}

std::optional<std::int32_t> CharacterSheetPanel::typedWholeNumber(QLineEdit* box)
{
    // Passing through a box is no edit: a stored value that breaks a rule
    // (experience outside its level) stays as the file has it.
    const QString stored = storedText(box);
    if (box->text() == stored)
        return std::nullopt;
    const auto value = wholeNumberIn(box);
    if (!value)
        showStoredAgain(box, stored);
    return value;
}

void CharacterSheetPanel::refresh(CharacterParts parts)
{
    if (parts & SheetPart)
        fill();
    else if (parts & ItemsPart)
        showItemCount();
}

void CharacterSheetPanel::showItemCount()
{
    ItemCountCaption->setText(QStringLiteral("Number of items: ") + QString::number(document().GetItemCount()));
}

void CharacterSheetPanel::ItemEditButtonClick()
{
    emit itemEditorRequested(IgnoreItemSizeCheckBox->isChecked());
}

void CharacterSheetPanel::CharNameEditChange(const QString& text)
{
    // Latin-1, as the game stores names; characters outside it become '?'.
    const std::string name = text.toLatin1().toStdString();
    apply(QStringLiteral("Character Name"), [&](CharacterDocument& d) { d.SetCharName(name); },
          true);
}

void CharacterSheetPanel::DifficultyComboBoxChange(int index)
{
    // Picking the entry already shown is no change, even where the stored
    // flags are not the ones that entry writes.
    if (index == rules::shownDifficulty(document().GetProgressFlags()))
        return;
    apply(QStringLiteral("Difficulty"),
          [&](CharacterDocument& d) { rules::setDifficultyAllowed(d, index); });
}

void CharacterSheetPanel::UpdateSkillComboBox()
{
    // A stored class the list does not know stays as it is until the user
    // picks one: loading and saving must not change bytes nobody edited.
    // The skill row relabels itself from the stored class.
    const int index = ClassComboBox->currentIndex();
    if (index >= 0)
        apply(QStringLiteral("Class"),
              [&](CharacterDocument& d) { d.SetCharClass(static_cast<std::uint16_t>(index)); });
}

void CharacterSheetPanel::CharSelectLevelEditChange()
{
    const auto value = typedWholeNumber(CharSelectLevelEdit);
    if (!value)
        return;
    applyTyped(CharSelectLevelEdit, QStringLiteral("Select Screen Level"),
               [&](CharacterDocument& d) { d.SetSelectScreenLevel(static_cast<std::uint16_t>(*value)); });
}

void CharacterSheetPanel::applyTyped(QLineEdit* box, const QString& what,
                                     const std::function<void(CharacterDocument&)>& change)
{
    // A value that changes no byte (typed as "07", or cut to the width of its
    // field to what is stored) brings no refill: the box shows the stored
    // value again itself.
    if (!apply(what, change))
        box->setText(storedText(box));
}

void CharacterSheetPanel::StatEditExit(std::size_t stat)
{
    QLineEdit* box = StatBoxes[stat];
    const auto value = typedWholeNumber(box);
    if (!value)
        return;
    applyTyped(box, QLatin1String(Stats[stat].what),
               [&](CharacterDocument& d) { characterField(Stats[stat].field).set(d, std::int64_t{*value}); });
}

void CharacterSheetPanel::pointsExit(QLineEdit* box, int kind)
{
    const auto value = typedWholeNumber(box);
    if (!value)
        return;
    applyTyped(box,
               kind == static_cast<int>(rules::PointsKind::Stat) ? QStringLiteral("Stat Points") : QStringLiteral("Skill Points"),
               [&](CharacterDocument& d) { rules::applyPoints(d, static_cast<rules::PointsKind>(kind), *value); });
}

void CharacterSheetPanel::StatPointsEditExit()
{
    pointsExit(StatPointsEdit, static_cast<int>(rules::PointsKind::Stat));
}

void CharacterSheetPanel::SkillPointsEditExit()
{
    pointsExit(SkillPointsEdit, static_cast<int>(rules::PointsKind::Skill));
}

void CharacterSheetPanel::ExperienceEditExit()
{
    const QString stored = storedText(ExperienceEdit);
    if (ExperienceEdit->text() == stored)
        return;
    const auto value = floatingNumberIn(ExperienceEdit);
    if (!value) {
        showStoredAgain(ExperienceEdit, stored);
        return;
    }
    applyTyped(ExperienceEdit, QStringLiteral("Experience"),
               [&](CharacterDocument& d) { rules::applyExperience(d, *value); });
}

void CharacterSheetPanel::LevelEditExit()
{
    const auto value = typedWholeNumber(LevelEdit);
    if (!value)
        return;
    applyTyped(LevelEdit, QStringLiteral("Level"), [&](CharacterDocument& d) { rules::applyLevel(d, *value); });
}

void CharacterSheetPanel::goldExit(QLineEdit* box, int place)
{
    const auto value = typedWholeNumber(box);
    if (!value)
        return;
    const auto where = static_cast<rules::GoldPlace>(place);
    bool limited = false;
    applyTyped(box, where == rules::GoldPlace::Person ? QStringLiteral("Gold on Person") : QStringLiteral("Gold in Stash"),
               [&](CharacterDocument& d) { limited = rules::applyGold(d, where, *value); });
    const CharacterDocument& d = document();
    if (limited) {
        showMessage(this, QStringLiteral("Gold amount too high"),
                    QStringLiteral("Amount of gold can't be raised above max for your level or the game will zero it"
                                   "\nAt level %1 the most is %2.")
                        .arg(d.GetLevel())
                        .arg(rules::GoldLimit(static_cast<std::uint32_t>(d.GetLevel()))));
    }
}

void CharacterSheetPanel::GoldPersonEditExit()
{
    goldExit(GoldPersonEdit, static_cast<int>(rules::GoldPlace::Person));
}

void CharacterSheetPanel::GoldStashEditExit()
{
    goldExit(GoldStashEdit, static_cast<int>(rules::GoldPlace::Stash));
}

} // namespace quillet::ui
