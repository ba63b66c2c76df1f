// Review Changes and Compare With list, in words, how the open character
// differs from the file as last read or saved, or from another save file.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "SaveFileBuilder.h"
#include "UiTestSupport.h"
#include "WindowTest.h"
#include "character/ChangeListDialog.h"
#include "character/TMDIChild.h"
#include "main/TMainForm.h"

using namespace quillet;
using namespace quillet::testing;
using quillet::ui::ChangeListDialog;
using quillet::ui::TMainForm;
using quillet::ui::TMDIChild;

namespace {

class ReviewChangesTest : public WindowTest {
protected:
    TMDIChild* open()
    {
        CharacterDocument doc = CharacterCodec::decode(SaveFileBuilder{}.build());
        doc.SetStrength(10);
        return openSave(doc);
    }
    // The lines of the list that the last command opened; the window closes.
    QStringList shown()
    {
        QApplication::processEvents();
        const QList<ChangeListDialog*> lists = form.findChildren<ChangeListDialog*>();
        if (lists.isEmpty())
            return {};
        ChangeListDialog* list = lists.constLast();
        const QStringList lines = list->lines();
        delete list;
        // Focus comes back to the main window, as the window manager gives it back.
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        return lines;
    }
};

TEST_F(ReviewChangesTest, ListsWhatSaveWouldChangeAndNothingOnceSaved)
{
    TMDIChild* window = open();
    ASSERT_NE(window, nullptr);
    form.FileReviewItemClick();
    EXPECT_EQ(shown(), QStringList({"No changes"}));

    // A value still being typed counts, as it would for Save.
    typeInto(control<QLineEdit>(window, "StrengthEdit"), QStringLiteral("85"));
    form.FileReviewItemClick();
    EXPECT_EQ(shown(), QStringList({"Character", QStringLiteral("  Strength: 10 → 85")}));

    form.FileSaveItemClick();
    form.FileReviewItemClick();
    EXPECT_EQ(shown(), QStringList({"No changes"}));
}

TEST_F(ReviewChangesTest, ComparesWithAnotherSaveFile)
{
    TMDIChild* window = open();
    ASSERT_NE(window, nullptr);
    typeAndLeave(control<QLineEdit>(window, "StrengthEdit"), QStringLiteral("85"),
                 control<QLineEdit>(window, "CharNameEdit"));
    dialogs.answers = {QString::fromStdString(path)};
    form.FileCompareItemClick();
    EXPECT_EQ(dialogs.requests.back().title, "Select a save file to compare with");
    // The dialog lists the backups a save keeps beside the file, to compare with.
    EXPECT_EQ(ui::qtFilter(dialogs.requests.back().filter), "Save files and backups (*.vks *.bak);;All files (*.*)");
    EXPECT_EQ(shown(), QStringList({"Character", QStringLiteral("  Strength: 10 → 85")}));

    dialogs.answers = {QString::fromStdString(dir.file("missing.vks"))};
    form.FileCompareItemClick();
    EXPECT_TRUE(shown().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Failed to open file\nmissing.vks: No such file or directory.");
}

} // namespace
