#include <QApplication>

#include <gtest/gtest.h>

// Window tests need one QApplication for the whole program; it must exist
// before any widget and outlive every test. Run by hand, a test program still
// stays off the screen unless asked otherwise.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
