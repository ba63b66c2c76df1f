/*
 * Edits one character in an MDI child window: a form of line edits and lists whose values are read
 * from and written to the CharacterDocument held in m_document. The constructors build the
 * controls and wire their handlers, and FormCreate must run next. It loads the recorded file and
 * fills the form, or leaves the defaults for a new hero. The name box and the lists write to the
 * document as the user types or picks, while the number boxes write only when the exit handlers
 * registered with m_exits run, then show back what the document kept. SaveCharacterData first
 * commits the active control, then writes the document to disk.
 */
#include "TMDIChild.h"

#include <exception>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CharacterRules.h"
#include "kit/Dialogs.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/NumberText.h"
#include "kit/TypingLimit.h"

namespace quillet::ui {

namespace {

// Used both as the default text of the name box and as the window title, which stays until a
// successful save replaces it with the path.
const QString NewHeroCaption = QStringLiteral("NewHero");

// Builds an unparented edit that its layout reparents later. A maxLength of 0 or less skips
// setTypingLimit, as the experience, gold and level boxes do.
QLineEdit* makeEdit(const char* name, int maxLength = 0)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        setTypingLimit(edit, maxLength);
    return edit;
}

// The list starts with no entry chosen (index -1), so a new hero has no difficulty or class until
// the user picks one or a file is loaded.
QComboBox* makeList(const char* name, const QStringList& entries)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

// The buddy ties the label to its field, so the label's mnemonic, if it has one, moves focus
// there.
QLabel* makeLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// Converts to the local 8-bit file name encoding for the document's std::string API; fileName()
// reverses this with decodeName.
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

// WA_DeleteOnClose makes closing the window destroy it, and the document, held by value, goes with
// it. The controls must exist before connectHandlers wires them, so the order of the two calls
// matters.
TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MDIChild"));
    setWindowIcon(programIcon());
    buildControls();
    connectHandlers();
    setWindowTitle(NewHeroCaption);
}

// Only records the file name; nothing is read until FormCreate runs.
TMDIChild::TMDIChild(const QString& fileName, QWidget* parent) : TMDIChild(parent)
{
    m_fileToLoad = fileName;
}

TMDIChild::~TMDIChild()
{
    // Focus moves while the controls are torn down; no exit handler may run
    // against a half-destroyed window.
    delete m_exits;
    m_exits = nullptr;
}

// Gives the document's stored path decoded back from the local 8-bit encoding; SaveCharacterData
// falls back to it when it is given no name.
QString TMDIChild::fileName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_document.FileName()));
}

void TMDIChild::buildControls()
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("CharacterSheet"));

    // The name box takes at most 15 characters and starts out showing the default name.
    CharNameEdit = makeEdit("CharNameEdit", 15);
    CharNameEdit->setText(NewHeroCaption);
    DifficultyComboBox = makeList("DifficultyComboBox", {QStringLiteral("Normal"), QStringLiteral("Nightmare"), QStringLiteral("Hell")});
    ClassComboBox = makeList("ClassComboBox", {QStringLiteral("Amazon"), QStringLiteral("Sorceress"), QStringLiteral("Necro"),
                                               QStringLiteral("Paladin"), QStringLiteral("Barbarian")});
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
    ItemEditButton = new QPushButton(QStringLiteral("Edit Items"));
    ItemEditButton->setObjectName(QStringLiteral("ItemEditButton"));
    IgnoreItemSizeCheckBox = new QCheckBox(QStringLiteral("Ignore Item Sizes?"));
    IgnoreItemSizeCheckBox->setObjectName(QStringLiteral("IgnoreItemSizeCheckBox"));
    ItemCountCaption = new QLabel(QStringLiteral("Number of Items: "));
    ItemCountCaption->setObjectName(QStringLiteral("ItemCountCaption"));

    // Fixed widths keep the short number boxes narrow instead of letting them stretch across their
    // grid cells.
    for (QLineEdit* box : {CharSelectLevelEdit})
        box->setFixedWidth(48);
    for (QLineEdit* box : {StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit, MaxLifeEdit, ManaEdit,
                           MaxManaEdit, StaminaEdit, MaxStaminaEdit})
        box->setFixedWidth(76);
    LevelEdit->setFixedWidth(48);

    // Left column.
    auto* left = new QGridLayout;
    left->setVerticalSpacing(4);
    // addRow puts a buddy label in column 0 and the field in column 1, then advances row. row is
    // captured by reference, so it stays shared with the direct addWidget calls below that use
    // row++.
    int row = 0;
    auto addRow = [&](const QString& text, QWidget* field) {
        left->addWidget(makeLabel(text, field), row, 0);
        left->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Character Name:"), CharNameEdit);
    addRow(QStringLiteral("Difficulty allowed:"), DifficultyComboBox);
    addRow(QStringLiteral("Class:"), ClassComboBox);
    addRow(QStringLiteral("Available Stat Points"), StatPointsEdit);

    auto* attributes = new QFrame;
    attributes->setObjectName(QStringLiteral("AttributesPanel"));
    attributes->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panel = new QGridLayout(attributes);
    panel->setVerticalSpacing(3);
    const std::pair<const char*, QLineEdit*> leftBoxes[] = {
        {"Strength:", StrengthEdit}, {"Energy:", EnergyEdit}, {"Dexterity:", DexterityEdit}, {"Vitality:", VitalityEdit}};
    const std::pair<const char*, QLineEdit*> rightBoxes[] = {
        {"Life:", LifeEdit}, {"MaxLife:", MaxLifeEdit}, {"Mana:", ManaEdit}, {"MaxMana:", MaxManaEdit}};
    // Four rows of two label/field pairs: the base attributes go in columns 0 and 1, and life and
    // mana in columns 2 and 3. The stamina line follows on row 4, spanning all four columns.
    for (int i = 0; i < 4; ++i) {
        panel->addWidget(makeLabel(QLatin1String(leftBoxes[i].first), leftBoxes[i].second), i, 0);
        panel->addWidget(leftBoxes[i].second, i, 1);
        panel->addWidget(makeLabel(QLatin1String(rightBoxes[i].first), rightBoxes[i].second), i, 2);
        panel->addWidget(rightBoxes[i].second, i, 3);
    }
    auto* stamina = new QHBoxLayout;
    stamina->addWidget(makeLabel(QStringLiteral("Stamina:"), StaminaEdit));
    stamina->addSpacing(4);
    stamina->addWidget(StaminaEdit);
    stamina->addWidget(new QLabel(QStringLiteral("/")));
    stamina->addWidget(MaxStaminaEdit);
    stamina->addStretch();
    panel->addLayout(stamina, 4, 0, 1, 4);
    // The attributes frame takes one row spanning both columns of the left grid.
    left->addWidget(attributes, row++, 0, 1, 2);

    addRow(QStringLiteral("Gold on person:"), GoldPersonEdit);
    addRow(QStringLiteral("Gold in stash:"), GoldStashEdit);
    addRow(QStringLiteral("Available Skill Points:"), SkillPointsEdit);

    // An empty widget across both columns that reserves at least 24 pixels of height.
    SkillRow = new QWidget;
    SkillRow->setObjectName(QStringLiteral("SkillRow"));
    SkillRow->setMinimumHeight(24);
    left->addWidget(SkillRow, row++, 0, 1, 2);

    auto* items = new QHBoxLayout;
    items->addWidget(ItemCountCaption);
    items->addWidget(ItemEditButton);
    items->addWidget(IgnoreItemSizeCheckBox);
    items->addStretch();
    left->addLayout(items, row++, 0, 1, 2);
    // The empty row after the last one absorbs spare height, so the rows above stay packed at the
    // top.
    left->setRowStretch(row, 1);

    // Right column.
    auto* right = new QVBoxLayout;
    auto* levels = new QHBoxLayout;
    levels->addWidget(makeLabel(QStringLiteral("Level shown on char select screen:"), CharSelectLevelEdit));
    levels->addWidget(CharSelectLevelEdit);
    levels->addSpacing(12);
    levels->addWidget(makeLabel(QStringLiteral("Level:"), LevelEdit));
    levels->addWidget(LevelEdit);
    levels->addStretch();
    right->addLayout(levels);
    auto* experience = new QHBoxLayout;
    experience->addWidget(makeLabel(QStringLiteral("Experience:"), ExperienceEdit));
    experience->addWidget(ExperienceEdit);
    auto* note = new QLabel(QStringLiteral("Note: exp and level must match or game will crash when you kill something"));
    note->setObjectName(QStringLiteral("ExperienceNoteLabel"));
    note->setWordWrap(true);
    experience->addWidget(note, 1);
    right->addLayout(experience);
    ActsGroupBox = new QGroupBox(QStringLiteral("Acts and Waypoints"));
    ActsGroupBox->setObjectName(QStringLiteral("ActsGroupBox"));
    // Stretch factor 1 gives the group box the right column's spare height; it is left without
    // contents here.
    right->addWidget(ActsGroupBox, 1);

    auto* columns = new QHBoxLayout(sheet);
    columns->addLayout(left);
    columns->addSpacing(8);
    columns->addLayout(right, 1);

    // Tab order is chained pairwise through this list, so focus follows it rather than the layout
    // order. SkillRow and ActsGroupBox are not part of it.
    const QWidget* tabOrder[] = {CharNameEdit, DifficultyComboBox, ClassComboBox, CharSelectLevelEdit, SkillPointsEdit,
                                 StatPointsEdit, StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit,
                                 MaxLifeEdit, ManaEdit, MaxManaEdit, StaminaEdit, MaxStaminaEdit, ExperienceEdit,
                                 GoldPersonEdit, GoldStashEdit, LevelEdit, ItemEditButton, IgnoreItemSizeCheckBox};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(tabOrder[i - 1]), const_cast<QWidget*>(tabOrder[i]));

    setWidget(sheet);
    // The window starts at the sheet's preferred size, grown to at least 678 by 400.
    resize(sheet->sizeHint().expandedTo(QSize(678, 400)));
}

void TMDIChild::connectHandlers()
{
    // m_exits is parented to this window, but the destructor deletes it before Qt tears down the
    // children.
    m_exits = new ExitEvents(this);
    // textEdited and activated fire only on user action, never on setText or setCurrentIndex.
    // Because of this, fillFromDocument never writes the values it shows back into the document.
    connect(CharNameEdit, &QLineEdit::textEdited, this, &TMDIChild::CharNameEditChange);
    connect(DifficultyComboBox, &QComboBox::activated, this, &TMDIChild::DifficultyComboBoxChange);
    connect(ClassComboBox, &QComboBox::activated, this, &TMDIChild::UpdateSkillComboBox);
    m_exits->setExitHandler(CharSelectLevelEdit, [this] { CharSelectLevelEditChange(); });
    m_exits->setExitHandler(SkillPointsEdit, [this] { SkillPointsEditExit(); });
    m_exits->setExitHandler(StatPointsEdit, [this] { StatPointsEditExit(); });
    // All ten attribute boxes share statsUpdated, which re-reads every one of them, not just the
    // box that was left.
    for (QLineEdit* box : {StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit, MaxLifeEdit, ManaEdit,
                           MaxManaEdit, StaminaEdit, MaxStaminaEdit})
        m_exits->setExitHandler(box, [this] { statsUpdated(); });
    m_exits->setExitHandler(ExperienceEdit, [this] { ExperienceEditExit(); });
    m_exits->setExitHandler(GoldPersonEdit, [this] { GoldPersonEditExit(); });
    m_exits->setExitHandler(GoldStashEdit, [this] { GoldStashEditExit(); });
    m_exits->setExitHandler(LevelEdit, [this] { LevelEditExit(); });
}

// The window is hidden while loading. A load failure is reported against the parent and returns
// false, leaving the window hidden. With no file to load, it returns true and keeps the default
// form.
bool TMDIChild::FormCreate()
{
    hide();
    if (!m_fileToLoad.isEmpty()) {
        if (m_document.Load(localPath(m_fileToLoad)) != LoadResult::Loaded) {
            showMessage(parentWidget(), QStringLiteral("Error"), QStringLiteral("Failed to open file"));
            return false;
        }
        fillFromDocument();
    }
    return true;
}

void TMDIChild::fillFromDocument()
{
    const CharacterDocument& doc = m_document;
    CharNameEdit->setText(QString::fromLatin1(QByteArray::fromStdString(doc.GetCharName())));

    // Bits 2 and 3 of the flags pick the entry, capped at the last one. For example, 0x0D gives
    // (0x0D & 0x0C) >> 2 = 3, which is shown as index 2. Each pattern DifficultyComboBoxChange
    // writes reads back as its own index.
    DifficultyComboBox->setCurrentIndex(std::min((doc.GetProgressFlags() & 0x0C) >> 2, 2));

    // Class values above 4 have no list entry and show as no selection. UpdateSkillComboBox then
    // sees -1 and stores nothing.
    ClassComboBox->setCurrentIndex(doc.GetCharClass() <= 4 ? doc.GetCharClass() : -1);
    UpdateSkillComboBox();

    CharSelectLevelEdit->setText(QString::number(doc.GetSelectScreenLevel()));

    StrengthEdit->setText(QString::number(doc.GetStrength()));
    EnergyEdit->setText(QString::number(doc.GetEnergy()));
    DexterityEdit->setText(QString::number(doc.GetDexterity()));
    VitalityEdit->setText(QString::number(doc.GetVitality()));
    // Fields the document marks as absent are shown as 0.
    StatPointsEdit->setText(QString::number(doc.HasStatPoints() ? doc.GetStatPoints() : 0));
    SkillPointsEdit->setText(QString::number(doc.HasSkillPoints() ? doc.GetSkillPoints() : 0));
    LifeEdit->setText(QString::number(doc.GetLife()));
    MaxLifeEdit->setText(QString::number(doc.GetMaxLife()));
    ManaEdit->setText(QString::number(doc.GetMana()));
    MaxManaEdit->setText(QString::number(doc.GetMaxMana()));
    StaminaEdit->setText(QString::number(doc.GetStamina()));
    MaxStaminaEdit->setText(QString::number(doc.GetMaxStamina()));
    LevelEdit->setText(QString::number(doc.GetLevel()));

    ExperienceEdit->setText(QString::number(doc.HasExperience() ? doc.GetExperience() : 0u));
    GoldPersonEdit->setText(QString::number(doc.HasGoldPerson() ? doc.GetGoldPerson() : 0));
    GoldStashEdit->setText(QString::number(doc.HasGoldStash() ? doc.GetGoldStash() : 0));

    ItemCountCaption->setText(QStringLiteral("Number of items: ") + QString::number(doc.GetItemCount()));
}

void TMDIChild::SaveCharacterData(const QString& fileName)
{
    // An empty name saves to the document's current path. The active control is committed first,
    // so a value typed but not yet left still reaches the file.
    const QString path = fileName.isEmpty() ? this->fileName() : fileName;
    m_exits->commitActiveControl();
    try {
        const SaveResult result = m_document.Save(localPath(path));
        // Unless the path could not be written or the header write failed, the name box is
        // refreshed from the name the document holds after Save.
        if (result.error != SaveError::CouldNotWritePath && result.error != SaveError::HeaderWriteFailed)
            CharNameEdit->setText(QString::fromLatin1(QByteArray::fromStdString(m_document.GetCharName())));
        // Only a successful save retitles the window with the path; a failure shows result.text()
        // instead.
        if (result.ok())
            setWindowTitle(path);
        else
            showMessage(this, QStringLiteral("Error saving the character"), QString::fromLatin1(result.text()));
    } catch (const std::exception&) {
        // Any std::exception thrown by Save gets this generic message; other exception types are
        // not caught here.
        showMessage(this, QStringLiteral("Error saving the character"), QStringLiteral("An unknown error has occured"));
    }
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // The document and its items go with the window (WA_DeleteOnClose).
    QMdiSubWindow::closeEvent(event);
}

// Runs on every keystroke, so the document holds the name as it is being typed.
void TMDIChild::CharNameEditChange(const QString& text)
{
    // Latin-1, as the game stores names; characters outside it become '?'.
    m_document.SetCharName(text.toLatin1().toStdString());
}

void TMDIChild::DifficultyComboBoxChange(int index)
{
    // Each choice rewrites bits 0, 2 and 3 and keeps all other bits. Normal clears all three (mask
    // 0xF2), Nightmare sets bits 0 and 2 and clears bit 3, and Hell sets all three. Any other
    // index, such as -1, returns without writing.
    std::uint8_t flags = m_document.GetProgressFlags();
    switch (index) {
    case 0: flags &= 0xF2; break;
    case 1: flags = (flags | 0x05) & 0xF7; break;
    case 2: flags |= 0x0D; break;
    default: return;
    }
    m_document.SetProgressFlags(flags);
}

void TMDIChild::UpdateSkillComboBox()
{
    // A stored class the list does not know stays as it is until the user
    // picks one: loading and saving must not change bytes nobody edited.
    const int index = ClassComboBox->currentIndex();
    if (index >= 0)
        m_document.SetCharClass(static_cast<std::uint16_t>(index));
}

void TMDIChild::CharSelectLevelEditChange()
{
    // Text that yields no number is left as typed, and nothing is stored.
    const auto value = wholeNumberIn(CharSelectLevelEdit);
    if (!value)
        return;
    // The level is cut to 16 bits and the box then shows what the document kept, so a typed 70000
    // reads back as 4464.
    m_document.SetSelectScreenLevel(static_cast<std::uint16_t>(*value));
    CharSelectLevelEdit->setText(QString::number(m_document.GetSelectScreenLevel()));
}

// Runs when any one of the ten attribute boxes is left, and walks them all in table order. The
// first box whose text yields no number stops the loop, so the boxes after it are not stored.
void TMDIChild::statsUpdated()
{
    struct Stat {
        QLineEdit* box;
        std::function<void(std::int32_t)> store;
        std::function<qlonglong()> stored;
    };
    CharacterDocument& d = m_document;
    const Stat stats[] = {
        {StrengthEdit, [&d](std::int32_t v) { d.SetStrength(v); }, [&d] { return qlonglong(d.GetStrength()); }},
        {EnergyEdit, [&d](std::int32_t v) { d.SetEnergy(v); }, [&d] { return qlonglong(d.GetEnergy()); }},
        {DexterityEdit, [&d](std::int32_t v) { d.SetDexterity(v); }, [&d] { return qlonglong(d.GetDexterity()); }},
        {VitalityEdit, [&d](std::int32_t v) { d.SetVitality(v); }, [&d] { return qlonglong(d.GetVitality()); }},
        {LifeEdit, [&d](std::int32_t v) { d.SetLife(v); }, [&d] { return qlonglong(d.GetLife()); }},
        {MaxLifeEdit, [&d](std::int32_t v) { d.SetMaxLife(v); }, [&d] { return qlonglong(d.GetMaxLife()); }},
        {ManaEdit, [&d](std::int32_t v) { d.SetMana(v); }, [&d] { return qlonglong(d.GetMana()); }},
        {MaxManaEdit, [&d](std::int32_t v) { d.SetMaxMana(v); }, [&d] { return qlonglong(d.GetMaxMana()); }},
        // Stamina is 16 bits wide: the low 16 bits of what was typed.
        {StaminaEdit, [&d](std::int32_t v) { d.SetStamina(static_cast<std::int16_t>(v)); },
         [&d] { return qlonglong(d.GetStamina()); }},
        {MaxStaminaEdit, [&d](std::int32_t v) { d.SetMaxStamina(static_cast<std::int16_t>(v)); },
         [&d] { return qlonglong(d.GetMaxStamina()); }},
    };
    // Each box is rewritten with the document's value after the store, so the 16-bit stamina cut
    // becomes visible: typing 70000 shows 4464.
    for (const Stat& stat : stats) {
        const auto value = wholeNumberIn(stat.box);
        if (!value)
            return;
        stat.store(*value);
        stat.box->setText(QString::number(stat.stored()));
    }
}

// Shared by the stat point and skill point boxes. It stores the typed number, shows what the
// document kept, and sets the presence flag from the typed value, so 0 or a negative number marks
// the field absent. UpdateFieldMask is called last, once the flag is set.
void TMDIChild::pointsExit(QLineEdit* box, void (CharacterDocument::*set)(std::int32_t),
                           std::int32_t (CharacterDocument::*get)() const, void (CharacterDocument::*setHas)(bool))
{
    const auto value = wholeNumberIn(box);
    if (!value)
        return;
    (m_document.*set)(*value);
    box->setText(QString::number((m_document.*get)()));
    (m_document.*setHas)(*value > 0);
    m_document.UpdateFieldMask();
}

void TMDIChild::StatPointsEditExit()
{
    pointsExit(StatPointsEdit, &CharacterDocument::SetStatPoints, &CharacterDocument::GetStatPoints,
               &CharacterDocument::SetHasStatPoints);
}

void TMDIChild::SkillPointsEditExit()
{
    pointsExit(SkillPointsEdit, &CharacterDocument::SetSkillPoints, &CharacterDocument::GetSkillPoints,
               &CharacterDocument::SetHasSkillPoints);
}

// Experience drives the level. The stored experience is shown back, and its presence flag follows
// whether it is nonzero. rules::LevelForExperience, given the current level and the new
// experience, then supplies the level written to the document and to LevelEdit.
void TMDIChild::ExperienceEditExit()
{
    // Parsed as a floating number, unlike the other boxes, before the document converts it to its
    // own type.
    const auto value = floatingNumberIn(ExperienceEdit);
    if (!value)
        return;
    m_document.SetExperience(*value);
    ExperienceEdit->setText(QString::number(m_document.GetExperience()));
    m_document.SetHasExperience(m_document.GetExperience() != 0);
    const std::uint32_t level =
        rules::LevelForExperience(static_cast<std::uint32_t>(m_document.GetLevel()), m_document.GetExperience());
    m_document.SetLevel(static_cast<std::int32_t>(level));
    LevelEdit->setText(QString::number(m_document.GetLevel()));
    m_document.UpdateFieldMask();
}

// The reverse of ExperienceEditExit. The typed level is clamped by rules::ClampLevel and stored.
// rules::ExperienceForLevel, given that level and the stored experience, then sets the experience,
// so both boxes are rewritten.
void TMDIChild::LevelEditExit()
{
    const auto value = wholeNumberIn(LevelEdit);
    if (!value)
        return;
    const std::uint32_t level = rules::ClampLevel(*value);
    m_document.SetLevel(static_cast<std::int32_t>(level));
    m_document.SetExperience(rules::ExperienceForLevel(level, m_document.GetExperience()));
    LevelEdit->setText(QString::number(m_document.GetLevel()));
    ExperienceEdit->setText(QString::number(m_document.GetExperience()));
    // As in ExperienceEditExit, the presence flag follows the stored experience, and the field
    // mask is recomputed after it.
    m_document.SetHasExperience(m_document.GetExperience() != 0);
    m_document.UpdateFieldMask();
}

// Shared by both gold boxes. The limit comes from rules::GoldLimit for the level the document
// holds at that moment. An amount over the limit is replaced by the limit and a warning is shown.
// A negative amount, compared as unsigned, is very large and so is normally cut to the limit as
// well.
void TMDIChild::goldExit(QLineEdit* box, void (CharacterDocument::*set)(std::int32_t),
                         std::int32_t (CharacterDocument::*get)() const, void (CharacterDocument::*setHas)(bool))
{
    const auto value = wholeNumberIn(box);
    if (!value)
        return;
    (m_document.*set)(*value);
    const std::uint32_t limit = rules::GoldLimit(static_cast<std::uint32_t>(m_document.GetLevel()));
    if (static_cast<std::uint32_t>((m_document.*get)()) > limit) {
        (m_document.*set)(static_cast<std::int32_t>(limit));
        showMessage(this, QStringLiteral("Gold amount too high"),
                    QStringLiteral("Amount of gold can't be raised above max for your level or the game will zero it"));
    }
    // Unlike pointsExit, the presence flag here follows the stored, possibly clamped amount, not
    // the typed one.
    box->setText(QString::number((m_document.*get)()));
    (m_document.*setHas)((m_document.*get)() != 0);
    m_document.UpdateFieldMask();
}

void TMDIChild::GoldPersonEditExit()
{
    // The gold carried on the character and the gold in the stash share one limit per level,
    // checked separately.
    goldExit(GoldPersonEdit, &CharacterDocument::SetGoldPerson, &CharacterDocument::GetGoldPerson,
             &CharacterDocument::SetHasGoldPerson);
}

void TMDIChild::GoldStashEditExit()
{
    goldExit(GoldStashEdit, &CharacterDocument::SetGoldStash, &CharacterDocument::GetGoldStash,
             &CharacterDocument::SetHasGoldStash);
}

} // namespace quillet::ui
