#include <cstdlib>

#include <QApplication>

#include <gtest/gtest.h>

// Widgets need one QApplication for the whole run. Without a display the
// tests draw offscreen, so they run the same on a desktop and in CI.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
