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
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include "CharacterRules.h"
#include "FileIO.h"
#include "GameNames.h"
#include "kit/Controls.h"
#include "kit/Dialogs.h"
#include "kit/ExitEvents.h"
#include "kit/Icons.h"
#include "kit/NumberText.h"
#include "kit/SheetScrollArea.h"
#include "kit/SubWindowPlacement.h"
#include "items/TItemEditForm.h"

namespace quillet::ui {

namespace {

const QString NewHeroCaption = QStringLiteral("NewHero");

QLabel* makeLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MDIChild"));
    setWindowIcon(programIcon());
    buildControls();
    connectHandlers();
    setWindowTitle(NewHeroCaption);
}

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

QString TMDIChild::fileName() const
{
    return QFile::decodeName(QByteArray::fromStdString(m_document.FileName()));
}

void TMDIChild::buildControls()
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("CharacterSheet"));
    // The sheet was laid out for 8-point text; at that size it fits its
    // designed window, which leaves room for several characters side by side.
    QFont small = sheet->font();
    small.setPointSize(8);
    sheet->setFont(small);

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

    // The left column holds the sheet top to bottom in the order Tab takes:
    // what the eye reads next is where the focus goes next.
    auto* left = new QGridLayout;
    left->setVerticalSpacing(4);
    int row = 0;
    auto addRow = [&](const QString& text, QWidget* field) {
        left->addWidget(makeLabel(text, field), row, 0);
        left->addWidget(field, row, 1, Qt::AlignLeft);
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
    left->addWidget(attributes, row++, 0, 1, 2);

    addRow(QStringLiteral("Experience:"), ExperienceEdit);
    addRow(QStringLiteral("Gold on person:"), GoldPersonEdit);
    addRow(QStringLiteral("Gold in stash:"), GoldStashEdit);
    addRow(QStringLiteral("Level:"), LevelEdit);
    auto* note = new QLabel(QStringLiteral("Note: exp and level must match or game will crash when you kill something"));
    note->setObjectName(QStringLiteral("ExperienceNoteLabel"));
    note->setWordWrap(true);
    left->addWidget(note, row++, 0, 1, 2);

    auto* items = new QHBoxLayout;
    items->setSpacing(6);
    items->addWidget(ItemCountCaption);
    items->addSpacing(6);
    items->addWidget(ItemEditButton);
    items->addSpacing(6);
    items->addWidget(IgnoreItemSizeCheckBox);
    items->addStretch();
    left->addLayout(items, row++, 0, 1, 2);
    left->setRowStretch(row, 1);

    // The right column: the skill row, then the acts area.
    auto* right = new QVBoxLayout;
    buildSkillRow();
    right->addWidget(SkillRow);
    buildActsArea();
    right->addWidget(ActsGroupBox, 1);

    auto* columns = new QHBoxLayout(sheet);
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right, 1);

    QList<QWidget*> order = {CharNameEdit, DifficultyComboBox, ClassComboBox, CharSelectLevelEdit, SkillPointsEdit,
                             StatPointsEdit, StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit,
                             MaxLifeEdit, ManaEdit, MaxManaEdit, StaminaEdit, MaxStaminaEdit, ExperienceEdit,
                             GoldPersonEdit, GoldStashEdit, LevelEdit, ItemEditButton, IgnoreItemSizeCheckBox,
                             // The skill row and the act area follow the sheet.
                             SkillComboBox, SkillEdit, MaxSkillsButton, ActComboBox, ActDifficultyComboBox,
                             ActEnabledCheckBox};
    for (QCheckBox* box : WayPointCheckBoxes)
        order << box;
    order << SetWaypointsButton << QuestSelectionComboBox;
    for (QCheckBox* box : QuestStatusBoxes)
        order << box;
    order << CowButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Room for the longest texts these take later, so the window's natural
    // size never depends on the character shown.
    const QFontMetrics metrics(small);
    ItemCountCaption->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Number of items: 65535")));
    SetWaypointsButton->setMinimumWidth(SetWaypointsButton->sizeHint().width()
                                        + metrics.horizontalAdvance(QStringLiteral("Nightmare"))
                                        - metrics.horizontalAdvance(QStringLiteral("xxxxx")));

    setWidget(new SheetScrollArea(sheet));
    resize(sizeHint());
}

void TMDIChild::buildSkillRow()
{
    SkillRow = new QWidget;
    SkillRow->setObjectName(QStringLiteral("SkillRow"));
    QStringList slotNames;
    for (int i = 0; i < names::SkillSlots; ++i)
        slotNames << QString::number(i);
    SkillComboBox = makeList("SkillComboBox", slotNames);
    // Lists and captions filled later never change the window's size.
    SkillComboBox->setMinimumContentsLength(20);
    SkillComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SkillEdit = makeEdit("SkillEdit", 2);
    SkillEdit->setFixedWidth(36);
    MaxSkillsButton = makeButton("MaxSkillsButton", QStringLiteral("Max Skills"));
    auto* layout = new QHBoxLayout(SkillRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeLabel(QStringLiteral("Current Skill Levels:"), SkillComboBox));
    layout->addWidget(SkillComboBox, 1);
    layout->addWidget(SkillEdit);
    layout->addWidget(MaxSkillsButton);
}

namespace {

struct QuestStatusBox {
    int bit;
    const char* name;
    const char* caption;
};

// The status bits of a quest word that have a box; 7, 8, 9, 13 and 14 have
// none and are never changed here.
const QuestStatusBox QuestStatusBits[] = {
    {0, "QuestCompleteCheckBox1", "Completion Flag 1"},
    {1, "RewardCheckBox", "Return for reward (free imbues and hirelings:)"},
    {2, "QuestStartedCheckBox", "Quest Started"},
    {3, "Stage4CheckBox", "Stage 4"},
    {4, "Stage1CheckBox", "Stage 1 (for multi-part quests)"},
    {5, "Stage2CheckBox", "Stage 2"},
    {6, "Stage3CheckBox", "Stage 3"},
    {10, "Stage5CheckBox", "Stage 5"},
    {11, "Stage6CheckBox", "Stage 6"},
    {12, "QuestCompleteCheckBox2", "Completion Flag 2"},
    {15, "MultiplayerDoneCheckBox", "Quest Completed (multiplayer)"},
};
constexpr std::uint16_t QuestStatusMask = 0x9C7F;

} // namespace

void TMDIChild::buildActsArea()
{
    ActsGroupBox = new QGroupBox(QStringLiteral("Acts and Waypoints"));
    ActsGroupBox->setObjectName(QStringLiteral("ActsGroupBox"));

    ActComboBox = makeList("ActComboBox", {QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                           QStringLiteral("IV")});
    ActComboBox->setMinimumContentsLength(3);
    ActDifficultyComboBox = makeList("ActDifficultyComboBox", {QStringLiteral("Normal"), QStringLiteral("Nightmare"),
                                                               QStringLiteral("Hell")});
    ActEnabledCheckBox = makeCheckBox("ActEnabledCheckBox", QStringLiteral("Enabled"));
    auto* selectors = new QHBoxLayout;
    selectors->addWidget(makeLabel(QStringLiteral("Act:"), ActComboBox));
    selectors->addWidget(ActComboBox);
    selectors->addSpacing(8);
    selectors->addWidget(makeLabel(QStringLiteral("Difficulty:"), ActDifficultyComboBox));
    selectors->addWidget(ActDifficultyComboBox);
    selectors->addSpacing(8);
    selectors->addWidget(ActEnabledCheckBox);
    selectors->addStretch();

    // Boxes 1 to 5 down the left, 6 to 9 and the button down the right, so
    // reading down the columns follows the focus.
    auto* waypoints = new QGridLayout;
    waypoints->setVerticalSpacing(2);
    for (int n = 1; n <= 9; ++n) {
        const QString name = QStringLiteral("WayPoint%1CheckBox").arg(n);
        QCheckBox* box = makeCheckBox(name.toLatin1().constData(), name);
        WayPointCheckBoxes[static_cast<std::size_t>(n - 1)] = box;
        waypoints->addWidget(box, (n - 1) % 5, (n - 1) / 5);
    }
    SetWaypointsButton = makeButton("SetWaypointsButton", QStringLiteral("Set all waypoints for xxxxx"));
    waypoints->addWidget(SetWaypointsButton, 4, 1, Qt::AlignLeft);
    waypoints->setColumnStretch(0, 1);
    waypoints->setColumnStretch(1, 1);

    QuestStatusGroupBox = new QGroupBox(QStringLiteral("Quest Status"));
    QuestStatusGroupBox->setObjectName(QStringLiteral("QuestStatusGroupBox"));
    QStringList quests;
    for (int q = 1; q <= names::MaxQuests; ++q)
        quests << QStringLiteral("Quest %1").arg(q);
    QuestSelectionComboBox = makeList("QuestSelectionComboBox", quests);
    QuestSelectionComboBox->setMinimumContentsLength(25);
    QuestSelectionComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* questLine = new QHBoxLayout;
    questLine->addWidget(makeLabel(QStringLiteral("Quest:"), QuestSelectionComboBox));
    questLine->addWidget(QuestSelectionComboBox);
    questLine->addStretch();

    for (std::size_t i = 0; i < std::size(QuestStatusBits); ++i)
        QuestStatusBoxes[i] = makeCheckBox(QuestStatusBits[i].name, QLatin1String(QuestStatusBits[i].caption));
    // In bit order down the left column, then down the right one, with the
    // button last: the focus moves down the columns as the eye does.
    auto* status = new QGridLayout;
    status->setVerticalSpacing(2);
    constexpr int LeftColumnBoxes = 6;
    for (std::size_t i = 0; i < std::size(QuestStatusBits); ++i) {
        const int at = static_cast<int>(i);
        status->addWidget(QuestStatusBoxes[i], at % LeftColumnBoxes, at / LeftColumnBoxes);
    }
    CowButton = makeButton("CowButton", QStringLiteral("COW LEVEL"));
    status->addWidget(CowButton, LeftColumnBoxes - 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* note = new QLabel(QStringLiteral(
        "Note: many quests have consistency checks.  You may have to undo some completion flags for rewards or stage "
        "checkboxes may check/uncheck themselves after running the game"));
    note->setObjectName(QStringLiteral("QuestNoteLabel"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    auto* questLayout = new QVBoxLayout(QuestStatusGroupBox);
    questLayout->addLayout(questLine);
    questLayout->addLayout(status);
    questLayout->addWidget(note);

    auto* layout = new QVBoxLayout(ActsGroupBox);
    layout->addLayout(selectors);
    layout->addLayout(waypoints);
    layout->addWidget(QuestStatusGroupBox, 1);
}

void TMDIChild::connectHandlers()
{
    m_exits = new ExitEvents(this);
    connect(CharNameEdit, &QLineEdit::textEdited, this, &TMDIChild::CharNameEditChange);
    connect(DifficultyComboBox, &QComboBox::activated, this, &TMDIChild::DifficultyComboBoxChange);
    connect(ClassComboBox, &QComboBox::activated, this, &TMDIChild::UpdateSkillComboBox);
    m_exits->setExitHandler(CharSelectLevelEdit, [this] { CharSelectLevelEditChange(); });
    m_exits->setExitHandler(SkillPointsEdit, [this] { SkillPointsEditExit(); });
    m_exits->setExitHandler(StatPointsEdit, [this] { StatPointsEditExit(); });
    for (QLineEdit* box : {StrengthEdit, EnergyEdit, DexterityEdit, VitalityEdit, LifeEdit, MaxLifeEdit, ManaEdit,
                           MaxManaEdit, StaminaEdit, MaxStaminaEdit})
        m_exits->setExitHandler(box, [this] { statsUpdated(); });
    m_exits->setExitHandler(ExperienceEdit, [this] { ExperienceEditExit(); });
    m_exits->setExitHandler(GoldPersonEdit, [this] { GoldPersonEditExit(); });
    m_exits->setExitHandler(GoldStashEdit, [this] { GoldStashEditExit(); });
    m_exits->setExitHandler(LevelEdit, [this] { LevelEditExit(); });

    connect(SkillComboBox, &QComboBox::activated, this, &TMDIChild::UpdateSkillEdit);
    m_exits->setExitHandler(SkillEdit, [this] { SkillEditExit(); });
    connect(MaxSkillsButton, &QPushButton::clicked, this, &TMDIChild::MaxSkillsButtonClick);
    connect(ItemEditButton, &QPushButton::clicked, this, &TMDIChild::ItemEditButtonClick);

    connect(ActComboBox, &QComboBox::activated, this, &TMDIChild::UpdateActCheckBoxes);
    connect(ActDifficultyComboBox, &QComboBox::activated, this, &TMDIChild::UpdateActCheckBoxes);
    connect(ActEnabledCheckBox, &QCheckBox::clicked, this, &TMDIChild::ActEnabledCheckBoxClick);
    for (QCheckBox* box : WayPointCheckBoxes)
        connect(box, &QCheckBox::clicked, this, &TMDIChild::WayPoint5CheckBoxClick);
    connect(SetWaypointsButton, &QPushButton::clicked, this, &TMDIChild::SetWaypointsButtonClick);
    connect(QuestSelectionComboBox, &QComboBox::activated, this, &TMDIChild::QuestSelectionComboBoxChange);
    for (QCheckBox* box : QuestStatusBoxes)
        connect(box, &QCheckBox::clicked, this, &TMDIChild::QuestStatusCheckBoxClicked);
    connect(CowButton, &QPushButton::clicked, this, &TMDIChild::CowButtonClick);
}

bool TMDIChild::FormCreate()
{
    hide();
    if (!m_fileToLoad.isEmpty()) {
        const std::string path = localPath(m_fileToLoad);
        // A save cut off while rewriting the file in place left its old bytes
        // aside; the user decides, and saving puts the chosen bytes in place.
        const auto copy = fileio::findRecoveryCopy(path, CharacterDocument::MaxFileSize);
        const bool recovered = copy && copy->newerAndDifferent
                               && askYesNo(parentWidget(), QStringLiteral("Recovery copy"),
                                           QStringLiteral("Saving this file was cut off, and a copy of it from "
                                                          "before that save was kept.\nOpen the copy instead? Save "
                                                          "afterwards to put it back in place."))
                               && m_document.LoadRecoveryCopy(path) == LoadResult::Loaded;
        if (!recovered && m_document.Load(path) != LoadResult::Loaded) {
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

    const int difficulty = std::min((doc.GetProgressFlags() & 0x0C) >> 2, 2);
    DifficultyComboBox->setCurrentIndex(difficulty);
    ActDifficultyComboBox->setCurrentIndex(difficulty);

    ClassComboBox->setCurrentIndex(doc.GetCharClass() <= 4 ? doc.GetCharClass() : -1);
    UpdateSkillComboBox();

    CharSelectLevelEdit->setText(QString::number(doc.GetSelectScreenLevel()));

    ActComboBox->setCurrentIndex(0);
    UpdateActCheckBoxes();

    StrengthEdit->setText(QString::number(doc.GetStrength()));
    EnergyEdit->setText(QString::number(doc.GetEnergy()));
    DexterityEdit->setText(QString::number(doc.GetDexterity()));
    VitalityEdit->setText(QString::number(doc.GetVitality()));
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

    ShowItemCount();
}

void TMDIChild::ShowItemCount()
{
    ItemCountCaption->setText(QStringLiteral("Number of items: ") + QString::number(m_document.GetItemCount()));
}

bool TMDIChild::SaveCharacterData(const QString& fileName)
{
    const QString path = fileName.isEmpty() ? this->fileName() : fileName;
    // A value still being typed, here or in the item editor, goes in first.
    m_exits->commitActiveControl();
    if (m_itemEditor)
        m_itemEditor->commitEdit();
    try {
        // The player's untouched original is kept beside the file, once.
        const SaveResult result = m_document.Save(localPath(path), SaveBackup::KeepOriginal);
        if (result.error == SaveError::None || result.error == SaveError::WriteFailed)
            CharNameEdit->setText(QString::fromLatin1(QByteArray::fromStdString(m_document.GetCharName())));
        if (result.ok()) {
            setWindowTitle(path);
            return true;
        }
        showMessage(this, QStringLiteral("Error saving the character"), QString::fromLatin1(result.text()));
    } catch (const std::exception&) {
        showMessage(this, QStringLiteral("Error saving the character"), QStringLiteral("An unknown error has occured"));
    }
    return false;
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    // The editor refers to the document's items: it goes first.
    if (m_itemEditor) {
        TItemEditForm* editor = m_itemEditor;
        editor->close();
        delete editor;
    }
    m_itemEditor = nullptr;
    // The document and its items go with the window (WA_DeleteOnClose).
    QMdiSubWindow::closeEvent(event);
}

void TMDIChild::ItemEditButtonClick()
{
    if (m_itemEditor) {
        if (QMdiArea* area = mdiArea())
            area->setActiveSubWindow(m_itemEditor);
        m_itemEditor->raise();
        return;
    }
    auto* editor = new TItemEditForm(this, IgnoreItemSizeCheckBox->isChecked());
    m_itemEditor = editor;
    if (QMdiArea* area = mdiArea()) {
        addAtNextCascadePosition(area, editor);
        editor->show();
        area->setActiveSubWindow(editor);
    } else {
        editor->show();
    }
}

TItemEditForm* TMDIChild::itemEditor() const
{
    return m_itemEditor;
}

void TMDIChild::ItemEditorClosed()
{
    m_itemEditor = nullptr;
}

void TMDIChild::CharNameEditChange(const QString& text)
{
    // Latin-1, as the game stores names; characters outside it become '?'.
    m_document.SetCharName(text.toLatin1().toStdString());
}

void TMDIChild::DifficultyComboBoxChange(int index)
{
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
    const std::uint16_t charClass = m_document.GetCharClass();
    if (charClass < names::ClassCount) {
        // Only the texts change: the selected slot and every level stay, so
        // SkillEdit still shows the level of the selected slot.
        for (int slot = 0; slot < names::SkillSlots; ++slot)
            SkillComboBox->setItemText(slot, QLatin1String(names::SkillNameTable[charClass][static_cast<std::size_t>(slot)]));
    }
}

void TMDIChild::CharSelectLevelEditChange()
{
    const auto value = wholeNumberIn(CharSelectLevelEdit);
    if (!value)
        return;
    m_document.SetSelectScreenLevel(static_cast<std::uint16_t>(*value));
    CharSelectLevelEdit->setText(QString::number(m_document.GetSelectScreenLevel()));
}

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
    for (const Stat& stat : stats) {
        const auto value = wholeNumberIn(stat.box);
        if (!value)
            return;
        stat.store(*value);
        stat.box->setText(QString::number(stat.stored()));
    }
}

void TMDIChild::pointsExit(QLineEdit* box, void (CharacterDocument::*set)(std::int32_t),
                           std::int32_t (CharacterDocument::*get)() const, void (CharacterDocument::*setHas)(bool))
{
    const auto value = wholeNumberIn(box);
    if (!value)
        return;
    (m_document.*set)(*value);
    box->setText(QString::number((m_document.*get)()));
    (m_document.*setHas)(*value > 0);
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

void TMDIChild::ExperienceEditExit()
{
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
}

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
    m_document.SetHasExperience(m_document.GetExperience() != 0);
}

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
    box->setText(QString::number((m_document.*get)()));
    (m_document.*setHas)((m_document.*get)() != 0);
}

void TMDIChild::GoldPersonEditExit()
{
    goldExit(GoldPersonEdit, &CharacterDocument::SetGoldPerson, &CharacterDocument::GetGoldPerson,
             &CharacterDocument::SetHasGoldPerson);
}

void TMDIChild::GoldStashEditExit()
{
    goldExit(GoldStashEdit, &CharacterDocument::SetGoldStash, &CharacterDocument::GetGoldStash,
             &CharacterDocument::SetHasGoldStash);
}

} // namespace quillet::ui

namespace quillet::ui {

void TMDIChild::UpdateSkillEdit()
{
    const int slot = SkillComboBox->currentIndex();
    if (slot >= 0)
        SkillEdit->setText(QString::number(m_document.GetSkillLevel(slot)));
}

void TMDIChild::SkillEditExit()
{
    const int slot = SkillComboBox->currentIndex();
    if (slot < 0)
        return;
    const auto value = wholeNumberIn(SkillEdit);
    if (!value)
        return;
    m_document.SetSkillLevel(slot, static_cast<std::uint8_t>(*value));
    SkillEdit->setText(QString::number(m_document.GetSkillLevel(slot)));
}

void TMDIChild::MaxSkillsButtonClick()
{
    for (int slot = 0; slot < names::SkillSlots; ++slot)
        m_document.SetSkillLevel(slot, 20);
    UpdateSkillEdit();
}

int TMDIChild::shownDifficulty() const
{
    return ActDifficultyComboBox->currentIndex();
}

int TMDIChild::shownAct() const
{
    return ActComboBox->currentIndex() + 1;
}

namespace {

// Clears a guard flag however the block it guards is left.
class Guard {
public:
    explicit Guard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Guard() { m_flag = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    bool& m_flag;
};

Difficulty asDifficulty(int index)
{
    return static_cast<Difficulty>(index);
}

// Bit of WaypointBits for box n (1..9) of an act; act IV's boxes 4 and 5 land
// on bits 30 and 31, boxes 6 to 9 beyond the field.
int waypointBit(int act, int box)
{
    return 9 * (act - 1) + box - 1;
}

} // namespace

void TMDIChild::UpdateActCheckBoxes()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (d < 0 || a < 1)
        return;
    {
        Guard filling(FillingActBoxes);
        const bool open = m_document.GetActAccessByte(asDifficulty(d), a - 1) != 0 || a == 1;
        ActEnabledCheckBox->setChecked(open);
        const std::uint32_t bits = m_document.GetWaypointBits(asDifficulty(d));
        for (int n = 1; n <= 9; ++n) {
            QCheckBox* box = WayPointCheckBoxes[static_cast<std::size_t>(n - 1)];
            box->setEnabled(open);
            box->setVisible(a != 4 || n <= 3);
            const int bit = waypointBit(a, n);
            box->setChecked(bit < 32 && (bits >> bit) & 1u);
            if (const char* caption = names::WaypointNames[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(n - 1)])
                box->setText(QLatin1String(caption));
        }
        QuestSelectionComboBox->clear();
        for (int q = 0; q < names::questCount(a); ++q)
            QuestSelectionComboBox->addItem(QLatin1String(names::QuestNames[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(q)]));
        QuestSelectionComboBox->setCurrentIndex(0);
    }
    QuestSelectionComboBoxChange();
    SetWaypointsButton->setText(QStringLiteral("Set all waypoints for ") + ActDifficultyComboBox->currentText());
}

void TMDIChild::QuestSelectionComboBoxChange()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    const int q = QuestSelectionComboBox->currentIndex() + 1;
    if (d < 0 || a < 1 || q < 1)
        return;
    Guard filling(FillingQuestBoxes);
    const std::uint16_t word = m_document.GetQuestWord(asDifficulty(d), a - 1, q - 1);
    for (std::size_t i = 0; i < std::size(QuestStatusBits); ++i)
        QuestStatusBoxes[i]->setChecked((word >> QuestStatusBits[i].bit) & 1u);
}

void TMDIChild::writeQuestStatus(int difficulty, int act, int quest)
{
    std::uint16_t word = m_document.GetQuestWord(asDifficulty(difficulty), act - 1, quest - 1) & ~QuestStatusMask;
    for (std::size_t i = 0; i < std::size(QuestStatusBits); ++i)
        if (QuestStatusBoxes[i]->isChecked())
            word |= static_cast<std::uint16_t>(1u << QuestStatusBits[i].bit);
    m_document.SetQuestWord(asDifficulty(difficulty), act - 1, quest - 1, word);
}

void TMDIChild::QuestStatusCheckBoxClicked()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    const int q = QuestSelectionComboBox->currentIndex() + 1;
    if (FillingQuestBoxes || d < 0 || a < 1 || q < 1)
        return;
    writeQuestStatus(d, a, q);
}

void TMDIChild::WayPoint5CheckBoxClick()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (FillingActBoxes || d < 0 || a < 1)
        return;
    std::uint32_t bits = m_document.GetWaypointBits(asDifficulty(d));
    for (int n = 1; n <= 9; ++n) {
        const int bit = waypointBit(a, n);
        if (bit >= 32)
            break;
        if (WayPointCheckBoxes[static_cast<std::size_t>(n - 1)]->isChecked())
            bits |= 1u << bit;
        else
            bits &= ~(1u << bit);
    }
    m_document.SetWaypointBits(asDifficulty(d), bits);
}

void TMDIChild::ActEnabledCheckBoxClick()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (FillingActBoxes || d < 0 || a < 1)
        return;
    m_document.SetActOpen(asDifficulty(d), a - 1, ActEnabledCheckBox->isChecked());
    UpdateActCheckBoxes();
}

void TMDIChild::SetWaypointsButtonClick()
{
    const int d = shownDifficulty();
    if (d < 0 || shownAct() < 1)
        return;
    m_document.SetWaypointBits(asDifficulty(d), m_document.GetWaypointBits(asDifficulty(d)) | 0x3FFFFFFFu);
    for (int act : {1, 2, 3}) // acts II, III and IV
        m_document.SetActOpen(asDifficulty(d), act, true);
    UpdateActCheckBoxes();
}

void TMDIChild::CowButtonClick()
{
    const int d = shownDifficulty();
    if (d < 0 || shownAct() < 1)
        return;
    const Difficulty difficulty = asDifficulty(d);
    // The two act IV words get their completion flags; their other status
    // bits stay as the words hold them, not as the boxes of another quest show.
    constexpr int ActIV = 3, ActI = 0; // counted from 0, as the document does
    for (int quest : {1, 2}) // the second and third quests
        m_document.SetQuestWord(difficulty, ActIV, quest, m_document.GetQuestWord(difficulty, ActIV, quest) | 0x1001);
    const std::uint16_t cain = m_document.GetQuestWord(difficulty, ActI, 3);
    m_document.SetQuestWord(difficulty, ActI, 3, static_cast<std::uint16_t>((cain & ~QuestStatusMask) | 0x900E));
    // Show what was written: act I with its fourth quest.
    ActComboBox->setCurrentIndex(0);
    UpdateActCheckBoxes();
    QuestSelectionComboBox->setCurrentIndex(3);
    QuestSelectionComboBoxChange();
}

} // namespace quillet::ui
