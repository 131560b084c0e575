// Ports as Linux names them: socket:// addresses taken apart, the first
// adapter a first start takes, what a failed open means in the user's words,
// and the program that holds a port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "link/PortDiscovery.h"
#include "link/PortFaults.h"
#include "link/PortTexts.h"
#include "link/TcpPortDevice.h"
#include "support/QtPrinters.h"

namespace {

TEST(SocketAddress, IsTakenApartOrRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        int port;
        const char* why;
    };
    const Case cases[] = {
        {"socket://192.168.0.10:35000", "192.168.0.10", 35000, ""},
        {"socket://obd.local:35000", "obd.local", 35000, ""},
        {"SOCKET://127.0.0.1:1", "127.0.0.1", 1, ""},
        {"socket://[::1]:35000", "::1", 35000, ""},
        {"socket://[fe80::1]:65535", "fe80::1", 65535, ""},
        {"socket://192.168.0.10", nullptr, 0, "no port after the host"},
        {"socket://192.168.0.10:", nullptr, 0, "the port is not a number from 1 to 65535"},
        {"socket://:35000", nullptr, 0, "no host before the port"},
        {"socket://", nullptr, 0, "no host before the port"},
        {"socket://host:0", nullptr, 0, "the port is not a number from 1 to 65535"},
        {"socket://host:65536", nullptr, 0, "the port is not a number from 1 to 65535"},
        {"socket://host:-1", nullptr, 0, "the port is not a number from 1 to 65535"},
        {"socket://host:35000x", nullptr, 0, "the port is not a number from 1 to 65535"},
        {"socket://host:35000/obd", nullptr, 0, "something after the port"},
        {"socket://ho st:35000", nullptr, 0, "the host is not a name or an address"},
        {"socket://[nothex]:35000", nullptr, 0, "the host is not a name or an address"},
        {"socket://[1.2.3.4]:35000", nullptr, 0, "the host in brackets is not an IPv6 address"},
        {"tcp://host:35000", nullptr, 0, "it does not begin with socket://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto address = ParseSocketAddress(QString::fromLatin1(c.text), why);
        if (c.host == nullptr) {
            EXPECT_FALSE(address.has_value());
            EXPECT_EQ(why, QLatin1String(c.why));
            continue;
        }
        ASSERT_TRUE(address.has_value()) << why.toStdString();
        EXPECT_EQ(address->Host, QLatin1String(c.host));
        EXPECT_EQ(address->Port, c.port);
    }
    EXPECT_TRUE(IsSocketAddress(QStringLiteral("socket://x:1")));
    EXPECT_FALSE(IsSocketAddress(QStringLiteral("/dev/ttyUSB0")));
}

#ifndef _WIN32

TEST(PortDevicePath, ANameWithoutAFolderIsTheDeviceNodeOfThatName) {
    const std::pair<const char*, const char*> cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/ttyACM1", "/dev/ttyACM1"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"socket://10.0.0.1:35000", "socket://10.0.0.1:35000"},
        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(PortDevicePath(QLatin1String(name)), QLatin1String(path)) << name;
}

TEST(PortTexts, NameWhatHappenedAndWhatToDo) {
    const std::pair<QString, const char*> cases[] = {
        {PortGoneText(QStringLiteral("/dev/ttyUSB0")),
         "the adapter at /dev/ttyUSB0 is gone: plug it in again, then run the command again"},
        {PortPermissionText(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout")),
         "your user may not open /dev/ttyUSB0: add it to the group dialout and log in again"},
        {PortPermissionText(QStringLiteral("/dev/ttyUSB0"), {}),
         "your user may not open /dev/ttyUSB0: ask for read and write access to it"},
        {PortInUseText(QStringLiteral("/dev/ttyUSB0"), 4711, QStringLiteral("minicom")),
         "/dev/ttyUSB0 is used by another program (process 4711, minicom)"},
        {PortInUseText(QStringLiteral("/dev/ttyUSB0"), 4711, {}),
         "/dev/ttyUSB0 is used by another program (process 4711, name not known)"},
        {PortInUseText(QStringLiteral("/dev/ttyUSB0"), 0, {}),
         "/dev/ttyUSB0 is used by another program: close it, then run the command again"},
        // A name holding a place marker stays as it is.
        {PortInUseText(QStringLiteral("/dev/tty%1"), 7, QStringLiteral("%2")),
         "/dev/tty%1 is used by another program (process 7, %2)"},
        {SocketUnreachableText(QStringLiteral("socket://10.0.0.1:35000"),
                               QStringLiteral("Connection refused")),
         "the adapter at socket://10.0.0.1:35000 does not answer (Connection refused): check that this "
         "computer is on the adapter's Wi-Fi and that the address is right, then run the command again"},
        {SocketClosedText(QStringLiteral("socket://10.0.0.1:35000")),
         "the adapter at socket://10.0.0.1:35000 closed the connection: check its power and Wi-Fi, then run "
         "the command again"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, QLatin1String(expected));

    // The window names its button as the step instead, in every text that ends in one.
    const QString companion = PortRetryStep();
    SetPortRetryStep(QStringLiteral("press \"Update\" on the \"Start\" page"));
    EXPECT_EQ(
        PortGoneText(QStringLiteral("/dev/ttyUSB0")),
        QStringLiteral("the adapter at /dev/ttyUSB0 is gone: plug it in again, then press \"Update\" on "
                       "the \"Start\" page"));
    EXPECT_EQ(
        PortInUseText(QStringLiteral("/dev/ttyUSB0"), 0, {}),
        QStringLiteral("/dev/ttyUSB0 is used by another program: close it, then press \"Update\" on the "
                       "\"Start\" page"));
    EXPECT_TRUE(SocketClosedText(QStringLiteral("socket://h:1"))
                    .endsWith(QStringLiteral("then press \"Update\" on the \"Start\" page")));
    EXPECT_TRUE(SocketUnreachableText(QStringLiteral("socket://h:1"), QStringLiteral("x"))
                    .endsWith(QStringLiteral("then press \"Update\" on the \"Start\" page")));
    SetPortRetryStep(companion);
}

// A folder of devices as a first start looks at it: regular files and links
// stand in for the device nodes.
class FirstAdapterTest : public ::testing::Test {
  protected:
    void make(const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    void link(const QString& target, const QString& name) {
        QDir().mkpath(dir.filePath(QStringLiteral("serial/by-id")));
        ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("serial/by-id/") + name)));
    }
    QTemporaryDir dir;
};

TEST_F(FirstAdapterTest, TakesUsbBeforeAcmBeforeRfcommInNaturalOrderByItsLastingName) {
    EXPECT_EQ(FirstAdapterPort(dir.path()), QString()) << "no adapter, no name";
    make(QStringLiteral("ttyS0"));
    make(QStringLiteral("rfcomm0"));
    EXPECT_EQ(FirstAdapterPort(dir.path()), dir.filePath(QStringLiteral("rfcomm0")));
    make(QStringLiteral("ttyACM0"));
    EXPECT_EQ(FirstAdapterPort(dir.path()), dir.filePath(QStringLiteral("ttyACM0")));
    make(QStringLiteral("ttyUSB10"));
    make(QStringLiteral("ttyUSB2"));
    EXPECT_EQ(FirstAdapterPort(dir.path()), dir.filePath(QStringLiteral("ttyUSB2")));
    link(QStringLiteral("../../ttyUSB10"), QStringLiteral("usb-Other_Adapter-if00-port0"));
    link(QStringLiteral("../../ttyUSB2"), QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    EXPECT_EQ(FirstAdapterPort(dir.path()),
              dir.filePath(QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")));
    EXPECT_EQ(ByIdName(dir.filePath(QStringLiteral("ttyUSB10")), dir.path()),
              dir.filePath(QStringLiteral("serial/by-id/usb-Other_Adapter-if00-port0")));
    EXPECT_EQ(ByIdName(dir.filePath(QStringLiteral("ttyACM0")), dir.path()), QString());
}

TEST(PortListing, OneLineWithTheByIdNameAndWhatTheDeviceIs) {
    TPortListing usb{QStringLiteral("/dev/ttyUSB0"),
                     QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"),
                     QStringLiteral("FT232R USB UART"),
                     QStringLiteral("FTDI"),
                     QStringLiteral("A50285BI"),
                     0x0403,
                     0x6001};
    EXPECT_EQ(PortListingLine(usb),
              QStringLiteral("/dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_FT232R-if00-port0  "
                             "FT232R USB UART (FTDI, 0403:6001, serial A50285BI)"));
    EXPECT_EQ(PortListingLine(TPortListing{QStringLiteral("/dev/ttyS0"), {}, {}, {}, {}, -1, -1}),
              QStringLiteral("/dev/ttyS0  -  -"));
}

// What is no serial port at all is told before anything opens it.
TEST(PortFaults, APathThatIsNoSerialPortIsRefusedInPlainWords) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    const std::pair<QString, QString> cases[] = {
        {dir.path(), dir.path() + QStringLiteral(" is a folder, not a serial port")},
        {file, file + QStringLiteral(" is a file, not a serial port")},
        {QStringLiteral("/dev/null"), QStringLiteral("/dev/null is not a serial port")},
    };
    for (const auto& [path, words] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            RefuseNonSerialPath(path);
            ADD_FAILURE() << "not refused";
        } catch (const EComPortError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), words);
            EXPECT_TRUE(e.detail().startsWith(QStringLiteral("Unable to open com port")))
                << e.detail().toStdString();
        }
    }
    // What may be a port (or is not there yet) is for the open to find out.
    EXPECT_NO_THROW(RefuseNonSerialPath(dir.filePath(QStringLiteral("ttyUSB9"))));
    EXPECT_NO_THROW(RefuseNonSerialPath(QStringLiteral("/dev/tty")));
}

TEST(PortFaults, AFailedOpenOfAMissingDeviceSaysSoAndKeepsTheSystemsWordsAsDetail) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyUSB0"));
    const EComPortError e =
        ExplainedOpenFailure(missing, TOpenFailure::NotFound, 1, QStringLiteral("No such file or directory"));
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("there is no ") + missing +
                  QStringLiteral(": plug the adapter in, or choose the port it is at"));
    EXPECT_EQ(e.detail(), QStringLiteral("Unable to open com port: No such file or directory"));
    EXPECT_EQ(e.code(), 1);
}

// The holder of a port: the lock file's process when it lives, else the
// process with the device open.
TEST(PortHolder, ComesFromALiveLockFileOrFromTheOpenFiles) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile(device).open(QIODevice::WriteOnly);
    const QString locks = dir.filePath(QStringLiteral("lock"));
    QDir().mkpath(locks);
    EXPECT_FALSE(PortHolder(device, {locks}).has_value()) << "nobody holds it";

    // A stale lock (its process long gone) names no one.
    QFile stale(locks + QStringLiteral("/LCK..ttyUSB0"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("  999999999\n");
    stale.close();
    EXPECT_FALSE(PortHolder(device, {locks}).has_value());

    QProcess holder;
    holder.setStandardInputFile(device);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    const auto byFiles = PortHolder(device, {locks});
    ASSERT_TRUE(byFiles.has_value());
    EXPECT_EQ(byFiles->Pid, holder.processId());
    EXPECT_EQ(byFiles->Program, QStringLiteral("sleep"));

    // Ten digits of text, as UUCP and Qt write them.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write(QByteArray::number(holder.processId()).rightJustified(10, ' ') + "\ntorqlyn-cli\nhost\n");
    stale.close();
    const auto byLock = PortHolder(device, {locks}, dir.filePath(QStringLiteral("no-proc")));
    ASSERT_TRUE(byLock.has_value());
    EXPECT_EQ(byLock->Pid, holder.processId());
    holder.kill();
    holder.waitForFinished();
}

#endif  // _WIN32

}  // namespace
