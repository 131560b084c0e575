// How the log list draws its lines: 19-pixel items on the list's grey, the
// picture at (3, 3) with its fuchsia left out, and the selection colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "link/LogList.h"
#include "pages/PageBitmaps.h"
#include "shell/LogListBox.h"

namespace {

const QColor kFuchsia(255, 0, 255);
const QColor kGreen(0, 160, 0);
const QColor kListGrey(240, 240, 240);

// A 15 x 13 picture: green with a fuchsia border one pixel wide, the fuchsia
// transparent as in the program's pictures.
QPixmap framedPicture() {
    QImage image(15, 13, QImage::Format_RGB32);
    image.fill(kFuchsia);
    QPainter(&image).fillRect(1, 1, 13, 11, kGreen);
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(picture.createMaskFromColor(kFuchsia, Qt::MaskInColor));
    return picture;
}

class LogListBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pictures_.ok = framedPicture();
        items_.AddLogLine(QStringLiteral("Port: COM1 ready"), QStringLiteral("BMP_OK"));
        items_.AddLogLine(QStringLiteral("text only"), QString());
        box_.resize(273, 100);
        box_.show();
    }
    QImage Shot() { return box_.viewport()->grab().toImage(); }

    TBitmapSet pictures_;
    TLogList items_;
    TLogListBox box_{&items_, pictures_};
};

TEST_F(LogListBoxTest, ItemsAre19PixelsHighWithThePictureAtThreeThree) {
    EXPECT_EQ(box_.visualRect(items_.index(0)).height(), 19);
    EXPECT_EQ(box_.visualRect(items_.index(1)).top(), 19);
    const QImage shot = Shot();
    // The fuchsia frame of the picture is not drawn, its green inside is.
    EXPECT_EQ(shot.pixelColor(3, 3), kListGrey);
    EXPECT_EQ(shot.pixelColor(4, 4), kGreen);
    EXPECT_EQ(shot.pixelColor(16, 14), kGreen);
    EXPECT_EQ(shot.pixelColor(17, 15), kListGrey);
    // The text-only line has no picture where the first has one.
    EXPECT_NE(shot.pixelColor(10, 19 + 8), kGreen);
}

TEST_F(LogListBoxTest, SelectedItemIsFilledWithTheSelectionColour) {
    box_.setCurrentIndex(items_.index(0));
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(1, 1), box_.palette().color(QPalette::Highlight));
    EXPECT_EQ(shot.pixelColor(4, 4), kGreen);
    EXPECT_EQ(shot.pixelColor(1, 19 + 1), kListGrey);
}

}  // namespace

// A line wider than the list is cut on screen; its tooltip holds it whole and
// the list scrolls sideways to it.
TEST_F(LogListBoxTest, ALongLineIsReadableInFull) {
    const QString line = QStringLiteral(
        "Mode 01 Init, Monitor Status: not read (the answer \"41 01 83 07\" is cut short or garbled)");
    items_.AddLogLine(line, QStringLiteral("BMP_ERROR"));
    QApplication::processEvents();
    const QModelIndex index = items_.index(2);
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), line);
    ASSERT_GT(box_.fontMetrics().horizontalAdvance(line), box_.viewport()->width());
    EXPECT_GT(box_.horizontalScrollBar()->maximum(), 0);
}
