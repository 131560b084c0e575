// The settings file where there is no registry: plain texts in, plain texts
// out, the files Qt's INI format wrote before still read, and a file that is
// no settings file refused instead of being turned into objects.
#include <QFile>
#include <QSettings>

#include "LinkFixture.h"
#include "link/PortErrors.h"
#include "link/SettingsFile.h"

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

}  // namespace
