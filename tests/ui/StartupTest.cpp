/*
 * Runs the whole editor through runEditor and inspects it from a zero-delay timer, which fires
 * once the event loop has started and the main window exists. The timer records the window's
 * caption, whether its central widget is an MDI area, and whether it is visible, then closes it so
 * the run can end. The test then checks the exit code, the application name, and that SIGXFSZ is
 * ignored.
 */
#include <csignal>

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <gtest/gtest.h>

#include "SaveFileBuilder.h"
#include "main/Startup.h"
#include "main/TMainForm.h"

using quillet::ui::TMainForm;

TEST(Startup, ShowsTheEmptyMainWindowAndEndsWithCodeZeroWhenItCloses)
{
    // Its own socket, so a running editor of this user is not asked instead.
    quillet::testing::TempDir dir;
    qputenv("QUILLET_INSTANCE", QByteArray::fromStdString(dir.file("instance")));
    QString caption;
    bool hadMdiArea = false;
    bool wasVisible = false;
    // The lambda captures the locals by reference; they are read only after runEditor returns, so
    // they stay alive for as long as it can run.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TMainForm*>(w)) {
                caption = form->windowTitle();
                hadMdiArea = qobject_cast<QMdiArea*>(form->centralWidget()) != nullptr;
                wasVisible = form->isVisible();
                form->close();
            }
        }
    });
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);

    EXPECT_EQ(quillet::ui::runEditor(*app), 0);
    EXPECT_EQ(caption, QStringLiteral("Varkan II Editor"));
    EXPECT_TRUE(hadMdiArea);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Varkan II Character Editor"));
    // Passing null as the new action only reads the current disposition into current and changes
    // nothing.
    struct sigaction current {};
    ::sigaction(SIGXFSZ, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN) << "a save over a file-size limit must fail, not kill the editor";
}
