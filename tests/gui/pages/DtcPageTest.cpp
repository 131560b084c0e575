// The "DTC" page in the window: its layout and drawing, "Read" and "Clear"
// with their log lines, the guard, the warning and its three answers, and the
// descriptions for a click and for the keyboard; against the demo responder, a
// scripted chip and the simulator over the real port.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cctype>

#include "ChipScript.h"
#include "PagesFixture.h"
#include "j1979/OBD_J1979.h"
#include "j1979/const_str.h"
#include "link/OBD_ComPort.h"
#include "pages/DtcListDelegate.h"
#include "pages/DtcPage.h"
#include "pages/FreezeFramesPage.h"
#include "pages/O2SensorsPage.h"
#include "pages/StatusOverview.h"
#include "report/ReportData.h"
#include "resources/Bitmaps.h"
#include "shell/StartPage.h"
#include "widgets/TVandrelLed.h"

namespace {

// The demo's fifteen stored codes in the order the ECU sends them.
const QStringList kDemoCodes = {"P0125", "P0736", "P0455", "P1107", "P1299", "P1198", "B1491", "B1992",
                                "B2427", "B1390", "U1451", "U2500", "C1141", "C1184", "C1954"};

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// A click in the middle of a list's row, as the user gives it.
void clickRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

TEST_F(PagesTest, DtcPageHasItsHeadingsListsMemosAndButtons) {
    TfMain& w = Open();
    ShowPage("btnFehlercodes");
    TDtcPage* page = w.DtcPage;
    QStringList headings;
    for (const QLabel* l : page->findChildren<QLabel*>()) headings << l->text();
    EXPECT_EQ(
        headings,
        (QStringList{"Stored Emission-Related Diaginostic Trouble Codes (DTC)", "DTC", "DTC-Description",
                     "Pending Emission-Related Diaginostic Trouble Codes (DTC)", "DTC", "DTC-Description"}));
    for (const QLabel* l : page->findChildren<QLabel*>()) {
        EXPECT_EQ(l->palette().color(QPalette::Window), QColor(0xA0, 0x96, 0x83)) << l->text().toStdString();
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::white)) << l->text().toStdString();
        EXPECT_EQ(l->font().bold(), l->text().endsWith(QStringLiteral("(DTC)"))) << l->text().toStdString();
    }
    for (const QListWidget* list : {page->DTC_ListBox, page->PDTC_ListBox}) {
        EXPECT_EQ(list->width(), 95);
        EXPECT_TRUE(list->isSortingEnabled());
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
    }
    for (const QPlainTextEdit* memo : {page->DTC_Memo, page->PDTC_Memo}) {
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    }
    // The pending block is 108 high, the button strip 31, the stored block the rest.
    EXPECT_EQ(page->PDTC_ListBox->parentWidget()->height(), 108);
    EXPECT_EQ(page->TroubleCodesRead->parentWidget()->height(), 31);
    EXPECT_GT(page->DTC_ListBox->parentWidget()->height(), 108);
    EXPECT_EQ(page->TroubleCodesRead->text(), QStringLiteral("Read"));
    EXPECT_EQ(page->TroubleCodesDelete->text(), QStringLiteral("Clear"));
}

TEST_F(PagesTest, EveryCodeIsDrawnOnA19PixelRowWithTheRedCross) {
    TfMain& w = OpenDemo();
    ShowPage("btnFehlercodes");
    QListWidget* list = w.DtcPage->DTC_ListBox;
    w.DtcPage->TroubleCodesRead->click();
    ASSERT_GE(list->count(), 3);
    list->clearSelection();
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage cross =
        LoadBitmap(QStringLiteral("BMP_ERROR")).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor background = list->palette().color(QPalette::Base);
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        EXPECT_EQ(rect.height(), 19) << row;
        // The cross at (3, 3) with its fuchsia showing the list's background.
        int mismatches = 0;
        for (int y = 0; y < cross.height(); ++y)
            for (int x = 0; x < cross.width(); ++x) {
                const QColor pixel = cross.pixelColor(x, y);
                const QColor expected = pixel.alpha() == 0 ? background : QColor(pixel.rgb());
                if (shot.pixelColor(rect.left() + 3 + x, rect.top() + 3 + y) != expected)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "row " << row;
        // The text begins at x 21: nothing but background between the cross and it.
        int firstInk = -1;
        for (int x = 3 + cross.width(); x < rect.width() && firstInk < 0; ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (shot.pixelColor(x, y) != background) {
                    firstInk = x;
                    break;
                }
        EXPECT_GE(firstInk, 21) << "row " << row;
        EXPECT_LE(firstInk, 23) << "row " << row;
    }
}

TEST_F(PagesTest, ReadWhileShownSortsTheCodesAndDescribesTheFirst) {
    WriteDescriptions({"B1390 Door lock circuit", "B1390 Driver side", "P0125 Coolant temperature too low",
                       "B1491 Ignition key switch"});
    TfMain& w = OpenDemo();
    ShowPage("btnFehlercodes");
    const int before = static_cast<int>(LogEvents().size());
    QTest::mouseClick(w.DtcPage->TroubleCodesRead, Qt::LeftButton);

    EXPECT_EQ(LogEvents().value(before), QStringLiteral(" - Read DTC"));
    EXPECT_EQ(SentSince(before), (QStringList{"0101", "03", "07"}));
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), sorted(kDemoCodes));
    // B and C before P, P0300 before P0420 by their text.
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox).first(), QStringLiteral("B1390"));
    EXPECT_EQ(w.DtcPage->DTC_ListBox->currentRow(), 0);
    // A code with two entries shows both, in the file's order.
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), QStringLiteral("Door lock circuit\nDriver side"));
    // The demo's one pending code, chosen as well; the pending list, filled
    // last, has the focus.
    EXPECT_EQ(Items(w.DtcPage->PDTC_ListBox), QStringList{QStringLiteral("P0171")});
    EXPECT_EQ(w.DtcPage->PDTC_ListBox->currentRow(), 0);
    EXPECT_EQ(w.DtcPage->PDTC_Memo->toPlainText(), QStringLiteral("no description available"));
    EXPECT_EQ(w.focusWidget(), w.DtcPage->PDTC_ListBox);
    EXPECT_TRUE(DialogTexts().isEmpty());

    // The keyboard moves the choice and the memo follows.
    QTest::keyClick(w.DtcPage->DTC_ListBox, Qt::Key_Down);
    EXPECT_EQ(w.DtcPage->DTC_ListBox->currentItem()->text(), QStringLiteral("B1491"));
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), QStringLiteral("Ignition key switch"));
    // A code without an entry says so rather than leave the memo empty; a
    // click shows another.
    clickRow(w.DtcPage->DTC_ListBox, Items(w.DtcPage->DTC_ListBox).indexOf(QStringLiteral("P0736")));
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), QStringLiteral("no description available"));
    clickRow(w.DtcPage->DTC_ListBox, Items(w.DtcPage->DTC_ListBox).indexOf(QStringLiteral("P0125")));
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), QStringLiteral("Coolant temperature too low"));
}

TEST_F(PagesTest, ReadShowsTheFreshMonitorStatusWithoutKeepingIt) {
    // The ECU's status changes after the initialisation: MIL on, two codes,
    // the misfire monitor no longer complete.
    auto fresh = std::make_shared<bool>(false);
    TPortScript chip = ChipScript();
    TfMain& w = OpenScripted([chip, fresh](const QString& command) -> QByteArray {
        if (command == QLatin1String("0100"))
            return "41 00 80 00 00 00\r\r>";
        if (command == QLatin1String("0101"))
            return *fresh ? "41 01 82 11 00 00\r\r>" : "41 01 00 01 00 00\r\r>";
        if (command == QLatin1String("03"))
            return *fresh ? "43 03 00 04 20 00 00\r\r>" : "43 00 00 00 00 00 00\r\r>";
        return chip(command);
    });
    const TMonitorStatus kept = Mode01->Status;
    TStatusOverview* overview = w.StartPage->StatusOverview;
    ASSERT_EQ(overview->labMIL_Status->text(), QStringLiteral("Off"));
    ASSERT_EQ(overview->findChild<QLabel*>(QStringLiteral("labMisfire_C"))->text(), QStringLiteral("Yes"));

    *fresh = true;
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("On"));
    EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(overview->findChild<QLabel*>(QStringLiteral("labMisfire_S"))->text(), QStringLiteral("Yes"));
    EXPECT_EQ(overview->findChild<QLabel*>(QStringLiteral("labMisfire_C"))->text(), QStringLiteral("No"));
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), (QStringList{"P0300", "P0420"}));
    EXPECT_EQ(Mode01->Status, kept);
}

TEST_F(PagesTest, MalformedStatusEndsReadBeforeTheCodeLists) {
    auto broken = std::make_shared<bool>(false);
    TPortScript chip = ChipScript();
    TfMain& w = OpenScripted([chip, broken](const QString& command) -> QByteArray {
        if (command == QLatin1String("0100"))
            return "41 00 80 00 00 00\r\r>";
        if (command == QLatin1String("0101"))
            return *broken ? "41 01 00 07 00\r\r>" : "41 01 00 07 6D 00\r\r>";
        return chip(command);
    });
    ShowPage("btnFehlercodes");
    *broken = true;
    const int before = static_cast<int>(LogEvents().size());
    w.DtcPage->TroubleCodesRead->click();
    // The conversion error is shown by the standard error box; the lists are
    // not asked for.
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    EXPECT_EQ(dialogs_->Dialogs()[0].kind, TMsgKind::Error);
    EXPECT_EQ(SentSince(before), QStringList{"0101"});
}

TEST_F(PagesTest, GuardRefusesReadAndClearBeforeAnyInitialisation) {
    TfMain& w = Open();
    ShowPage("btnFehlercodes");
    for (QPushButton* button : {w.DtcPage->TroubleCodesRead, w.DtcPage->TroubleCodesDelete})
        QTest::mouseClick(button, Qt::LeftButton);
    // The read's activity line is written, then the guard speaks; nothing is
    // sent and no warning is asked, so the log has no "Delete DTC".
    EXPECT_EQ(LogEvents().last(), QStringLiteral(" - Read DTC"));
    EXPECT_FALSE(LogEvents().contains(QStringLiteral(" - Delete DTC")));
    EXPECT_TRUE(SentCommands().isEmpty());
    EXPECT_EQ(DialogTexts(), (QStringList{strLinkLostMessage, strLinkLostMessage}));
}

TEST_F(PagesTest, SimulatorCodesAreShownSortedWithTheirDescriptions) {
    TfMain& w = OpenOnSimulator("[ecu engine]\nstored = P0420 P0133 C0034 P0300\npending = P0456 B0001\n");
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), (QStringList{"C0034", "P0133", "P0300", "P0420"}));
    EXPECT_EQ(Items(w.DtcPage->PDTC_ListBox), (QStringList{"B0001", "P0456"}));
    EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(),
              TroubleCodeDescriptions(QStringLiteral("C0034")).join('\n'));
    EXPECT_EQ(w.DtcPage->PDTC_ListBox->currentRow(), 0);
    EXPECT_EQ(w.DtcPage->PDTC_Memo->toPlainText(),
              TroubleCodeDescriptions(QStringLiteral("B0001")).join('\n'));
    EXPECT_FALSE(w.DtcPage->PDTC_Memo->toPlainText().isEmpty());

    // The picture of the page for the documentation.
    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/dtc-page.png")));
    }
}

// The pending codes of a K-line car in the layout its ECUs send, that of $03
// ("47 01 71 04 56 00 00"), behind either chip; the count form a few ECUs
// send; and clones that answer in lower case, on the K-line and on CAN.
struct TLayoutCase {
    const char* name;
    const char* scenario;
    const char* chip;
    QStringList pending = {"P0171", "P0456"};
};

void PrintTo(const TLayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PendingLayoutTest : public PagesTest, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(PendingLayoutTest, PendingCodesAreTheCarsCodes) {
    TfMain& w = OpenOnSimulator(GetParam().scenario, GetParam().chip);
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), (QStringList{"P0133", "P0300", "P0420", "P0442"}));
    EXPECT_EQ(Items(w.DtcPage->PDTC_ListBox), GetParam().pending);
    EXPECT_TRUE(CodeListRemark(w.DtcPage->PendingOutcome()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryBus, PendingLayoutTest,
    ::testing::Values(TLayoutCase{"ELM323", "", "elm323"},
                      TLayoutCase{"ELM327 on ISO 9141-2", "[chip]\nfamily = elm327\n", "elm323"},
                      TLayoutCase{"ELM327 on ISO 14230-4", "[chip]\nfamily = elm327\nprotocol = kwp-fast\n",
                                  "elm323"},
                      TLayoutCase{"count form", "[ecu engine]\npending-layout = count\n", "elm323"},
                      // Codes with hex letters, so that their case matters.
                      TLayoutCase{"ELM323 in lower case",
                                  "[chip]\nlower-case = on\n[ecu engine]\npending = P045B P0171\n",
                                  "elm323",
                                  {"P0171", "P045B"}},
                      TLayoutCase{"ELM327 on CAN in lower case",
                                  "[chip]\nlower-case = on\n[ecu engine]\npending = P045B P0171\n",
                                  "elm327",
                                  {"P0171", "P045B"}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(PagesTest, ClearWithYesClearsTheEcuEmptiesThePageAndReadsTheStatusAgain) {
    TfMain& w = OpenOnSimulator();
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    ASSERT_GT(w.DtcPage->DTC_ListBox->count(), 0);
    TStatusOverview* overview = w.StartPage->StatusOverview;
    const auto label = [overview](const char* name) { return overview->findChild<QLabel*>(name)->text(); };
    ASSERT_EQ(overview->labMIL_Status->text(), QStringLiteral("On"));
    ASSERT_NE(overview->DTCCountLabel->text(), QStringLiteral("0"));
    ASSERT_EQ(label("labCatalyst_C"), QStringLiteral("Yes"));

    dialogs_->AddAnswer(TMsgButton::Yes);
    const int before = static_cast<int>(LogEvents().size());
    QTest::mouseClick(w.DtcPage->TroubleCodesDelete, Qt::LeftButton);

    EXPECT_EQ(LogEvents().value(before), QStringLiteral(" - Delete DTC"));
    // The clear, then the status once more, then the freeze frame (which the
    // clear erased) from its bitmap on.
    EXPECT_EQ(SentSince(before).mid(0, 3), (QStringList{"04", "0101", "020000"}));
    ASSERT_EQ(dialogs_->Dialogs().size(), 2);
    const TRecordedDialog& warning = dialogs_->Dialogs()[0];
    EXPECT_EQ(warning.kind, TMsgKind::Warning);
    EXPECT_EQ(warning.text, strClearWarning);
    EXPECT_EQ(warning.text.split(QStringLiteral("\r\n")).size(), 18);
    EXPECT_EQ(warning.buttons, (QList<TMsgButton>{TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}));
    // Enter must not erase what the ECU holds.
    EXPECT_EQ(warning.defaultButton, TMsgButton::No);
    EXPECT_EQ(dialogs_->Dialogs()[1].kind, TMsgKind::Information);
    EXPECT_EQ(dialogs_->Dialogs()[1].text, QStringLiteral("Trouble codes cleared successfully"));
    EXPECT_EQ(dialogs_->Dialogs()[1].buttons, QList<TMsgButton>{TMsgButton::Ok});

    // The Start page shows the ECU after the clear: no codes, the lamp off,
    // the monitors running again.
    EXPECT_EQ(overview->labMIL_Status->text(), QStringLiteral("Off"));
    EXPECT_EQ(overview->DTCCountLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(label("labCatalyst_S"), QStringLiteral("Yes"));
    EXPECT_EQ(label("labCatalyst_C"), QStringLiteral("No"));
    EXPECT_EQ(w.DtcPage->DTC_ListBox->count(), 0);
    EXPECT_EQ(w.DtcPage->PDTC_ListBox->count(), 0);
    EXPECT_TRUE(w.DtcPage->DTC_Memo->toPlainText().isEmpty());
    EXPECT_TRUE(w.DtcPage->PDTC_Memo->toPlainText().isEmpty());
    const elmsim::CarState car = sim_->carState();
    EXPECT_EQ(car.ecus[0].clears, 1);
    EXPECT_TRUE(car.ecus[0].storedCodes.empty());
    EXPECT_FALSE(car.ecus[0].milOn);
}

// After a confirmed clear nothing of the old state stays on show: the
// freeze frame the clear erased is read again (the P0133 frame is gone), and
// the report is written from the car's latest reading, its MIL line and its
// lists from the same one. A status read that fails after the clear leaves
// the Start page and the report saying "not read", never the old count.
TEST_F(PagesTest, ClearReadsTheFreezeFrameAgainAndTheReportFollowsTheCar) {
    struct TCase {
        const char* name;
        const char* faultAfterClear;  // on the requests after "04"
        QString mil;                  // the report's MIL line after the clear
        QString startPageMil;
    };
    const TCase cases[] = {
        {"every read answered", nullptr, "MIL: Off, 0 stored trouble code(s)", "Off"},
        {"the status not answered", "status,cmd=0101,word=STOPPED", "MIL: not read (no answer to 0101)",
         "not read (no answer to 0101)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TfMain& w = OpenOnSimulator();
        const TFreezeFramesPage* frame = w.FreezeFramesPage;
        ASSERT_EQ(Items(frame->listboxDTCFreezeFrames), QStringList{"P0133"});
        ASSERT_GT(frame->gridFreezeFrames->rowCount(), 1);
        const TReportContent before = BuildReportContent(w.ReportReadings());
        ASSERT_EQ(before.Mil.Columns, QList<QStringList>{{"MIL: On, 4 stored trouble code(s)"}});
        // The monitor tests read before the clear, which zeroes them in the ECU.
        const bool testsRead = c.faultAfterClear == nullptr;
        if (testsRead) {
            ShowPage("btnO2Sensor");
            QTest::mouseClick(w.O2SensorsPage->btnO2Read, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&w] { return w.O2SensorsPage->LastTests().has_value(); }, 20000));
            ASSERT_FALSE(BuildReportContent(w.ReportReadings()).Tests.isEmpty());
        }

        ShowPage("btnFehlercodes");
        if (c.faultAfterClear != nullptr) {
            elmsim::FaultRule rule;
            std::string error;
            ASSERT_TRUE(elmsim::parseFault(c.faultAfterClear, rule, &error)) << error;
            sim_->injectFault(rule);
        }
        dialogs_->AddAnswer(TMsgButton::Yes);
        w.DtcPage->TroubleCodesDelete->click();
        ASSERT_EQ(sim_->carState().ecus[0].clears, 1);

        // The frame was read again: no code froze values any more, and none
        // of the old values is left.
        EXPECT_EQ(frame->listboxDTCFreezeFrames->count(), 0);
        EXPECT_TRUE(frame->LastCode.Read);
        EXPECT_FALSE(frame->memoDTCDescriptionFreezeFrames->toPlainText().contains(QStringLiteral("P0133")));
        for (int r = 0; r < frame->gridFreezeFrames->rowCount(); ++r)
            EXPECT_EQ(frame->gridFreezeFrames->item(r, 2), nullptr) << r;
        EXPECT_EQ(w.StartPage->StatusOverview->labMIL_Status->text(), c.startPageMil);

        // The report says what the pages say now.
        const TReportContent after = BuildReportContent(w.ReportReadings());
        EXPECT_EQ(after.Mil.Columns, QList<QStringList>{{c.mil}});
        EXPECT_EQ(after.Stored.Columns, QList<QStringList>{{"None"}});
        EXPECT_EQ(after.FreezeFrame.Lead, (QStringList{"Trouble code: none", "No freeze frame values"}));
        const QStringList readiness = after.Readiness.Columns.value(0) + after.Readiness.Columns.value(1);
        for (const QString& line : readiness)
            EXPECT_EQ(line.endsWith(QStringLiteral(" not read")), c.faultAfterClear != nullptr)
                << line.toStdString();
        if (testsRead) {
            EXPECT_EQ(after.Tests.Columns.value(0),
                      QStringList{"Monitor tests: not read (codes cleared since they were read)"});
        }
        window_.reset();
        dialogs_.reset();
        dialogs_ = std::make_unique<TDialogRecorder>();
    }
}

TEST_F(PagesTest, EnterOnTheClearWarningKeepsTheCodes) {
    TfMain& w = OpenOnSimulator();
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    const QStringList stored = Items(w.DtcPage->DTC_ListBox);
    ASSERT_FALSE(stored.isEmpty());
    // Nobody scripts an answer: the recorder presses what Enter would.
    w.DtcPage->TroubleCodesDelete->click();
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), stored);
    EXPECT_EQ(sim_->carState().ecus[0].clears, 0);
}

TEST_F(PagesTest, ClearAnsweredNoOrCancelChangesNothingAndSendsNothing) {
    TfMain& w = OpenOnSimulator();
    ShowPage("btnFehlercodes");
    w.DtcPage->TroubleCodesRead->click();
    const QStringList stored = Items(w.DtcPage->DTC_ListBox);
    const QStringList pending = Items(w.DtcPage->PDTC_ListBox);
    const QString memo = w.DtcPage->DTC_Memo->toPlainText();
    ASSERT_FALSE(stored.isEmpty());
    for (TMsgButton answer : {TMsgButton::No, TMsgButton::Cancel}) {
        dialogs_->AddAnswer(answer);
        const int before = static_cast<int>(LogEvents().size());
        const qsizetype boxes = dialogs_->Dialogs().size();
        w.DtcPage->TroubleCodesDelete->click();
        // Nothing was erased: no "Delete DTC" in the log.
        EXPECT_EQ(LogEvents().mid(before), QStringList{});
        EXPECT_EQ(dialogs_->Dialogs().size(), boxes + 1);
        EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), stored);
        EXPECT_EQ(Items(w.DtcPage->PDTC_ListBox), pending);
        EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), memo);
        EXPECT_EQ(w.StartPage->StatusOverview->labMIL_Status->text(), QStringLiteral("On"));
    }
    EXPECT_EQ(sim_->carState().ecus[0].clears, 0);
}

// A clear that is not confirmed leaves the page showing what the car holds,
// never an empty list over codes still stored: the lists are read again after
// the box. With one ECU that refuses, every code is back; where the engine
// cleared and the transmission refused, the transmission's codes are.
TEST_F(PagesTest, RefusedClearReadsTheListsAgainInsteadOfEmptyingThem) {
    struct TCase {
        const char* name;
        std::string scenario;
        QStringList stored, pending;  // after the refused clear
    };
    const TCase cases[] = {
        {"the engine refuses",
         "[ecu engine]\nclear = refuse\n",
         {"P0133", "P0300", "P0420", "P0442"},
         {"P0171", "P0456"}},
        {"the transmission refuses",
         "[ecu transmission]\naddress = 18\nservices = 01 03 04 07\npids = 01\ncontinuous = components\n"
         "stored = P0700\npending = P0715\nclear = refuse\n",
         {"P0700"},
         {"P0715"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TfMain& w = OpenOnSimulator(c.scenario);
        ShowPage("btnFehlercodes");
        w.DtcPage->TroubleCodesRead->click();
        ASSERT_GT(w.DtcPage->DTC_ListBox->count(), 0);
        dialogs_->AddAnswer(TMsgButton::Yes);
        const int before = static_cast<int>(LogEvents().size());
        w.DtcPage->TroubleCodesDelete->click();
        ASSERT_EQ(dialogs_->Dialogs().size(), 2);
        EXPECT_EQ(dialogs_->Dialogs()[1].kind, TMsgKind::Error);
        EXPECT_EQ(dialogs_->Dialogs()[1].text, QStringLiteral("Trouble codes could not be cleared!"));
        EXPECT_EQ(dialogs_->Dialogs()[1].buttons, QList<TMsgButton>{TMsgButton::Ok});
        // The clear, the status, both lists once more, then the freeze frame.
        EXPECT_EQ(SentSince(before).mid(0, 5), (QStringList{"04", "0101", "03", "07", "020000"}));
        EXPECT_EQ(Items(w.DtcPage->DTC_ListBox), c.stored);
        EXPECT_EQ(Items(w.DtcPage->PDTC_ListBox), c.pending);
        EXPECT_TRUE(CodeListRemark(w.DtcPage->StoredOutcome()).isEmpty());
        // The page is shown: the first code is chosen and described again.
        EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), TroubleCodeDescriptions(c.stored.first()).join('\n'));
        // The status read after the refusal shows the lamp as the car has it
        // now: still lit where the engine refused.
        const elmsim::CarState car = sim_->carState();
        const bool lit =
            std::any_of(car.ecus.begin(), car.ecus.end(), [](const auto& ecu) { return ecu.milOn; });
        EXPECT_EQ(lit, c.stored.contains(QStringLiteral("P0133")));
        EXPECT_EQ(w.StartPage->StatusOverview->labMIL_Status->text(),
                  lit ? QStringLiteral("On") : QStringLiteral("Off"));
        window_.reset();
        dialogs_.reset();
        dialogs_ = std::make_unique<TDialogRecorder>();
    }
}

// A word of the chip in place of the reply to "03" or "07", through the real
// port on both chips: the Start page's line for that list says that it was
// not read and why, with a cross; the DTC page's list is empty with its memo
// and the log saying so, after the initialisation and after "Read" alike, and
// the report says "not read". The link is up and the other list is read: the
// lamps stay lit, as after any request the chip answered with a word of its
// own, and no box interrupts.
TEST_F(PagesTest, WordInPlaceOfACodeListIsNotReadNeverAnEmptyList) {
    struct TCase {
        const char* service;
        std::string fault;
        QString remark;
    };
    const TCase cases[] = {
        {"03", "status,cmd=03,word=STOPPED", "not read (interface error: STOPPED)"},
        {"03", "status,cmd=03,word=NO DATA", "not read (no answer: NO DATA)"},
        {"03", "unknown,cmd=03", "not read (interface error: ?)"},
        {"07", "status,cmd=07,word=BUFFER FULL", "not read (interface error: BUFFER FULL)"},
        {"07", "status,cmd=07,word=CAN ERROR", "not read (interface error: CAN ERROR)"},
        // The word a replay gives a request its file does not hold.
        {"03", "status,cmd=03,word=NOT RECORDED", "not read (not in the recording)"},
    };
    for (const char* chip : {"elm323", "elm327"}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(chip) + " " + c.fault);
            TfMain& w = OpenOnSimulator("[faults]\nfault = " + c.fault + "\n", chip);
            const bool stored = QLatin1String(c.service) == QLatin1String("03");
            const QString what = stored ? strStoredCodes : strPendingCodes;
            const QString step = stored ? QStringLiteral("Mode 03 Init, Diagnostic Trouble Codes")
                                        : QStringLiteral("Mode 07 Init, Pending Diagnostic Trouble Codes");
            QListWidget* failed = stored ? w.DtcPage->DTC_ListBox : w.DtcPage->PDTC_ListBox;
            QPlainTextEdit* memo = stored ? w.DtcPage->DTC_Memo : w.DtcPage->PDTC_Memo;
            QListWidget* read = stored ? w.DtcPage->PDTC_ListBox : w.DtcPage->DTC_ListBox;

            const QStringList texts = LogListTexts();
            const QStringList pictures = LogListPictures();
            const qsizetype line = texts.indexOf(step + QStringLiteral(": ") + c.remark);
            ASSERT_GE(line, 0) << texts.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pictures.value(line), QStringLiteral("BMP_ERROR"));
            EXPECT_EQ(pictures.count(QStringLiteral("BMP_ERROR")), 1) << pictures.join(' ').toStdString();
            const QString told = what + QStringLiteral(": ") + c.remark;
            EXPECT_EQ(failed->count(), 0);
            EXPECT_EQ(memo->toPlainText(), told);
            EXPECT_TRUE(LogEvents().contains(QStringLiteral(" - ") + told));
            EXPECT_GT(read->count(), 0);
            for (const TVandrelLed* led : {w.COM_Led, w.ELM_Led, w.ECU_Led}) EXPECT_TRUE(led->LedOn());
            EXPECT_FALSE(LinkFailed);
            EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();

            ShowPage("btnFehlercodes");
            const int before = static_cast<int>(LogEvents().size());
            w.DtcPage->TroubleCodesRead->click();
            EXPECT_TRUE(SentSince(before).contains(QLatin1String(c.service)));
            EXPECT_EQ(failed->count(), 0);
            EXPECT_GT(read->count(), 0);
            // The other list's first code is chosen; the failed one's memo still says why.
            EXPECT_EQ(memo->toPlainText(), told);
            EXPECT_TRUE(LogEvents().mid(before).contains(QStringLiteral(" - ") + told));
            const TReportReadings report = w.ReportReadings();
            EXPECT_EQ(stored ? report.StoredRemark : report.PendingRemark, c.remark);
            EXPECT_TRUE((stored ? report.StoredDtcs : report.PendingDtcs).isEmpty());
            window_.reset();
        }
    }
}

// A confirmed read that finds no code says so beside the empty list; a failed
// one says "not read" with its reason (above), never the same empty face.
TEST_F(PagesTest, AConfirmedEmptyListSaysNoneStored) {
    for (const char* chip : {"elm323", "elm327"}) {
        SCOPED_TRACE(chip);
        TfMain& w = OpenOnSimulator("[ecu engine]\nstored = none\npending = none\n", chip);
        ShowPage("btnFehlercodes");
        QTest::mouseClick(w.DtcPage->TroubleCodesRead, Qt::LeftButton);
        EXPECT_EQ(w.DtcPage->DTC_ListBox->count(), 0);
        EXPECT_EQ(w.DtcPage->PDTC_ListBox->count(), 0);
        EXPECT_EQ(w.DtcPage->DTC_Memo->toPlainText(), strStoredCodes + QStringLiteral(": none stored"));
        EXPECT_EQ(w.DtcPage->PDTC_Memo->toPlainText(), strPendingCodes + QStringLiteral(": none stored"));
        TearDown();
    }
}
