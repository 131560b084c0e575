// The speed search: an adapter silent at the port's speed is looked for at the
// usual ones, and the port stays where it answered, for this run only.
#include <QSettings>

#include "LinkFixture.h"
#include "link/AdapterSpeed.h"
#include "link/LinkTexts.h"

namespace {

// A chip that hears only a line set to its speed and answers each command
// it gets there; its reset takes resetMs.
std::function<TScriptStep()> chipAt(qint32 baud, const std::shared_ptr<TPortRecord>& record,
                                    int resetMs = 0) {
    return [baud, record, resetMs] {
        if (record->settings.baudRate != baud)
            return silence();
        const QList<QByteArray> sent = record->written.split('\r');
        const QByteArray command = sent.size() < 2 ? QByteArray() : sent.at(sent.size() - 2);
        if (command == "ATZ")
            return chunk("\r\rELM327 v1.5\r\r>", resetMs);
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

// A speed is claimed only once the chip has answered there: a reset slower
// than the exchange's wait is waited for, at the port's speed and at another,
// and a line whose bytes come through garbled (the chip's words among the
// noise, a '>' by chance) is not taken for the chip's speed.
TEST_F(LinkTest, OnlyASpeedTheChipAnswersAtIsClaimed) {
    const auto garbledAt = [this](qint32 baud) {
        return
            [baud, r = record] { return r->settings.baudRate == baud ? chunk("ELM\xF8\x80\r>") : silence(); };
    };
    const struct {
        const char* name;
        std::function<TScriptStep()> chip;
        QString reply;
        bool searched;
        qint32 found;
    } cases[] = {
        {"slow reset at the port's speed", chipAt(9600, record, 2500), "OK", false, 0},
        {"slow reset at another speed", chipAt(38400, record, 2500), "OK", true, 38400},
        {"garbled at another speed", garbledAt(38400), strError, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPort->Close();
        ComPort->FoundBaudRate = 0;
        ComPort->Open();
        record->written.clear();
        port->endless = c.chip;
        TSpeedSearch search;
        EXPECT_EQ(ElmResetAtAnySpeed(search), c.reply);
        EXPECT_EQ(search.Searched, c.searched);
        EXPECT_EQ(search.Found, c.found);
        EXPECT_EQ(record->settings.baudRate, c.found > 0 ? c.found : 9600);
        EXPECT_EQ(ExchangeTiming.waitMs, 10) << "the exchange's own wait is back";
        if (!c.searched) {
            EXPECT_EQ(record->written, QByteArray("ATZ\r"));
        }
    }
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
