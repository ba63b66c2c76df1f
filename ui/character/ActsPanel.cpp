/*
 * Shows and edits the acts, waypoints and quest status of one character for the act and difficulty
 * chosen in two lists, reading the document through SessionView. UpdateActCheckBoxes and
 * QuestSelectionComboBoxChange refill the boxes from the document. Only user clicks and choices
 * run the handlers, so refilling never writes anything. Edits go through apply with a label. When
 * apply returns false, which the code treats as no byte changed, the handler refills the boxes so
 * they show the stored bits again. refresh reacts only to ActsPart and keeps the chosen quest
 * where it can.
 */
#include "ActsPanel.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CharacterRules.h"
#include "GameNames.h"
#include "kit/Controls.h"

namespace quillet::ui {

namespace {

// Pairs a quest status bit with the object name of the box that shows it.
struct QuestStatusBox {
    int bit;
    const char* name;
};

// The box of each quest status bit, in the order of QuestStatusBitTable,
// which gives its label.
constexpr QuestStatusBox QuestStatusBoxTable[] = {
    {0, "QuestCompleteCheckBox1"}, {1, "RewardCheckBox"},  {2, "QuestStartedCheckBox"},
    {3, "Stage4CheckBox"},         {4, "Stage1CheckBox"},  {5, "Stage2CheckBox"},
    {6, "Stage3CheckBox"},         {10, "Stage5CheckBox"}, {11, "Stage6CheckBox"},
    {12, "QuestCompleteCheckBox2"}, {15, "MultiplayerDoneCheckBox"},
};

// Checked at compile time: the box table must have as many entries as QuestStatusBitTable, with
// the same bits in the same order. Box i takes its label from entry i of that table but reads and
// writes the bit of entry i here.
constexpr bool boxesFollowTheBits()
{
    if (std::size(QuestStatusBoxTable) != QuestStatusBitTable.size())
        return false;
    for (std::size_t i = 0; i < QuestStatusBitTable.size(); ++i)
        if (QuestStatusBoxTable[i].bit != QuestStatusBitTable[i].bit)
            return false;
    return true;
}
static_assert(boxesFollowTheBits());

// The list index is used directly as the Difficulty value, so the order of DifficultyNames must be
// the enum's order.
Difficulty asDifficulty(int index)
{
    return static_cast<Difficulty>(index);
}

// Indexes DifficultyNames directly; every caller passes a difficulty already checked to be
// non-negative.
QString setWaypointsCaption(int difficulty)
{
    return QStringLiteral("Set all waypoints for ")
           + QLatin1String(names::DifficultyNames[static_cast<std::size_t>(difficulty)]);
}

} // namespace

// Controls are built before connectHandlers wires them, and the session goes to SessionView.
ActsPanel::ActsPanel(CharacterSession* session, QWidget* parent)
    : QGroupBox(QStringLiteral("Acts and Waypoints"), parent), SessionView(session)
{
    setObjectName(QStringLiteral("ActsGroupBox"));
    buildControls();
    connectHandlers();
}

void ActsPanel::buildControls()
{
    ActComboBox = makeList("ActComboBox", listOf(names::ActNames));
    ActComboBox->setMinimumContentsLength(3);
    ActDifficultyComboBox = makeList("ActDifficultyComboBox", listOf(names::DifficultyNames));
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
    // Captioned for act I, as every character opens at it.
    for (int n = 1; n <= names::WaypointBoxes; ++n) {
        const QString name = QStringLiteral("WayPoint%1CheckBox").arg(n);
        QCheckBox* box = makeCheckBox(name.toLatin1().constData(),
                                      QLatin1String(names::WaypointNames[0][static_cast<std::size_t>(n - 1)]));
        WayPointCheckBoxes[static_cast<std::size_t>(n - 1)] = box;
        // Five rows per column: box n goes to row (n-1)%5 and column (n-1)/5. So box 6 starts
        // column 1 at row 0, box 9 lands at row 3, and row 4 of column 1 is left for the button.
        waypoints->addWidget(box, (n - 1) % 5, (n - 1) / 5);
    }
    SetWaypointsButton = makeButton("SetWaypointsButton", setWaypointsCaption(0));
    waypoints->addWidget(SetWaypointsButton, 4, 1, Qt::AlignLeft);
    waypoints->setColumnStretch(0, 1);
    waypoints->setColumnStretch(1, 1);

    QuestStatusGroupBox = new QGroupBox(QStringLiteral("Quest Status"));
    QuestStatusGroupBox->setObjectName(QStringLiteral("QuestStatusGroupBox"));
    QStringList quests;
    for (int q = 1; q <= names::MaxQuests; ++q)
        quests << QStringLiteral("Quest %1").arg(q);
    QuestSelectionComboBox = makeList("QuestSelectionComboBox", quests);
    // Names filled in later never change the window's size.
    QuestSelectionComboBox->setMinimumContentsLength(25);
    QuestSelectionComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* questLine = new QHBoxLayout;
    questLine->addWidget(makeLabel(QStringLiteral("Quest:"), QuestSelectionComboBox));
    questLine->addWidget(QuestSelectionComboBox);
    questLine->addStretch();

    // In bit order down the left column, then down the right one, with the
    // button last: the focus moves down the columns as the eye does.
    auto* status = new QGridLayout;
    status->setVerticalSpacing(2);
    constexpr int LeftColumnBoxes = 6;
    for (std::size_t i = 0; i < std::size(QuestStatusBoxTable); ++i) {
        QuestStatusBoxes[i] = makeCheckBox(QuestStatusBoxTable[i].name, QLatin1String(QuestStatusBitTable[i].label));
        const int at = static_cast<int>(i);
        // Six boxes per column: entry i goes to row i%6 and column i/6. The eleven entries fill
        // column 0 with rows 0 to 5 and column 1 with rows 0 to 4, leaving row 5 of column 1 for
        // CowButton.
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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(selectors);
    layout->addLayout(waypoints);
    layout->addWidget(QuestStatusGroupBox, 1);

    // Room for the longest caption the button takes later.
    const QFontMetrics metrics(SetWaypointsButton->font());
    int widest = 0;
    for (int d = 0; d < names::DifficultyCount; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(setWaypointsCaption(d)));
    // The minimum width is the hinted width for the current caption plus the widest difficulty
    // caption minus the current caption's width. With a hint of 200, a current caption of 150 and
    // a widest caption of 170, the button keeps at least 220.
    SetWaypointsButton->setMinimumWidth(SetWaypointsButton->sizeHint().width() + widest
                                        - metrics.horizontalAdvance(SetWaypointsButton->text()));
}

void ActsPanel::connectHandlers()
{
    // Choosing an act or a difficulty rebuilds the whole panel for the new pair.
    connect(ActComboBox, &QComboBox::activated, this, &ActsPanel::UpdateActCheckBoxes);
    connect(ActDifficultyComboBox, &QComboBox::activated, this, &ActsPanel::UpdateActCheckBoxes);
    connect(ActEnabledCheckBox, &QCheckBox::clicked, this, &ActsPanel::ActEnabledCheckBoxClick);
    // Every waypoint box shares one handler, which writes all the boxes at once.
    for (QCheckBox* box : WayPointCheckBoxes)
        connect(box, &QCheckBox::clicked, this, &ActsPanel::WayPoint5CheckBoxClick);
    connect(SetWaypointsButton, &QPushButton::clicked, this, &ActsPanel::SetWaypointsButtonClick);
    connect(QuestSelectionComboBox, &QComboBox::activated, this, &ActsPanel::QuestSelectionComboBoxChange);
    for (QCheckBox* box : QuestStatusBoxes)
        connect(box, &QCheckBox::clicked, this, &ActsPanel::QuestStatusCheckBoxClicked);
    connect(CowButton, &QPushButton::clicked, this, &ActsPanel::CowButtonClick);
}

// Focus order follows the layout: selectors, waypoint boxes and their button, quest list, status
// boxes, then CowButton.
QList<QWidget*> ActsPanel::tabOrder() const
{
    QList<QWidget*> order = {ActComboBox, ActDifficultyComboBox, ActEnabledCheckBox};
    for (QCheckBox* box : WayPointCheckBoxes)
        order << box;
    order << SetWaypointsButton << QuestSelectionComboBox;
    for (QCheckBox* box : QuestStatusBoxes)
        order << box;
    order << CowButton;
    return order;
}

void ActsPanel::fill()
{
    // The panel starts on the difficulty rules::shownDifficulty derives from the progress flags,
    // and on act I.
    ActDifficultyComboBox->setCurrentIndex(rules::shownDifficulty(document().GetProgressFlags()));
    ActComboBox->setCurrentIndex(0);
    UpdateActCheckBoxes();
}

void ActsPanel::refresh(CharacterParts parts)
{
    if (!(parts & ActsPart))
        return;
    // UpdateActCheckBoxes resets the quest list to its first entry. So the chosen quest is saved
    // first and restored if the rebuilt list still has that entry.
    const int quest = QuestSelectionComboBox->currentIndex();
    UpdateActCheckBoxes();
    if (quest >= 0 && quest < QuestSelectionComboBox->count()) {
        QuestSelectionComboBox->setCurrentIndex(quest);
        QuestSelectionComboBoxChange();
    }
}

int ActsPanel::shownDifficulty() const
{
    return ActDifficultyComboBox->currentIndex();
}

int ActsPanel::shownAct() const
{
    // The list index plus one, so no selection gives 0 and fails the a < 1 guards.
    return ActComboBox->currentIndex() + 1;
}

void ActsPanel::UpdateActCheckBoxes()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (d < 0 || a < 1)
        return;
    // The handlers listen to clicks and choices alone, so filling the boxes
    // runs none of them.
    const CharacterDocument& doc = document();
    const bool open = doc.GetActAccessByte(asDifficulty(d), a - 1) != 0 || a == 1;
    ActEnabledCheckBox->setChecked(open);
    for (int n = 1; n <= names::WaypointBoxes; ++n) {
        QCheckBox* box = WayPointCheckBoxes[static_cast<std::size_t>(n - 1)];
        box->setEnabled(open);
        // Act 4 shows only its first three waypoint boxes. A null caption leaves the box's
        // previous text in place.
        box->setVisible(a != 4 || n <= 3);
        box->setChecked(doc.GetWaypoint(asDifficulty(d), a - 1, n - 1));
        if (const char* caption = names::WaypointNames[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(n - 1)])
            box->setText(QLatin1String(caption));
    }
    // The quest list is rebuilt with questCount(a) entries for the act, and the first quest's
    // status is shown at once.
    QuestSelectionComboBox->clear();
    for (int q = 0; q < names::questCount(a); ++q)
        QuestSelectionComboBox->addItem(
            QLatin1String(names::QuestNames[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(q)]));
    QuestSelectionComboBox->setCurrentIndex(0);
    QuestSelectionComboBoxChange();
    SetWaypointsButton->setText(setWaypointsCaption(d));
}

void ActsPanel::QuestSelectionComboBoxChange()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    const int q = QuestSelectionComboBox->currentIndex() + 1;
    if (d < 0 || a < 1 || q < 1)
        return;
    // Box i shows bit QuestStatusBoxTable[i].bit of the stored word. With word 0x1001, which has
    // bits 0 and 12 set, the first and tenth boxes are ticked.
    const std::uint16_t word = document().GetQuestWord(asDifficulty(d), a - 1, q - 1);
    for (std::size_t i = 0; i < std::size(QuestStatusBoxTable); ++i)
        QuestStatusBoxes[i]->setChecked((word >> QuestStatusBoxTable[i].bit) & 1u);
}

void ActsPanel::QuestStatusCheckBoxClicked()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    const int q = QuestSelectionComboBox->currentIndex() + 1;
    if (d < 0 || a < 1 || q < 1)
        return;
    // status holds only the eleven boxed bits, since bits 7 to 9, 13 and 14 have no box. The word
    // written is what rules::withQuestStatus makes of the stored word and status.
    std::uint16_t status = 0;
    for (std::size_t i = 0; i < std::size(QuestStatusBoxTable); ++i)
        if (QuestStatusBoxes[i]->isChecked())
            status = static_cast<std::uint16_t>(status | 1u << QuestStatusBoxTable[i].bit);
    // A click that changes no byte brings no refill: the boxes show the
    // stored bits again.
    if (!apply(QStringLiteral("Quest"), [&](CharacterDocument& doc) {
            const Difficulty difficulty = asDifficulty(d);
            doc.SetQuestWord(difficulty, a - 1, q - 1,
                             rules::withQuestStatus(doc.GetQuestWord(difficulty, a - 1, q - 1), status));
        }))
        QuestSelectionComboBoxChange();
}

void ActsPanel::WayPoint5CheckBoxClick()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (d < 0 || a < 1)
        return;
    // Writes every waypoint box of the shown act and difficulty in one apply. This includes the
    // hidden act 4 boxes, which still hold the states filled from the document.
    if (!apply(QStringLiteral("Waypoint"), [&](CharacterDocument& doc) {
            for (int n = 1; n <= names::WaypointBoxes; ++n)
                doc.SetWaypoint(asDifficulty(d), a - 1, n - 1,
                                WayPointCheckBoxes[static_cast<std::size_t>(n - 1)]->isChecked());
        }))
        refresh(ActsPart);
}

void ActsPanel::ActEnabledCheckBoxClick()
{
    const int d = shownDifficulty();
    const int a = shownAct();
    if (d < 0 || a < 1)
        return;
    const bool open = ActEnabledCheckBox->isChecked();
    // Act I shows open whatever its byte says, so unticking it may change no
    // byte: then the box ticks itself again here.
    if (!apply(QStringLiteral("Act Enabled"),
               [&](CharacterDocument& doc) { doc.SetActOpen(asDifficulty(d), a - 1, open); }))
        refresh(ActsPart);
}

void ActsPanel::SetWaypointsButtonClick()
{
    // An act must be chosen, although only the difficulty reaches rules::setAllWaypoints.
    const int d = shownDifficulty();
    if (d < 0 || shownAct() < 1)
        return;
    apply(QStringLiteral("Set All Waypoints"),
          [&](CharacterDocument& doc) { rules::setAllWaypoints(doc, asDifficulty(d)); });
}

void ActsPanel::CowButtonClick()
{
    // An act must be chosen, although only the difficulty reaches rules::applyCowLevel. The view
    // switches below whatever apply returns.
    const int d = shownDifficulty();
    if (d < 0 || shownAct() < 1)
        return;
    apply(QStringLiteral("Cow Level"),
          [&](CharacterDocument& doc) { rules::applyCowLevel(doc, asDifficulty(d)); });
    // Show what was written: act I with its fourth quest.
    ActComboBox->setCurrentIndex(0);
    UpdateActCheckBoxes();
    QuestSelectionComboBox->setCurrentIndex(3);
    QuestSelectionComboBoxChange();
}

} // namespace quillet::ui
