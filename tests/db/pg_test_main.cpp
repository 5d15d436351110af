#include "pg_test_support.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    // A missing server is a failure, not a reason to skip: the server tests
    // are part of the test run.
    if (!InsideThrowAwayServer()) {
        std::fprintf(stderr, "The server tests need the throw-away PostgreSQL cluster of "
                             "`pg_virtualenv -t` (tests/db/with_server.sh makes one).\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
