#include <cstdlib>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widgets need one QApplication for the whole run. Without a display the
// tests draw offscreen, so they run the same on a desktop and in CI.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // What the program keeps in the user's folders (snapshots of unsaved
    // edits, the vault) goes to folders of the run's own, never the user's.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
