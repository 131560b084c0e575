// The texts of the port's errors: the port library's on Windows, the system's
// own words elsewhere.
#include <gtest/gtest.h>

#include <QString>

#include "link/PortErrors.h"

namespace {

TEST(PortErrors, NameTheFailedCallWithTheSystemsWordsOrItsWindowsCode) {
    using TMake = EComPortError (*)(int, const QString&);
    struct Case {
        TMake make;
        const char* call;
    };
    const Case cases[] = {
        {&EComPortError::open, "Unable to open com port"},
        {&EComPortError::write, "WriteFile function failed"},
        {&EComPortError::read, "ReadFile function failed"},
        {&EComPortError::wait, "WaitForEvent method failed"},
        {&EComPortError::count, "ClearCommError function failed"},
        {&EComPortError::purge, "PurgeComm function failed"},
        {&EComPortError::enumPorts, "EnumPorts function failed"},
    };
    for (const Case& c : cases) {
        const QString call = QString::fromLatin1(c.call);
        const EComPortError error = c.make(10, QStringLiteral("Permission denied"));
        EXPECT_EQ(error.code(), 10);
#ifdef _WIN32
        EXPECT_EQ(QString::fromStdString(error.what()), call + QStringLiteral(" (win error code: 10)"));
#else
        EXPECT_EQ(QString::fromStdString(error.what()), call + QStringLiteral(": Permission denied"));
        // No number that means nothing off Windows, also without the system's text.
        EXPECT_EQ(QString::fromStdString(c.make(10, {}).what()), call);
#endif
    }
}

TEST(PortErrors, AVanishedDeviceIsToldInPlainWordsAndTheCallStaysTheDetail) {
    const EComPortError error = EComPortError::wait(6, QStringLiteral("Input/output error"));
    const EComPortError gone = EComPortError::gone(error, QStringLiteral("ttyUSB0"));
#ifdef _WIN32
    EXPECT_EQ(QString::fromStdString(gone.what()),
              QString::fromStdString(error.what()) +
                  QStringLiteral(": the interface at ttyUSB0 is no longer there (unplugged?)"));
#else
    // A port name without a folder is the device node of that name.
    EXPECT_EQ(
        QString::fromStdString(gone.what()),
        QStringLiteral("the adapter at /dev/ttyUSB0 is gone: plug it in again, then run the command again"));
    EXPECT_EQ(
        QString::fromStdString(EComPortError::gone(error, QStringLiteral("/dev/serial/by-id/usb-x")).what()),
        QStringLiteral(
            "the adapter at /dev/serial/by-id/usb-x is gone: plug it in again, then run the command again"));
#endif
    EXPECT_EQ(gone.detail(), QString::fromStdString(error.what()));
    EXPECT_EQ(gone.code(), 6);
}

}  // namespace
