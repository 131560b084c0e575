// The runner of the tests without widgets: a QCoreApplication (the program's
// folder, threads and event loops need one) and Qt's test paths, so no test
// reads or writes the user's own settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
