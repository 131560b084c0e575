// The settings file where there is no registry: plain texts in, plain texts
// out, the files Qt's INI format wrote before still read, and a file that is
// no settings file refused instead of being turned into objects.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "LinkFixture.h"
#include "link/PortErrors.h"
#include "link/SettingsFile.h"
#include "support/ReadOnlyFile.h"

namespace {

class SettingsFileTest : public LinkTest {
  protected:
    // Qt keeps what it read of a file for as long as its size and time stay,
    // so each case has a file of its own.
    QString path(int n = 0) const { return dir.filePath(QStringLiteral("OBDTorqlyn-%1.ini").arg(n)); }
    void writeFile(const QByteArray& bytes, int n = 0) const {
        QFile file(path(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(SettingsFileTest, PortNamesAndValuesComeBackAsStored) {
    int n = 0;
    for (const QString& name :
         {QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral(" COM 3 "),
          QStringLiteral("@odd"), QStringLiteral("a\"b;c\\d"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        ++n;
        ComPort->SetPort(name);
        ComPort->CustomBaud = true;
        ComPort->CustomBaudRate = 10400;
        ComPort->StoreSettings(*OpenSettingsFile(path(n)));
        ComPort->SetPort(QStringLiteral("other"));
        ComPort->CustomBaud = false;
        ComPort->LoadSettings(*OpenSettingsFile(path(n)));
        EXPECT_EQ(ComPort->Port(), name);
        EXPECT_TRUE(ComPort->CustomBaud);
        EXPECT_EQ(ComPort->CustomBaudRate, 10400);
    }
}

TEST_F(SettingsFileTest, WhatQtsIniFormatWroteStillLoads) {
    {
        QSettings qt(path(), QSettings::IniFormat);
        qt.setValue(QStringLiteral("Port"), QStringLiteral("/dev/ttyACM0"));
        qt.setValue(QStringLiteral("BaudRate"), QStringLiteral("19200"));
        qt.setValue(QStringLiteral("Parity"), QStringLiteral("Even"));
    }
    ComPort->LoadSettings(*OpenSettingsFile(path()));
    EXPECT_EQ(ComPort->Port(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(ComPort->Settings.baudRate, 19200);
    EXPECT_EQ(ComPort->Settings.parity, TLineSettings::Parity::Even);
}

// Qt's own reader would unpack the value as a serialised object whose length
// field asks for 54 GB.
TEST_F(SettingsFileTest, SerialisedObjectsAreOnlyText) {
    writeFile("[General]\nPort=COM3\nBaudRate=@Variant(\\0\\0\\0\\te=x2\\0\\0\\x4\\xb0)\n");
    ComPort->LoadSettings(*OpenSettingsFile(path()));
    EXPECT_EQ(ComPort->Port(), QStringLiteral("COM3"));
    EXPECT_EQ(ComPort->Settings.baudRate, 9600) << "a text that is no speed";
}

TEST_F(SettingsFileTest, AFileThatIsNoSettingsFileFailsToLoad) {
    int n = 0;
    for (const QByteArray& bytes : {QByteArray("Port=COM1\n\0\x01\x02", 13),
                                    QByteArray("\xff\xfe\x80garbage"), QByteArray("Port COM1\n")}) {
        writeFile(bytes, ++n);
        try {
            ComPort->LoadSettings(*OpenSettingsFile(path(n)));
            ADD_FAILURE() << "loaded " << bytes.toHex().toStdString();
        } catch (const ESettingsError& e) {
            EXPECT_STREQ(e.what(), "Failed to load settings");
        }
    }
}

// Written by another program or by hand without the port's line: the port of
// a first start, not an empty name that opens nothing.
TEST_F(SettingsFileTest, AFileWithoutAPortGetsTheDefaultPort) {
    writeFile("[General]\nBaudRate=19200\n");
    ComPort->SetPort(QStringLiteral("/dev/ttyUSB0"));
    ComPort->LoadSettings(*OpenSettingsFile(path()));
    EXPECT_EQ(ComPort->Port(), kDefaultPortName);
    EXPECT_EQ(ComPort->Settings.baudRate, 19200);
}

#ifndef _WIN32
// What stands in place of the settings file and is no file of the user's is
// neither read (a FIFO would hold the program) nor written (a store renames a
// new file over a link's target): it is left as it was, and the message says
// what is there.
TEST_F(SettingsFileTest, WhatIsNoFileOfTheUsersIsLeftAndNamed) {
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString null = dir.filePath(QStringLiteral("null.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    struct Case {
        QString path;
        QString says;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("fifo.ini is a FIFO (named pipe)")},
        {null, QStringLiteral("null.ini is a link to /dev/null, a device")},
        {folder, QStringLiteral("folder.ini is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        try {
            ComPort->StoreSettings(*OpenSettingsFile(c.path));
            ADD_FAILURE() << "stored";
        } catch (const ESettingsError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Failed to load settings: ") + c.says + QStringLiteral(" (\"") + c.path +
                          QStringLiteral("\"); it is left as it is, and the settings are not stored"));
        }
    }
    EXPECT_TRUE(QFileInfo(null).isSymLink());
    EXPECT_EQ(QFileInfo(null).symLinkTarget(), QStringLiteral("/dev/null"));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A link to a file of the user's is the user's way of keeping the file
// elsewhere: the settings go into the target and the link stays a link. A
// target the user made read-only is not written over.
TEST_F(SettingsFileTest, ALinkToTheUsersOwnFileIsWrittenThroughUnlessReadOnly) {
    const QString target = dir.filePath(QStringLiteral("elsewhere.ini"));
    writeFile("[General]\nPort=COM7\n", 1);
    ASSERT_TRUE(QFile::rename(path(1), target));
    const QString link = path(2);
    ASSERT_TRUE(QFile::link(target, link));
    ComPort->LoadSettings(*OpenSettingsFile(link));
    EXPECT_EQ(ComPort->Port(), QStringLiteral("COM7"));
    ComPort->SetPort(QStringLiteral("/dev/ttyUSB1"));
    ComPort->StoreSettings(*OpenSettingsFile(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile stored(target);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("Port=/dev/ttyUSB1\n"));
    stored.close();

    const TReadOnlyFile readOnly(target);
    if (!readOnly.Holds())
        GTEST_SKIP() << "this file system cannot make a file read-only to this user";
    ComPort->SetPort(QStringLiteral("COM9"));
    EXPECT_THROW(ComPort->StoreSettings(*OpenSettingsFile(link)), ESettingsError);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo(target).isWritable()) << "the read-only target was replaced";
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("Port=/dev/ttyUSB1\n"));
}
#endif

}  // namespace
