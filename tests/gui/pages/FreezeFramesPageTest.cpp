// The "FreezeFrames" page: its layout, the grid's widths and drawing, and the
// fill by the initialisation against the simulator.
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include "PagesFixture.h"
#include "j1979/OBD_J1979.h"
#include "j1979/Units.h"
#include "pages/FreezeFramesPage.h"
#include "resources/Bitmaps.h"
#include "tools/GeneralOptionsPage.h"
#include "tools/Report.h"

namespace {

QStringList column(const QTableWidget* grid, int c) {
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << (grid->item(r, c) != nullptr ? grid->item(r, c)->text() : QString());
    return cells;
}

}  // namespace

TEST_F(PagesTest, FreezeFramesPageHasItsLayout) {
    TfMain& w = Open();
    ShowPage("btnFreezeFrames");
    TFreezeFramesPage* page = w.FreezeFramesPage;
    QStringList headings;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (l->palette().color(QPalette::Window) == QColor(0xA0, 0x96, 0x83))
            headings << l->text() + (l->font().bold() ? QStringLiteral(" (bold)") : QString());
    EXPECT_EQ(headings, (QStringList{"Freeze Frames (bold)", "DTC", "DTC-Description"}));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("FlatPanel12"))->height(), 120);

    const QSpinBox* frame = page->FlatSpinEditInteger1;
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(frame->minimum(), 0);
    EXPECT_EQ(frame->maximum(), 0);
    EXPECT_EQ(frame->value(), 0);
    QStringList strip;
    for (const QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == QLatin1String("Frame") || l->text() == QLatin1String("- OBD-II Mandated"))
            strip << l->text();
    EXPECT_EQ(strip, (QStringList{"Frame", "- OBD-II Mandated"}));

    const QColor grey(0xF0, 0xF0, 0xF0);
    EXPECT_EQ(page->listboxDTCFreezeFrames->width(), 95);
    EXPECT_TRUE(page->listboxDTCFreezeFrames->isSortingEnabled());
    EXPECT_EQ(page->listboxDTCFreezeFrames->palette().color(QPalette::Base), grey);
    EXPECT_EQ(page->listboxDTCFreezeFrames->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(page->memoDTCDescriptionFreezeFrames->isReadOnly());
    EXPECT_EQ(page->memoDTCDescriptionFreezeFrames->palette().color(QPalette::Base), grey);
    EXPECT_EQ(page->memoDTCDescriptionFreezeFrames->frameShape(), QFrame::NoFrame);

    const QTableWidget* grid = page->gridFreezeFrames;
    ASSERT_EQ(grid->columnCount(), 4);
    // The narrow PID column keeps its 27 pixels whatever the style's smallest
    // section would be for the font.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid->columnWidth(c), TFreezeFramesPage::kColumnWidths[c]) << c;
    EXPECT_EQ(grid->columnWidth(0), 27);
    QStringList heads;
    for (int c = 0; c < 4; ++c) heads << grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(heads, (QStringList{"PID", "Sensor", "Value", ""}));
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->rowHeight(0), 17);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_EQ(grid->frameShape(), QFrame::NoFrame);
}

TEST_F(PagesTest, FreezeFramesPageIsFilledFromTheSimulatorsFrame) {
    TfMain& w = OpenOnSimulator();
    const TFreezeFramesPage* page = w.FreezeFramesPage;
    EXPECT_EQ(Items(page->listboxDTCFreezeFrames), QStringList{"P0133"});
    EXPECT_EQ(page->memoDTCDescriptionFreezeFrames->toPlainText(),
              TroubleCodeDescriptions(QStringLiteral("P0133")).join('\n'));
    EXPECT_FALSE(page->memoDTCDescriptionFreezeFrames->toPlainText().isEmpty());
    // The frame's PIDs ($03-$09, $0B-$11) in PID order, with names, values and units.
    const QTableWidget* grid = page->gridFreezeFrames;
    EXPECT_EQ(column(grid, 0), (QStringList{"03", "04", "05", "06", "07", "08", "09", "0B", "0C", "0D", "0E",
                                            "0F", "10", "11"}));
    const QStringList values = column(grid, 2);
    EXPECT_FALSE(values.contains(QStringLiteral("Error"))) << values.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(values.contains(QString()));
    const int speedRow = static_cast<int>(column(grid, 0).indexOf(QStringLiteral("0D")));
    EXPECT_EQ(grid->item(speedRow, 1)->text(), (*FreezeSensorTable)[12].Name);
    EXPECT_EQ(grid->item(speedRow, 3)->text(), (*FreezeSensorTable)[12].Unit);
}

// A frame that keeps PIDs above $20: they follow the others, read with
// service $02 from the frame's own bitmaps.
TEST_F(PagesTest, FreezeFramesPageShowsThePidsAboveTheFirstBitmap) {
    TfMain& w = OpenOnSimulator(
        "[ecu engine]\npids = 01 03-15 18 19 1C 1F 24 2F 31 34 42 45 46 5C\nfreeze-pids = 03-09 0B-11 2F 46 "
        "5C\n");
    const QTableWidget* grid = w.FreezeFramesPage->gridFreezeFrames;
    const QStringList pids = column(grid, 0);
    ASSERT_EQ(pids.mid(pids.size() - 3), (QStringList{"2F", "46", "5C"}));
    const int fuel = static_cast<int>(pids.indexOf(QStringLiteral("2F")));
    EXPECT_EQ(grid->item(fuel, 1)->text(), QStringLiteral("Fuel Tank Level Input"));
    EXPECT_TRUE(grid->item(fuel, 2)->text().contains(QLatin1Char('.')))
        << grid->item(fuel, 2)->text().toStdString();
    EXPECT_EQ(grid->item(fuel, 3)->text(), QStringLiteral("%"));
    EXPECT_EQ(grid->item(fuel + 1, 2)->text(), QStringLiteral("20"));
}

// "System: Metric / US" shows the frame read in the other units at once,
// from the metric values kept of the read, and so does the open report; back
// to metric gives the texts as read.
TEST_F(PagesTest, FreezeFramesPageAndTheOpenReportFollowTheUnitChoiceAtOnce) {
    struct TMetricAfter {
        ~TMetricAfter() { SetUnitSystem(TUnitSystem::Metric); }
    } metricAfter;
    TfMain& w = OpenOnSimulator(
        "[ecu engine]\npids = 01 03-15 18 19 1C 1F 24 2F 31 34 42 45 46 5C\nfreeze-pids = 03-09 0B-11 2F 46 "
        "5C\n");
    TfReport report(&w);
    const QTableWidget* grid = w.FreezeFramesPage->gridFreezeFrames;
    const auto cells = [&](const char* pid) {
        const int r = static_cast<int>(column(grid, 0).indexOf(QLatin1String(pid)));
        return r < 0 ? QStringList{}
                     : QStringList{grid->item(r, 2)->text().trimmed(), grid->item(r, 3)->text()};
    };
    // The frame was stored at 100 km/h; the ambient air is 20 °C.
    const QStringList metric[] = {cells("0D"), cells("46"), cells("04"), cells("0B")};
    EXPECT_EQ(metric[0], (QStringList{"100", "km/h"}));
    EXPECT_EQ(metric[1], (QStringList{"20", "\u00B0C"}));
    const auto reportText = [&] {
        QStringList lines;
        const TReportContent& c = report.Content();
        for (const TReportBlock* b : {&c.FreezeFrame, &c.Snapshot}) {
            lines << b->Lead;
            for (const QStringList& column : b->Columns) lines << column;
        }
        return lines.join('\n');
    };
    w.btnPrint->click();
    ASSERT_NE(report.PreviewWindow(), nullptr);
    EXPECT_TRUE(reportText().contains(QStringLiteral("Vehicle Speed: 100 km/h")))
        << reportText().toStdString();

    w.GeneralOptionsPage->rbUS->click();
    EXPECT_EQ(cells("0D"), (QStringList{"62", "mph"}));
    EXPECT_EQ(cells("46"), (QStringList{"68", "\u00B0F"}));
    EXPECT_EQ(cells("04"), metric[2]);  // % stays
    EXPECT_EQ(cells("0B")[1], QStringLiteral("inHg"));
    EXPECT_TRUE(reportText().contains(QStringLiteral("Vehicle Speed: 62 mph"))) << reportText().toStdString();
    EXPECT_TRUE(reportText().contains(QStringLiteral("Ambient Air Temperature: 68 \u00B0F")))
        << reportText().toStdString();

    w.GeneralOptionsPage->rbMetric->click();
    const char* const pids[] = {"0D", "46", "04", "0B"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cells(pids[k]), metric[k]) << pids[k];
    EXPECT_TRUE(reportText().contains(QStringLiteral("Vehicle Speed: 100 km/h")))
        << reportText().toStdString();
    report.PreviewWindow()->close();
}

TEST_F(PagesTest, FreezeFrameCodeWithoutDescriptionSaysSo) {
    WriteDescriptions({"P0300 Random misfire"});
    TfMain& w = OpenOnSimulator();
    EXPECT_EQ(Items(w.FreezeFramesPage->listboxDTCFreezeFrames), QStringList{"P0133"});
    EXPECT_EQ(w.FreezeFramesPage->memoDTCDescriptionFreezeFrames->toPlainText(),
              QStringLiteral("no description available"));
}

// The code read failed on the car: the memo says so and why instead of an
// empty list that reads as "no code"; the frame's values are still shown.
TEST_F(PagesTest, FreezeFramesPageSaysTheCodeWasNotRead) {
    TfMain& w = OpenOnSimulator("[faults]\nfault = status,cmd=020200,word=STOPPED\n");
    EXPECT_EQ(w.FreezeFramesPage->listboxDTCFreezeFrames->count(), 0);
    EXPECT_EQ(w.FreezeFramesPage->memoDTCDescriptionFreezeFrames->toPlainText(),
              QStringLiteral("Freeze frame code: not read (interface error: STOPPED)"));
    EXPECT_GT(w.FreezeFramesPage->gridFreezeFrames->rowCount(), 1);
}

// The demo table's freeze frame: the code and the values of the PIDs of its
// bitmap, each read.
TEST_F(PagesTest, FreezeFramesPageInDemoModeShowsTheDemosFrame) {
    TfMain& w = OpenDemo();
    const QTableWidget* grid = w.FreezeFramesPage->gridFreezeFrames;
    EXPECT_EQ(column(grid, 0), (QStringList{"03", "04", "05", "06", "07", "0C", "0D"}));
    QStringList values;
    for (const QString& value : column(grid, 2)) values << value.trimmed();
    EXPECT_EQ(values, (QStringList{"closed loop", "20.0", "40", "0.0", "1.6", "1123", "0"}));
    EXPECT_EQ(Items(w.FreezeFramesPage->listboxDTCFreezeFrames), QStringList{"P0125"});
}

TEST_F(PagesTest, FreezeFrameGridDrawsValuesRightAlignedOnItsColours) {
    TfMain& w = OpenOnSimulator();
    ShowPage("btnFreezeFrames");
    QTableWidget* grid = w.FreezeFramesPage->gridFreezeFrames;
    grid->clearSelection();
    ASSERT_GT(grid->rowCount(), 3);
    const QImage cells = grid->viewport()->grab().toImage();
    const QColor grey(0xF0, 0xF0, 0xF0);
    for (int r = 0; r < 3; ++r) {
        const QRect value = grid->visualRect(grid->model()->index(r, 2));
        // The rightmost ink of the value sits 2 pixels (give or take the
        // glyph's own edge) left of the cell's right border.
        int rightmost = -1;
        for (int x = value.right(); x >= value.left() && rightmost < 0; --x)
            for (int y = value.top(); y <= value.bottom(); ++y)
                if (cells.pixelColor(x, y) != grey) {
                    rightmost = x;
                    break;
                }
        EXPECT_GE(rightmost, value.right() - 4) << "row " << r;
        EXPECT_LE(rightmost, value.right() - 1) << "row " << r;
        // The PID stays at the left of its cell.
        const QRect pid = grid->visualRect(grid->model()->index(r, 0));
        EXPECT_EQ(cells.pixelColor(pid.right() - 1, pid.center().y()), grey) << "row " << r;
    }
    if (const QByteArray dir = qgetenv("TORQLYN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/freeze-frames-page.png")));
    }
    // The unit header has no text: its colour shows alone.
    const QImage header = grid->horizontalHeader()->grab().toImage();
    const int unitX = grid->horizontalHeader()->sectionViewportPosition(3) + 30;
    EXPECT_EQ(header.pixelColor(unitX, header.height() / 2), QColor(0xFF, 0xD1, 0x57));
}
