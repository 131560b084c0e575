// The sensor data page as it opens: the tabs over their notebook pages, the
// "Real Time Data" view, the strip with Read, Stop, Reset and the counter, and
// the dashboard's read-outs and boxes in their places.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <utility>

#include "SensorPageFixture.h"
#include "pages/DashBoardView.h"
#include "pages/LcdReadout.h"
#include "pages/RealTimeView.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"
#include "widgets/Gauge.h"
#include "widgets/StripChart.h"

namespace {

// Shared by the real time panels and the grid's header, so a change of this colour touches two
// tests.
const QColor kGold(0xFF, 0xD1, 0x57);
const QColor kPale(0xFF, 0xF8, 0xB3);

}  // namespace

TEST_F(SensorPageTest, TabsNameTheirViewsOverTheNotebookPages) {
    TfMain& w = Open();
    ClickNavigation("btnSensorData");
    TSensorDataPage& page = *w.SensorDataPage;
    ASSERT_EQ(w.Notebook->currentWidget(), &page);
    // The captions a user reads, over the pages the program names.
    const char* tabs[] = {"Table Data", "Real Time Data", "Dashboard"};
    const char* pages[] = {"Tabelle", "Einzeln", "Dashboard"};
    // The counts are asserted, not just expected, because the loop below dereferences widget(i),
    // which is null for a page that is not there.
    ASSERT_EQ(page.tcSensordata->count(), 3);
    ASSERT_EQ(page.nbSensordata->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.tcSensordata->tabText(i), QLatin1String(tabs[i])) << i;
        EXPECT_EQ(page.nbSensordata->widget(i)->objectName(), QLatin1String(pages[i])) << i;
    }
    EXPECT_EQ(page.tcSensordata->currentIndex(), 0);
    EXPECT_EQ(page.nbSensordata->currentWidget()->objectName(), QStringLiteral("Tabelle"));
    // Each tab shows its own page, back and forth.
    for (int tab : {2, 1, 0, 2}) {
        // The page opens on tab 0, so each step of 2, 1, 0, 2 is a real change; setting the index
        // already current would signal nothing and prove nothing.
        page.tcSensordata->setCurrentIndex(tab);
        EXPECT_EQ(page.nbSensordata->currentIndex(), tab);
    }
    EXPECT_EQ(page.labLegendEnabled->text(), QStringLiteral("E - Enabled"));
    EXPECT_EQ(page.labLegendSupported->text(), QStringLiteral("S - Supported"));
    EXPECT_EQ(page.cbShowNotSupported->text(), QStringLiteral("Show not Supported"));
}

// Before the car is known the lists offer nothing and the panels show no
// value; the chart fills the page below them.
TEST_F(SensorPageTest, RealTimeDataViewHasTwoEmptyPanelsOverTheChart) {
    TfMain& w = Open();
    ClickNavigation("btnSensorData");
    TSensorDataPage& page = *w.SensorDataPage;
    // The view is brought to the front before anything is measured, as the sizes and positions
    // below come from its layout.
    page.tcSensordata->setCurrentIndex(1);
    TRealTimeView& view = *page.RealTimeView;
    for (QComboBox* list : {view.cbSD1, view.cbSD2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->width(), 205);
        EXPECT_TRUE(list->font().bold());
        EXPECT_FALSE(list->accessibleName().isEmpty());
        const QWidget* panel = list->parentWidget();
        EXPECT_EQ(panel->size(), QSize(221, 105));
        EXPECT_EQ(panel->palette().color(QPalette::Window), kGold);
    }
    for (QLabel* value : {view.FlatPanel23, view.FlatPanel29}) {
        SCOPED_TRACE(value->objectName().toStdString());
        EXPECT_EQ(value->text(), QString());
        EXPECT_EQ(value->size(), QSize(205, 61));
        // pixelSize() is -1 for a font set in points, so this also holds the size to pixels,
        // independent of the screen's resolution.
        EXPECT_EQ(value->font().pixelSize(), 48);
        EXPECT_TRUE(value->font().bold());
        EXPECT_EQ(value->palette().color(QPalette::Window), kPale);
    }
    EXPECT_NE(view.cbSD1->accessibleName(), view.cbSD2->accessibleName());
    // The two panels stand side by side, the chart under them as wide as both.
    const QRect first = view.cbSD1->parentWidget()->geometry();
    const QRect second = view.cbSD2->parentWidget()->geometry();
    EXPECT_EQ(first.y(), second.y());
    // QRect::right() is the last column inside the rectangle: a panel 221 wide at x 0 ends at 220.
    EXPECT_GE(second.x(), first.right());
    // The chart and the panels may have different parents, so both are mapped into the view before
    // their tops are compared.
    const QRect chart(view.chtRealTime->mapTo(&view, QPoint(0, 0)), view.chtRealTime->size());
    const QPoint firstTop = view.cbSD1->parentWidget()->mapTo(&view, QPoint(0, 0));
    EXPECT_GT(chart.top(), firstTop.y() + first.height());
    EXPECT_GE(chart.width(), second.right() - first.left());
    EXPECT_GT(chart.height(), 100);
    EXPECT_LE(chart.bottom(), view.height());
    EXPECT_EQ(view.chtRealTime->SampleCount(0), 0);
}

TEST_F(SensorPageTest, StripStartsStoppedWithTheCounterAtZero) {
    TfMain& w = Open();
    TSensorDataPage& page = *w.SensorDataPage;
    EXPECT_EQ(page.Panel9->height(), 31);
    EXPECT_EQ(page.btnSensorsRead->text(), QStringLiteral("Read"));
    EXPECT_EQ(page.btnSensorsStop->text(), QStringLiteral("Stop"));
    EXPECT_EQ(page.dxButton1->text(), QStringLiteral("Reset"));
    // Read enabled with Stop disabled is the stopped state, the same pair the page returns to when
    // polling ends.
    EXPECT_TRUE(page.btnSensorsRead->isEnabled());
    EXPECT_FALSE(page.btnSensorsStop->isEnabled());
    EXPECT_TRUE(page.dxButton1->isEnabled());
    EXPECT_EQ(page.dxButton1->width(), 41);

    const TLcdReadout& counter = *page.labCounter;
    // The text is the plain number, without leading zeros, although the read-out has six digits;
    // the fixture converts this text to count cycles.
    EXPECT_EQ(counter.Text(), QStringLiteral("0"));
    EXPECT_EQ(counter.digitCount(), 6);
    EXPECT_EQ(counter.size(), QSize(111, 27));
    EXPECT_EQ(counter.BackColor, QColor(0xBA, 0xBA, 0x74));
    EXPECT_EQ(counter.DigitBackColor, QColor(0xA3, 0xA3, 0x52));
    EXPECT_EQ(counter.BevelColor, QColor(Qt::black));
    EXPECT_FALSE(counter.accessibleName().isEmpty());
}

TEST_F(SensorPageTest, DashboardStartsWithItsBoxesTickedAndItsReadOutsOff) {
    TfMain& w = Open();
    const TDashBoardView& dash = *w.SensorDataPage->DashBoardView;
    EXPECT_EQ(dash.palette().color(QPalette::Window), QColor(Qt::black));

    struct Dial {
        const TGauge* gauge;
        QRect geometry;
        const char* caption;
    };
    // The small dials start at y 232, above the large dials' lower edge at 8 + 241 = 249, so the
    // rectangles overlap on purpose of these figures. Each small dial is set in 8 pixels from its
    // large dial's outer edge: 16 against 8 on the left, 481 against 489 on the right.
    const Dial dials[] = {
        {dash.labBD_ANALOG_KMH, {8, 8, 233, 241}, "km/h"},
        {dash.labBD_ANALOG_RPM, {256, 8, 233, 241}, "RPM x1000"},
        {dash.labBD_ANALOG_WATER, {16, 232, 121, 113}, "\u00B0C"},
        {dash.labBD_ANALOG_LOAD, {360, 232, 121, 113}, "Load %"},
    };
    for (const Dial& d : dials) {
        SCOPED_TRACE(d.caption);
        EXPECT_EQ(d.gauge->geometry(), d.geometry);
        EXPECT_EQ(d.gauge->Caption, QString::fromUtf8(d.caption));
        EXPECT_DOUBLE_EQ(d.gauge->Position(), 0);
    }

    struct Readout {
        const TLcdReadout* lcd;
        QRect geometry;
    };
    // Each read-out is centred in its large dial: 80 - 8 and 328 - 256 are both 72, and 72 + 89 +
    // 72 gives the dial's width of 233.
    for (const Readout& r :
         {Readout{dash.labDB_LCD_KMH, {80, 178, 89, 33}}, Readout{dash.labDB_LCD_RPM, {328, 178, 89, 31}}}) {
        SCOPED_TRACE(r.lcd->objectName().toStdString());
        EXPECT_EQ(r.lcd->geometry(), r.geometry);
        EXPECT_EQ(r.lcd->digitCount(), 5);
        EXPECT_EQ(r.lcd->Text(), QStringLiteral("OFF"));
        EXPECT_EQ(r.lcd->BevelColor, QColor(Qt::white));
    }
    // The large dials' captions stand whole above their read-outs.
    for (auto [gauge, lcd] : {std::pair{dash.labBD_ANALOG_KMH, dash.labDB_LCD_KMH},
                              std::pair{dash.labBD_ANALOG_RPM, dash.labDB_LCD_RPM}}) {
        SCOPED_TRACE(gauge->objectName().toStdString());
        // CaptionRect() is in the gauge's own coordinates and the read-out's geometry in its
        // parent's, so the gauge's position is added first. With the gauge at y 8 and the read-out
        // at y 178, the caption must end by 170 inside the gauge.
        const QRectF caption = gauge->CaptionRect().translated(gauge->pos());
        EXPECT_LE(caption.bottom(), lcd->geometry().top());
        // Below the needle's centre cap.
        EXPECT_GT(caption.top(), gauge->Center().y() + gauge->CenterRadius + gauge->y());
    }

    struct Box {
        const QCheckBox* box;
        QPoint at;
    };
    // The right-hand boxes mirror the left ones: 472 + 17 = 489 is the right edge of the engine
    // speed dial, as 8 is the left edge of the road speed dial.
    for (const Box& b : {Box{dash.cbBD_ANALOG_KMH, {8, 200}}, Box{dash.cbBD_ANALOG_WATER, {8, 240}},
                         Box{dash.cbBD_ANALOG_RPM, {472, 200}}, Box{dash.cbBD_ANALOG_LOAD, {472, 240}}}) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        EXPECT_EQ(b.box->geometry(), QRect(b.at, QSize(17, 17)));
        EXPECT_TRUE(b.box->isChecked());
        // A box without a caption is named for the reader and the tooltip.
        EXPECT_FALSE(b.box->accessibleName().isEmpty());
        EXPECT_FALSE(b.box->toolTip().isEmpty());
    }

    // A white tick on black: inside the white frame the box is black, and the
    // tick's middle is white while the box is ticked only.
    QCheckBox& box = *dash.cbBD_ANALOG_KMH;
    // A threshold rather than pure white, so that a smoothed edge of the tick or frame still
    // counts.
    const auto whiteAt = [](const QImage& image, QPoint at) { return qGray(image.pixel(at)) > 200; };
    // A point inside the frame at the lower left that the tick does not cross. It must be fully
    // black even while the box is ticked, which shows that the white at the other point is the
    // tick and not a white fill.
    const QPoint corner(3, 13);
    const QPoint tick(7, 12);
    QImage ticked = box.grab().toImage();
    EXPECT_EQ(qGray(ticked.pixel(corner)), 0);
    EXPECT_TRUE(whiteAt(ticked, tick));
    // Column 0 at half the box's height of 17 is the left side of the frame. It is checked in both
    // states, so a picture that came out all black cannot pass for an unticked box.
    EXPECT_TRUE(whiteAt(ticked, {0, 8}));
    // grab() renders the widget when called, so the new state is in the picture without events
    // being processed in between.
    box.setChecked(false);
    QImage clear = box.grab().toImage();
    EXPECT_FALSE(whiteAt(clear, tick));
    EXPECT_TRUE(whiteAt(clear, {0, 8}));
    box.setChecked(true);
}

TEST_F(SensorPageTest, GridHeaderIsGoldOverGreyCells) {
    TfMain& w = Open();
    ClickNavigation("btnSensorData");
    QTableWidget& grid = *w.SensorDataPage->SensorDataGrid;
    // Before the car is known the grid has a single empty row. Listing the unsupported sensors
    // fills it, which gives the second row whose colour is checked at the end.
    w.SensorDataPage->cbShowNotSupported->click();
    // A selected row would be painted in the highlight colour instead of the cell's grey.
    grid.clearSelection();
    // Header and cells are separate widgets and are grabbed separately, so y starts at 0 in each
    // picture, while the column's x serves for both.
    const QImage header = grid.horizontalHeader()->grab().toImage();
    const QImage cells = grid.viewport()->grab().toImage();
    // Inside the Sensor column, away from the texts and the lines.
    const int x = grid.columnViewportPosition(3) + grid.columnWidth(3) - 4;
    // Sampled near the top and again near the bottom, so a header with a gradient or only partly
    // filled would fail.
    EXPECT_EQ(header.pixelColor(x, 2), kGold);
    EXPECT_EQ(header.pixelColor(x, header.height() - 3), kGold);
    EXPECT_EQ(grid.rowHeight(0), 17);
    EXPECT_EQ(cells.pixelColor(x, 2), QColor(0xF0, 0xF0, 0xF0));
    // Row 1 starts at 17, so this looks at y 25, the middle of the row. Together with the point in
    // row 0 it rules out alternating row colours.
    EXPECT_EQ(cells.pixelColor(x, grid.rowViewportPosition(1) + 8), QColor(0xF0, 0xF0, 0xF0));
}
