// The runner of the tests without widgets: a QCoreApplication (the program's
// folder, threads and event loops need one) and Qt's test paths, so no test
// reads or writes the user's own settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    // The programs the tests start speak the source's texts, which the tests
    // pin, whatever the machine's locale; a test of the English window or
    // messages asks for it (--language en).
    qputenv("LANGUAGE", "de");
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
