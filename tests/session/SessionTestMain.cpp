#include <QCoreApplication>

#include <gtest/gtest.h>

// A core application and no GUI one: the session lives without a display.
// Its timers need the event loop the application gives.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
