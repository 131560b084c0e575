// Storing and loading the six port values, and what the loaded values do to
// the line when the port opens.
#include <QCollator>
#include <QSettings>
#include <QTemporaryDir>

#include "LinkFixture.h"

namespace {

class PortSettingsTest : public LinkTest {
  protected:
    QSettings key() const { return QSettings(dir.path() + "/settings.ini", QSettings::IniFormat); }
};

}  // namespace

TEST_F(PortSettingsTest, FirstStartStoresTheDefaults) {
    QSettings settings = key();
    ComPort->StoreSettings(settings);
    const QStringList names{"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"};
    const QStringList values{"COM1", "9600", "1", "8", "None", "Custom"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(settings.value(names[i]).toString(), values[i]) << names[i].toStdString();
    EXPECT_FALSE(settings.contains("CustomBaudRate"));
}

TEST_F(PortSettingsTest, LoadedTextsAndTheirFallbacks) {
    const struct {
        const char* name;
        QString baud, stop, data, parity, flow;
        qint32 baudRate;
        TLineSettings::StopBits stopBits;
        int dataBits;
        TLineSettings::Parity parityValue;
        TLineSettings::Flow flowValue;
    } cases[] = {
        {"stored values", "19200", "2", "7", "Even", "Hardware", 19200, TLineSettings::StopBits::Two, 7,
         TLineSettings::Parity::Even, TLineSettings::Flow::Hardware},
        {"case does not matter", "9600", "1.5", "5", "none", "software", 9600,
         TLineSettings::StopBits::OneAndHalf, 5, TLineSettings::Parity::None, TLineSettings::Flow::Software},
        {"texts not accepted fall back", "abc", "3", "07", "Weird", "", 9600, TLineSettings::StopBits::One, 8,
         TLineSettings::Parity::None, TLineSettings::Flow::Custom},
        {"missing values fall back", "", "", "", "", "", 9600, TLineSettings::StopBits::One, 8,
         TLineSettings::Parity::None, TLineSettings::Flow::Custom},
        {"speeds off the usual list", "14400", "1", "6", "Space", "None", 14400, TLineSettings::StopBits::One,
         6, TLineSettings::Parity::Space, TLineSettings::Flow::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings settings = key();
        settings.clear();
        settings.setValue("Port", "COM7");
        for (const auto& [name, value] : {std::pair{"BaudRate", c.baud},
                                          {"StopBits", c.stop},
                                          {"DataBits", c.data},
                                          {"Parity", c.parity},
                                          {"FlowControl", c.flow}})
            if (!value.isEmpty())
                settings.setValue(name, value);
        ComPort->LoadSettings(settings);
        EXPECT_EQ(ComPort->Port(), "COM7");
        EXPECT_EQ(ComPort->Settings.baudRate, c.baudRate);
        EXPECT_EQ(ComPort->Settings.stopBits, c.stopBits);
        EXPECT_EQ(ComPort->Settings.dataBits, c.dataBits);
        EXPECT_EQ(ComPort->Settings.parity, c.parityValue);
        EXPECT_EQ(ComPort->Settings.flow, c.flowValue);
    }
}

TEST_F(PortSettingsTest, CustomSpeedRoundTrip) {
    QSettings settings = key();
    settings.setValue("BaudRate", "Custom");
    settings.setValue("CustomBaudRate", 10400);
    ComPort->LoadSettings(settings);
    ComPort->Close();
    ComPort->Open();
    EXPECT_EQ(record->settings.baudRate, 10400);
    settings.clear();
    ComPort->StoreSettings(settings);
    EXPECT_EQ(settings.value("BaudRate").toString(), "Custom");
    EXPECT_EQ(settings.value("CustomBaudRate").toInt(), 10400);
}

TEST_F(PortSettingsTest, SettingsWithoutAPortGiveTheDefaultPort) {
    QSettings settings = key();
    settings.setValue("BaudRate", "9600");
    ComPort->SetPort("COM5");
    ComPort->LoadSettings(settings);
    EXPECT_EQ(ComPort->Port(), kDefaultPortName);
}

TEST_F(PortSettingsTest, OpenAppliesTheLineSettings) {
    ComPort->Close();
    ComPort->SetPort("COM3");
    ComPort->Open();
    EXPECT_EQ(record->name, "COM3");
    EXPECT_EQ(record->settings.baudRate, 9600);
    EXPECT_EQ(record->settings.dataBits, 8);
    EXPECT_EQ(record->settings.parity, TLineSettings::Parity::None);
    EXPECT_EQ(record->settings.stopBits, TLineSettings::StopBits::One);
    EXPECT_TRUE(record->settings.dtr);
    EXPECT_TRUE(record->settings.rts);
}

TEST_F(PortSettingsTest, RenamingAnOpenPortReopensIt) {
    const int opens = record->opens;
    ComPort->SetPort("COM4");
    EXPECT_TRUE(ComPort->Connected());
    EXPECT_EQ(record->name, "COM4");
    EXPECT_EQ(record->opens, opens + 1);
}

TEST(PortOpen, FailureRaisesTheOpenErrorAndStaysClosed) {
    auto record = std::make_shared<TPortRecord>();
    CreateComPort(std::make_unique<TScriptedPort>(record, false));
    EXPECT_THROW(
        try { ComPort->Open(); } catch (const EComPortError& e) {
            EXPECT_STREQ(e.what(),
                         EComPortError::open(2, QStringLiteral("No such file or directory")).what());
            throw;
        },
        EComPortError);
    EXPECT_FALSE(ComPort->Connected());
    CloseComPort();
    EXPECT_EQ(ComPort, nullptr);
}

TEST(PortList, NamesComeInNaturalOrder) {
    QStringList list{"kept"};
    ListComPorts(list);
    EXPECT_EQ(list.first(), "kept") << "the list is appended to";
    for (qsizetype i = 2; i < list.size(); ++i) {
        QCollator collator;
        collator.setNumericMode(true);
        EXPECT_LE(collator.compare(list[i - 1], list[i]), 0);
    }
}
