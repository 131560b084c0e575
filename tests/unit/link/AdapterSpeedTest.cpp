// The speed search: an adapter silent at the port's speed is looked for at the
// usual ones, and the port stays where it answered, for this run only.
#include <QSettings>

#include "LinkFixture.h"
#include "link/AdapterSpeed.h"
#include "link/LinkTexts.h"

namespace {

// A chip that hears only a line set to its speed and answers each command
// it gets there.
std::function<TScriptStep()> chipAt(qint32 baud, const std::shared_ptr<TPortRecord>& record) {
    return [baud, record] {
        if (record->settings.baudRate != baud)
            return silence();
        const QList<QByteArray> sent = record->written.split('\r');
        const QByteArray command = sent.size() < 2 ? QByteArray() : sent.at(sent.size() - 2);
        if (command == "ATZ")
            return chunk("\r\rELM327 v1.5\r\r>");
        if (command == "ATI")
            return chunk("ELM327 v1.5\r\r>");
        return chunk("?\r\r>");
    };
}

}  // namespace

TEST_F(LinkTest, SilentAdapterIsFoundAtAnotherUsualSpeed) {
    port->endless = chipAt(115200, record);
    TSpeedSearch search;
    EXPECT_EQ(ElmResetAtAnySpeed(search), "OK");
    EXPECT_TRUE(search.Searched);
    EXPECT_EQ(search.Found, 115200);
    EXPECT_EQ(record->settings.baudRate, 115200);
    EXPECT_EQ(ComPort->FoundBaudRate, 115200);
    // The next reset goes straight to the speed that answered.
    record->written.clear();
    EXPECT_EQ(ElmResetAtAnySpeed(search), "OK");
    EXPECT_FALSE(search.Searched);
    EXPECT_EQ(record->written, QByteArray("ATZ\r"));
    // Found for this run: the stored speed stays the port's own.
    QSettings key(dir.path() + "/settings.ini", QSettings::IniFormat);
    ComPort->StoreSettings(key);
    EXPECT_EQ(key.value("BaudRate").toString(), "9600");
}

TEST_F(LinkTest, AdapterSilentAtEverySpeedLeavesThePortAtItsOwn) {
    TSpeedSearch search;
    EXPECT_EQ(ElmResetAtAnySpeed(search), strError);
    EXPECT_TRUE(search.Searched);
    EXPECT_EQ(search.Found, 0);
    EXPECT_EQ(record->settings.baudRate, 9600);
    EXPECT_TRUE(ComPort->Connected());
    EXPECT_EQ(NoUsualSpeedText(),
              "The interface answers at none of the usual speeds (38400, 9600, 115200, 57600, 19200 baud)");
    EXPECT_EQ(QString(record->written).count("ATI\r"), 4) << "each other usual speed once";
}

TEST_F(LinkTest, SpeedGivenForTheRunIsNotSearched) {
    ComPort->Close();
    ComPort->RunBaudRate = 57600;
    ComPort->Open();
    TSpeedSearch search;
    EXPECT_EQ(ElmResetAtAnySpeed(search), strError);
    EXPECT_FALSE(search.Searched);
    EXPECT_EQ(record->settings.baudRate, 57600);
    EXPECT_EQ(record->written, QByteArray("ATZ\r"));
}

TEST_F(LinkTest, StoredSpeedIsTheOneOpened) {
    QSettings key(dir.path() + "/settings.ini", QSettings::IniFormat);
    key.setValue("Port", "COM3");
    key.setValue("BaudRate", "38400");
    ComPort->Close();
    ComPort->LoadSettings(key);
    ComPort->Open();
    EXPECT_EQ(record->settings.baudRate, 38400);
    ComPort->Close();
    ComPort->RunBaudRate = 115200;
    ComPort->Open();
    EXPECT_EQ(record->settings.baudRate, 115200) << "the run's own speed comes first";
    ComPort->StoreSettings(key);
    EXPECT_EQ(key.value("BaudRate").toString(), "38400") << "and is never stored";
}
