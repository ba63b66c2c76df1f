#include "SkillRowPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CharacterRules.h"
#include "GameNames.h"
#include "kit/Controls.h"
#include "kit/ExitEvents.h"
#include "kit/NumberText.h"

namespace quillet::ui {

SkillRowPanel::SkillRowPanel(CharacterSession* session, ExitEvents* exits, QWidget* parent)
    : QWidget(parent), SessionView(session)
{
    setObjectName(QStringLiteral("SkillRow"));
    QStringList slotNames;
    for (int i = 0; i < names::SkillSlots; ++i)
        slotNames << QString::number(i);
    SkillComboBox = makeList("SkillComboBox", slotNames);
    // Names filled in later never change the window's size.
    SkillComboBox->setMinimumContentsLength(20);
    SkillComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SkillEdit = makeEdit("SkillEdit", 2);
    SkillEdit->setFixedWidth(36);
    MaxSkillsButton = makeButton("MaxSkillsButton", QStringLiteral("Max Skills"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Current Skill Levels:"));
    label->setBuddy(SkillComboBox);
    layout->addWidget(label);
    layout->addWidget(SkillComboBox, 1);
    layout->addWidget(SkillEdit);
    layout->addWidget(MaxSkillsButton);

    connect(SkillComboBox, &QComboBox::activated, this, &SkillRowPanel::UpdateSkillEdit);
    exits->setExitHandler(SkillEdit, [this] { SkillEditExit(); });
    connect(MaxSkillsButton, &QPushButton::clicked, this, &SkillRowPanel::MaxSkillsButtonClick);
}

QList<QWidget*> SkillRowPanel::tabOrder() const
{
    return {SkillComboBox, SkillEdit, MaxSkillsButton};
}

void SkillRowPanel::fill()
{
    relabel();
    UpdateSkillEdit();
}

void SkillRowPanel::refresh(CharacterParts parts)
{
    if (parts & SkillsPart)
        fill();
}

void SkillRowPanel::relabel()
{
    // Only the texts change: the selected slot and every level stay, so
    // SkillEdit still shows the level of the selected slot. A class the
    // tables do not know leaves the names as they are.
    const std::uint16_t charClass = document().GetCharClass();
    for (int slot = 0; slot < names::SkillSlots; ++slot)
        if (const char* name = names::skillName(charClass, slot))
            SkillComboBox->setItemText(slot, QLatin1String(name));
}

void SkillRowPanel::UpdateSkillEdit()
{
    const int slot = SkillComboBox->currentIndex();
    if (slot >= 0)
        SkillEdit->setText(QString::number(document().GetSkillLevel(slot)));
}

void SkillRowPanel::SkillEditExit()
{
    const int slot = SkillComboBox->currentIndex();
    if (slot < 0)
        return;
    // Passing through the box is no edit; a refused text goes back to the level.
    const QString stored = QString::number(document().GetSkillLevel(slot));
    if (SkillEdit->text() == stored)
        return;
    const auto value = wholeNumberIn(SkillEdit);
    if (!value) {
        showStoredAgain(SkillEdit, stored);
        return;
    }
    // A level that changes no byte ("07") brings no refill: the box shows
    // the stored level again itself.
    if (!apply(QStringLiteral("Skill Level"),
               [&](CharacterDocument& d) { d.SetSkillLevel(slot, static_cast<std::uint8_t>(*value)); }))
        SkillEdit->setText(stored);
}

void SkillRowPanel::MaxSkillsButtonClick()
{
    apply(QStringLiteral("Max Skills"), [](CharacterDocument& d) { rules::maxSkills(d); });
}

} // namespace quillet::ui
