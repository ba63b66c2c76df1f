// Check Character through the real windows: the list of what the game would
// not accept, its Mend buttons (each an edit of the character, undone like
// any other), and the count of problems after a save.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "CharacterDocument.h"
#include "CharacterRules.h"
#include "ItemFixtures.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "character/CharacterSession.h"
#include "character/CheckCharacterDialog.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::CheckCharacterDialog;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

class CheckCharacterTest : public ::testing::Test {
protected:
    void SetUp() override { showActive(form); }

    // Level 10 with its select-screen level, two items in the stash;
    // broken lets experience, gold and the item count go wrong.
    TMDIChild* open(const std::string& name, bool broken)
    {
        CharacterDocument doc;
        doc.SetLevel(10);
        doc.SetSelectScreenLevel(10);
        doc.SetHasExperience(true);
        doc.SetExperience(broken ? 5 : rules::ExperienceForLevel(10, 0));
        doc.SetHasGoldPerson(true);
        doc.SetGoldPerson(broken ? static_cast<std::int32_t>(rules::GoldLimit(10)) + 1 : 100);
        doc.appendItem(item(HandAxe, ItemContainer::Stash, 0, 0));
        doc.appendItem(item(Emerald, ItemContainer::Stash, 0, 2));
        doc.SetItemCount(broken ? 3 : 2);
        path = dir.file(name);
        writeBytes(path, doc.ToBytes());
        TMDIChild* window = form.CreateMDIChild(QString::fromStdString(path));
        EXPECT_NE(window, nullptr);
        return window;
    }
    CheckCharacterDialog* check(TMDIChild* window)
    {
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "FileCheckItem")->trigger();
        const QList<CheckCharacterDialog*> dialogs = form.findChildren<CheckCharacterDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.constLast();
    }
    // The buttons of the list as it stands; those of an earlier fill are
    // deleted once the event loop gets to them.
    static QList<QPushButton*> mendButtons(CheckCharacterDialog* dialog)
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog->findChildren<QPushButton*>(QStringLiteral("MendButton"));
    }

    FakeDialogs dialogs;
    TempDir dir;
    std::string path;
    TMainForm form;
};

} // namespace

TEST_F(CheckCharacterTest, ListsProblemsWithTheirMendsAndNoneForAGoodCharacter)
{
    QAction* item = control<QAction>(&form, "FileCheckItem");
    EXPECT_EQ(item->text(), "C&heck Character...");
    EXPECT_EQ(item->statusTip(), "Look for values the game will not accept");
    EXPECT_FALSE(item->isEnabled());

    TMDIChild* good = open("good.vks", false);
    EXPECT_TRUE(item->isEnabled());
    CheckCharacterDialog* list = check(good);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});
    EXPECT_TRUE(mendButtons(list).isEmpty());

    TMDIChild* broken = open("broken.vks", true);
    list = check(broken);
    ASSERT_NE(list, nullptr);
    const QStringList lines = list->lines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("Problem: ")) << line.toStdString();
    const std::uint32_t lowest = rules::ExperienceForLevel(10, 0);
    EXPECT_TRUE(lines[0].contains("Experience 5 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[Set experience to %1]").arg(lowest)));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[Set gold on person to %1]").arg(rules::GoldLimit(10))));
    EXPECT_TRUE(lines[2].endsWith("[Set the item count to 2]"));
    EXPECT_EQ(mendButtons(list).size(), 3);
}

TEST_F(CheckCharacterTest, AMendIsAnEditTheWindowShowsAndUndoTakesBack)
{
    TMDIChild* window = open("mend.vks", true);
    CheckCharacterDialog* list = check(window);
    ASSERT_NE(list, nullptr);
    const QStringList before = list->lines();
    const std::uint32_t lowest = rules::ExperienceForLevel(10, 0);

    mendButtons(list).constFirst()->click();
    EXPECT_EQ(window->document().GetExperience(), lowest);
    EXPECT_EQ(control<QLineEdit>(window, "ExperienceEdit")->text(), QString::number(lowest));
    EXPECT_EQ(list->lines(), before.mid(1)) << "checked again: the experience is in range";
    EXPECT_EQ(window->session()->history()->count(), 1);
    EXPECT_EQ(control<QAction>(&form, "EditUndoItem")->text(), QStringLiteral("&Undo Set experience to %1").arg(lowest));

    // The rest, one click each; nothing is left.
    for (int left = 2; left > 0; --left) {
        ASSERT_EQ(mendButtons(list).size(), left);
        mendButtons(list).constFirst()->click();
    }
    EXPECT_TRUE(mendButtons(list).isEmpty());
    EXPECT_EQ(list->lines(), QStringList{"No problems found"});
    EXPECT_EQ(control<QLabel>(window, "ItemCountCaption")->text(), "Number of items: 2");
    EXPECT_EQ(window->session()->history()->count(), 3);

    form.mdiArea()->setActiveSubWindow(window);
    control<QAction>(&form, "EditUndoItem")->trigger();
    EXPECT_EQ(list->lines(), before.mid(2)) << "undo brings the item count back, and its finding";

    window->close(); // the fake answers Discard
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<CheckCharacterDialog*>().isEmpty()) << "the list goes with its character";
}

TEST_F(CheckCharacterTest, SavingSaysHowManyProblemsTheFileHas)
{
    const struct {
        bool broken;
        const char* tail;
    } cases[] = {{false, ""}, {true, "; 3 problems: see Check Character"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        TMDIChild* window = open(c.broken ? "bad.vks" : "fine.vks", c.broken);
        form.mdiArea()->setActiveSubWindow(window);
        control<QAction>(&form, "FileSaveItem")->trigger();
        EXPECT_EQ(form.statusBar()->currentMessage(), "Saved " + QString::fromStdString(path) + c.tail);
    }
    // One problem left: the word is singular.
    TMDIChild* window = open("one.vks", true);
    window->session()->edit(QStringLiteral("Mend"), ui::CharacterSession::Everything, [](CharacterDocument& d) {
        d.SetExperience(rules::ExperienceForLevel(10, 0));
        d.SetGoldPerson(1);
    });
    control<QAction>(&form, "FileSaveItem")->trigger();
    EXPECT_EQ(form.statusBar()->currentMessage(), "Saved " + QString::fromStdString(path) + "; 1 problem: see Check Character");
}
