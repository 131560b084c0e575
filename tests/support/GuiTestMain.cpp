// The runner of the widget tests: one QApplication for all of them, and
// settings kept in a folder of this process, so parallel test processes never
// share them and the user's own configuration is never touched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // The programs the tests start speak the source's texts, which the tests
    // pin, whatever the machine's locale; a test of the English window or
    // messages asks for it (--language en).
    qputenv("LANGUAGE", "de");
    // Test discovery runs the binary at build time without the test
    // environment; without a display it must still start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
