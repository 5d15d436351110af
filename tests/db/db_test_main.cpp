#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Node texts hold dates in the locale's short form; pin the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
