/*
 * Drives FileOpener against a real TMainForm, with FakeDialogs recording every question and
 * supplying the answers. Each test writes default save files into a TempDir and hands their paths
 * to FileOpener::open. Opening can carry on over later turns of the event loop, so each test then
 * calls openAllWaiting until the opener's waiting count reaches zero. The windows are read back
 * through captions in creation order and compared with the list that was handed in. One test also
 * connects a SingleInstance server's open requests to the opener, to check that the server still
 * answers while files are opening.
 */
#include <chrono>
#include <future>

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "SaveFileBuilder.h"
#include "character/TMDIChild.h"
#include "UiTestSupport.h"
#include "main/FileOpener.h"
#include "main/SingleInstance.h"
#include "main/TMainForm.h"

using namespace quillet::testing;
using quillet::ui::FileOpener;
using quillet::ui::SingleInstance;
using quillet::ui::TMainForm;

namespace {

// Writes count identical default saves named hero0.vks, hero1.vks and so on into dir, and returns
// their paths in that order; for count 3 the list ends with hero2.vks, and for count 0 it is
// empty.
QStringList saveFiles(const TempDir& dir, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const std::string file = dir.file("hero" + std::to_string(i) + ".vks");
        writeBytes(file, SaveFileBuilder{}.build());
        files << QString::fromStdString(file);
    }
    return files;
}

// The captions come in creation order, so they can be compared directly with the order in which
// the files were handed in. Each sub-window is cast to TMDIChild without a check, so this expects
// only character windows to be open.
QStringList captions(const TMainForm& form)
{
    QStringList titles;
    for (QMdiSubWindow* window : form.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles << static_cast<quillet::ui::TMDIChild*>(window)->caption();
    return titles;
}

// Turns the event loop in slices of up to 20 ms until nothing is waiting. After 60 s it gives up,
// so an opener that never finishes fails the expectations that follow instead of hanging the test.
void openAllWaiting(const FileOpener& opener)
{
    QElapsedTimer clock;
    clock.start();
    while (opener.waiting() > 0 && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(FileOpener, ALongListIsAskedAboutFirstAndOpensInOrder)
{
    TempDir dir;
    // One file more than AskAbove, so each case can take either the first AskAbove files or all
    // AskAbove + 1 of them.
    const QStringList files = saveFiles(dir, int(FileOpener::AskAbove) + 1);
    const struct {
        const char* name;
        qsizetype count;
        std::deque<bool> answers;
        bool asked;
        bool opens;
    } cases[] = {
        {"atTheLimit", FileOpener::AskAbove, {}, false, true},
        {"aboveItDeclined", FileOpener::AskAbove + 1, {false}, true, false},
        {"aboveItAccepted", FileOpener::AskAbove + 1, {true}, true, true},
    };
    // Each case gets its own dialogs, form and opener, so no question or window carries over
    // between cases. answers queues the reply to the single yes/no question and is empty where no
    // question should be asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDialogs dialogs;
        dialogs.yesNoAnswers = c.answers;
        TMainForm form;
        FileOpener opener(form);
        const QStringList list = files.first(c.count);
        // With exactly AskAbove files nothing is asked, so the limit is inclusive; a declined
        // question makes open return false and opens no window.
        EXPECT_EQ(opener.open(list), c.opens);
        openAllWaiting(opener);
        ASSERT_EQ(dialogs.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(dialogs.questions[0].caption, QStringLiteral("Varkan II Character Editor"));
            EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Open %1 files?").arg(c.count));
        }
        EXPECT_EQ(captions(form), c.opens ? list : QStringList());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

// The socket answers the next start while a long list is still opening.
TEST(FileOpener, TheEditorAnswersWhileALongListOpens)
{
    TempDir dir;
    const QStringList files = saveFiles(dir, int(FileOpener::AskAbove));
    const QString socket = QString::fromStdString(dir.file("instance"));
    TMainForm form;
    FileOpener opener(form);
    SingleInstance server(socket);
    ASSERT_TRUE(server.listen());
    QObject::connect(&server, &SingleInstance::openRequested, &opener, &FileOpener::open);
    server.setWindowLister([&form] { return captions(form); });

    // handOver runs on another thread because the server answers over the socket only while this
    // thread processes events; the loop keeps the event loop turning until the future is ready.
    auto handed = std::async(std::launch::async, [&] { return SingleInstance(socket).handOver(files); });
    while (handed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QApplication::processEvents();
    ASSERT_TRUE(handed.get());
    auto listed = std::async(std::launch::async, [&] { return SingleInstance(socket).request("list"); });
    while (listed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const std::optional<QStringList> open = listed.get();
    ASSERT_TRUE(open.has_value());
    // The list request is answered from the captions that setWindowLister returns. Fewer captions
    // than files means the answer came before every file was open, and a waiting count above zero
    // confirms that opening was still under way.
    EXPECT_LT(open->size(), files.size()) << "answered only once every file was open";
    EXPECT_GT(opener.waiting(), 0);

    openAllWaiting(opener);
    EXPECT_EQ(captions(form), files);
}

// A file already open is not read again behind the player's edits: named
// from outside it comes to the front; File > Open asks, switching by default.
TEST(FileOpener, AFileAlreadyOpenComesForwardOrIsAskedAbout)
{
    TempDir dir;
    const QStringList files = saveFiles(dir, 2);
    FakeDialogs dialogs;
    TMainForm form;
    showActive(form);
    FileOpener opener(form);
    ASSERT_TRUE(opener.open(files));
    openAllWaiting(opener);
    ASSERT_EQ(captions(form), files);
    // The window for hero0.vks, kept so the test can check that it is the one brought forward.
    auto* first = static_cast<quillet::ui::TMDIChild*>(form.mdiArea()->subWindowList(QMdiArea::CreationOrder)[0]);

    // From outside, by another spelling of the same file.
    ASSERT_TRUE(opener.open({QFileInfo(files[0]).dir().filePath(QStringLiteral("./hero0.vks"))}));
    openAllWaiting(opener);
    EXPECT_EQ(captions(form), files);
    // The path spelled with ./ adds no window: the opener treats it as the same file, makes its
    // window active and asks nothing.
    EXPECT_EQ(form.mdiArea()->activeSubWindow(), first);
    EXPECT_TRUE(dialogs.questions.empty());

    // File > Open: Switch to it, Cancel, then a second copy.
    const struct {
        const char* answer;
        QStringList windows;
    } cases[] = {
        {"Switch to it", files},
        {"Cancel", files},
        {"Open a second copy", files + QStringList{files[0] + " (2)"}},
    };
    // The second window is made active before each trigger, so that Switch to it visibly moves the
    // focus to the first window. The file to pick and the button to choose are queued on
    // FakeDialogs before File > Open runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        form.mdiArea()->setActiveSubWindow(form.mdiArea()->subWindowList(QMdiArea::CreationOrder)[1]);
        dialogs.answers.push_back(files[0]);
        dialogs.choices.push_back(QString::fromLatin1(c.answer));
        control<QAction>(&form, "FileOpenItem")->trigger();
        QApplication::processEvents();
        ASSERT_FALSE(dialogs.questions.empty());
        EXPECT_EQ(dialogs.questions.back().text, "hero0.vks is already open.");
        EXPECT_EQ(dialogs.offered.back(), (QStringList{"Switch to it", "Open a second copy", "Cancel"}));
        EXPECT_EQ(dialogs.defaults.back(), "Switch to it");
        // Switch and Cancel leave the window list unchanged; the third case adds a window for
        // hero0.vks captioned with its path and " (2)".
        EXPECT_EQ(captions(form), c.windows);
        if (QString::fromLatin1(c.answer) == QLatin1String("Switch to it")) {
            EXPECT_EQ(form.mdiArea()->activeSubWindow(), first);
        }
    }
}
