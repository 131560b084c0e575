// The window on cars whose transmission answers before the engine, through the
// real port against the simulator: the Start page, the DTC page and the
// FreezeFrames page show the engine's status and values, never the
// transmission's that came first; the code lists join every ECU's codes.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include "PagesFixture.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/StatusOverview.h"
#include "shell/StartPage.h"

namespace {

std::string ScenarioFile(const char* name) {
    QFile file(QStringLiteral(SIM_SCENARIO_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The value column of the freeze frame grid's row for pid.
QString FrameValue(const QTableWidget* grid, const QString& pid) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) != nullptr && grid->item(r, 0)->text() == pid)
            return grid->item(r, 2)->text().trimmed();
    return QStringLiteral("(no row)");
}

}  // namespace

TEST_F(PagesTest, SeveralEcusShowTheEnginesStatusCodesAndFrame) {
    // The engine: MIL on, four stored codes, frame 0 of P0133 at 85 C, 3000 rpm,
    // 100 km/h. The transmission, which answers first: MIL off, no stored code,
    // P0715 pending with a frame at 82 C, 0 rpm, 101 km/h.
    for (const char* car : {"can-transmission-first.ini", "can29.ini", "kline-two-ecus.ini"}) {
        SCOPED_TRACE(car);
        TfMain& w = OpenOnSimulator(ScenarioFile(car), "elm327");
        const TStatusOverview* overview = w.StartPage->StatusOverview;
        EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("On"));
        EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("4"));
        EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), (QStringList{"P0133", "P0300", "P0420", "P0442"}));
        EXPECT_TRUE(Items(w.DtcPage->PDTC_ListBox).contains(QStringLiteral("P0715")));
        const TFreezeFramesPage* frame = w.FreezeFramesPage;
        EXPECT_EQ(Items(frame->listboxDTCFreezeFrames).value(0), QStringLiteral("P0133"));
        EXPECT_EQ(FrameValue(frame->gridFreezeFrames, QStringLiteral("05")), QStringLiteral("85"));
        EXPECT_EQ(FrameValue(frame->gridFreezeFrames, QStringLiteral("0C")), QStringLiteral("3000"));
        EXPECT_EQ(FrameValue(frame->gridFreezeFrames, QStringLiteral("0D")), QStringLiteral("100"));
        window_.reset();
    }
}

// Behind ELM327 clones that leave headers off: on CAN the chip is made to hear
// the engine alone and the Start page has nothing to warn of; on the K-line
// car, where it cannot be, the Start page says so on a line with a cross.
TEST_F(PagesTest, WithoutHeadersTheStartPageWarnsWhereTheEnginesValuesCannotBeHad) {
    const QString warning = QStringLiteral(
        "Headers off (the interface refused \"ATH1\"): a value that several ECUs give differently is not "
        "read, "
        "the engine's cannot be told apart");
    struct TCase {
        const char* car;
        const char* chip;
        bool warned;
    };
    const TCase cases[] = {
        {"can-transmission-first.ini", "refuses-headers = on\n", false},
        {"can-transmission-first.ini", "keeps-echo = on\nrefuses-headers = on\nfirst-search-fails = on\n",
         false},
        {"kline-two-ecus.ini", "refuses-headers = on\n", true},
        {"kline-two-ecus.ini", "keeps-echo = on\nrefuses-headers = on\n", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.car) + " " + c.chip);
        TfMain& w = OpenOnSimulator(ScenarioFile(c.car) + "\n[chip]\n" + c.chip, "elm327");
        const QStringList texts = LogListTexts();
        const QStringList pictures = LogListPictures();
        const qsizetype at = texts.indexOf(warning);
        EXPECT_EQ(at >= 0, c.warned) << texts.join('\n').toStdString();
        const qsizetype ecuOk = texts.indexOf(QStringLiteral("Connection to ECU: OK"));
        ASSERT_GE(ecuOk, 0) << texts.join('\n').toStdString();
        if (at >= 0) {
            EXPECT_NE(pictures.value(at), pictures.value(ecuOk));
        }
        // The chip's identity without an echo in front of it, and the engine's status.
        EXPECT_TRUE(texts.contains(QStringLiteral("Chip Version: ELM327 v1.5")))
            << texts.join('\n').toStdString();
        const TStatusOverview* overview = w.StartPage->StatusOverview;
        EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("On"));
        EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("4"));
        window_.reset();
    }
}
