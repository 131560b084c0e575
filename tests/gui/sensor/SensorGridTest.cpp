// The sensor grid: what it lists before and after the initialisation and with
// "Show not Supported", the E cell's click, and how the E, S and Value cells
// are drawn.
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "SensorPageFixture.h"
#include "j1979/SensorPolling.h"
#include "pages/SensorDataPage.h"
#include "shell/Main.h"

namespace {

QStringList Column(const QTableWidget& grid, int col) {
    QStringList texts;
    for (int r = 0; r < grid.rowCount(); ++r)
        texts << (grid.item(r, col) ? grid.item(r, col)->text() : QString());
    return texts;
}

// Every PID that has a row of its own, $03 to $C4: not the monitor status and
// the freeze frame code ($01, $02), the OBD type ($1C), the run time ($1F) and
// the bitmaps ($20, $40 ...).
QStringList ListedPids() {
    QStringList pids;
    for (int pid = 0x03; pid <= 0xC4; ++pid)
        if (pid != 0x1C && pid != 0x1F && pid % 0x20 != 0)
            pids << QStringLiteral("%1").arg(pid, 2, 16, QLatin1Char('0')).toUpper();
    return pids;
}

void MouseUpOn(QTableWidget& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    const QRect cell = grid.visualRect(grid.model()->index(row, col));
    QTest::mouseClick(grid.viewport(), button, {}, cell.center());
}

}  // namespace

TEST_F(SensorPageTest, GridBeforeInitialisationAndWithShowNotSupported) {
    TfMain& w = Open();
    TSensorDataPage& page = *w.SensorDataPage;
    QTableWidget& grid = *page.SensorDataGrid;
    EXPECT_EQ(grid.columnCount(), 6);
    const int widths[] = {15, 17, 22, 228, 101, 42};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(grid.columnWidth(c), widths[c]) << c;
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 17);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(page.cbShowNotSupported->isChecked());
    // The header and one empty row.
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(Column(grid, 2), QStringList{QString()});

    page.cbShowNotSupported->click();
    // Past $20 too: the rows a car rarely has are listed with the others.
    const qsizetype listed = ListedPids().size();
    ASSERT_EQ(listed, 186);
    EXPECT_EQ(Column(grid, 2), ListedPids());
    EXPECT_EQ(Column(grid, 0), QStringList(listed, QStringLiteral("0")));
    EXPECT_EQ(Column(grid, 1), QStringList(listed, QStringLiteral("0")));
    EXPECT_EQ(Column(grid, 4), QStringList(listed, QStringLiteral("N/A")));
    EXPECT_EQ(grid.item(static_cast<int>(listed) - 1, 2)->text(), QStringLiteral("C4"));
    EXPECT_EQ(grid.item(2, 3)->text(), QStringLiteral("Engine Coolant Temperature"));
    EXPECT_EQ(grid.item(2, 5)->text(), QString::fromUtf8("\u00B0C"));

    // Cleared again: no row of the full list lingers.
    page.cbShowNotSupported->click();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(Column(grid, 2), QStringList{QString()});
}

TEST_F(SensorPageTest, GridAfterInitialisationListsTheSupportedRowsEnabled) {
    TSensorDataPage& page = OpenPage();
    QTableWidget& grid = *page.SensorDataGrid;
    EXPECT_EQ(Column(grid, 2), (QStringList{"04", "05", "0C", "0D", "0F"}));
    EXPECT_EQ(Column(grid, 0), QStringList(5, QStringLiteral("1")));
    EXPECT_EQ(Column(grid, 1), QStringList(5, QStringLiteral("1")));
    // Not read yet: empty, not a "0" that would pass for a measurement.
    EXPECT_EQ(Column(grid, 4), QStringList(5, QString()));
    EXPECT_EQ(Column(grid, 5), (QStringList{"%", QString::fromUtf8("\u00B0C"), "U/min", "km/h", "°C"}));

    // With the unsupported ones: their S is a cross and E empty.
    page.cbShowNotSupported->click();
    EXPECT_EQ(Column(grid, 2), ListedPids());
    const QStringList pids = Column(grid, 2);
    const QStringList supported = Column(grid, 1);
    for (qsizetype i = 0; i < pids.size(); ++i) {
        const bool isSupported = QStringList{"04", "05", "0C", "0D", "0F"}.contains(pids[i]);
        EXPECT_EQ(supported[i], isSupported ? QStringLiteral("1") : QStringLiteral("0"))
            << pids[i].toStdString();
    }
}

TEST_F(SensorPageTest, ECellClickTogglesTheRowAndNothingElseReacts) {
    TSensorDataPage& page = OpenPage();
    QTableWidget& grid = *page.SensorDataGrid;
    const TSensorData& row0D = (*SensorTable)[0x0D - 1];
    ASSERT_EQ(grid.item(3, 2)->text(), QStringLiteral("0D"));

    MouseUpOn(grid, 3, 0);
    EXPECT_EQ(grid.item(3, 0)->text(), QStringLiteral("0"));
    EXPECT_FALSE(RowEnabled(row0D));
    // Not refilled by the click: the value (none read yet) stays until the next fill.
    EXPECT_EQ(grid.item(3, 4)->text(), QString());
    // Any button.
    MouseUpOn(grid, 3, 0, Qt::RightButton);
    EXPECT_EQ(grid.item(3, 0)->text(), QStringLiteral("1"));
    EXPECT_TRUE(RowEnabled(row0D));

    for (int col = 1; col < 6; ++col) MouseUpOn(grid, 3, col);
    EXPECT_EQ(grid.item(3, 0)->text(), QStringLiteral("1"));
    EXPECT_TRUE(RowEnabled(row0D));
    // The header is no data row.
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
    EXPECT_EQ(Column(grid, 0), QStringList(5, QStringLiteral("1")));

    // A disabled row reads "N/A" at the next fill.
    MouseUpOn(grid, 3, 0);
    page.FillSensorGrid();
    EXPECT_EQ(grid.item(3, 4)->text(), QStringLiteral("N/A"));
}

TEST_F(SensorPageTest, GridDrawsTheBoxesTheTickAndTheRightAlignedValue) {
    TSensorDataPage& page = OpenPage();
    QTableWidget& grid = *page.SensorDataGrid;
    page.cbShowNotSupported->click();
    // Row 0 is PID 03 (unsupported), row 1 PID 04 (supported, enabled).
    grid.item(1, 4)->setText(QStringLiteral("12.5"));
    grid.clearSelection();
    const QImage image = grid.viewport()->grab().toImage();
    auto cell = [&](int row, int col) { return grid.visualRect(grid.model()->index(row, col)); };
    auto countColour = [&](const QRect& rect, auto pred) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) n += pred(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto green = [](const QColor& c) { return c.green() > 100 && c.red() < 100 && c.blue() < 100; };
    auto red = [](const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    auto dark = [](const QColor& c) { return c.lightness() < 100; };
    // S: a green tick for the supported row, a red cross for the other.
    EXPECT_GT(countColour(cell(1, 1), green), 5);
    EXPECT_EQ(countColour(cell(1, 1), red), 0);
    EXPECT_GT(countColour(cell(0, 1), red), 5);
    EXPECT_EQ(countColour(cell(0, 1), green), 0);
    // E: the ticked box has its tick inside the frame, the empty one nothing.
    auto inside = [&](int row) { return cell(row, 0).adjusted(3, 4, -3, -3); };
    EXPECT_GT(countColour(inside(1), dark), 3);
    EXPECT_EQ(countColour(inside(0), dark), 0);

    // The value's ink ends 2 pixels left of the cell's right border (a little
    // more for the glyph's own bearing) and starts far from its left.
    const QRect value = cell(1, 4);
    int left = value.right(), right = value.left();
    for (int x = value.left(); x <= value.right(); ++x)
        if (countColour(QRect(x, value.top(), 1, value.height()), dark) > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GE(right, value.right() - 5);
    EXPECT_LE(right, value.right() - 2);
    EXPECT_GT(left - value.left(), value.width() / 2);
    // The sensor name is left-aligned.
    const QRect name = cell(1, 3);
    int nameLeft = name.right();
    for (int x = name.left(); x <= name.right(); ++x)
        if (countColour(QRect(x, name.top(), 1, name.height()), dark) > 0) {
            nameLeft = x;
            break;
        }
    EXPECT_LT(nameLeft - name.left(), 8);
}

// The grid is refilled after every polling cycle: a user who has scrolled
// down to a row, or chosen one, keeps it.
TEST_F(SensorPageTest, RefillKeepsTheScrollPositionAndTheChosenRow) {
    TSensorDataPage& page = OpenPage();
    QTableWidget& grid = *page.SensorDataGrid;
    page.cbShowNotSupported->click();
    ASSERT_EQ(grid.rowCount(), ListedPids().size());
    QCoreApplication::processEvents();
    QScrollBar* bar = grid.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "all rows fit; nothing to scroll";
    bar->setValue(bar->maximum());
    const int chosen = grid.rowCount() - 2;
    MouseUpOn(grid, chosen, 3);
    ASSERT_EQ(grid.currentRow(), chosen);
    const int scrolled = bar->value();

    page.FillSensorGrid();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(grid.currentRow(), chosen);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(chosen, QModelIndex()));
}
