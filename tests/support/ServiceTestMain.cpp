// The runner of the service layer's tests: a QCoreApplication, Qt's test paths
// and an English locale for the value texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

int main(int argc, char** argv) {
    // The programs the tests start speak the source's texts, which the tests
    // pin, whatever the machine's locale; a test of the English window or
    // messages asks for it (--language en).
    qputenv("LANGUAGE", "de");
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Value texts follow the regional settings; the tables below are written
    // with a decimal point, and the comma has a test of its own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
