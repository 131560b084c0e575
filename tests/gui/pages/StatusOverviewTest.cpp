// The right half of the Start page on its own: initial texts, which flag each
// monitor label shows, the MIL picture in its frame and the flat drop-down
// lists.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "j1979/MonitorStatus.h"
#include "pages/StatusOverview.h"
#include "resources/Bitmaps.h"

namespace {

QString labelText(const TStatusOverview& page, const QString& name) {
    const auto* label = page.findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

enum class TField { ContSupported, ContComplete, NonContSupported, NonContComplete };

// Each monitor label and the flag of the record it shows.
struct TFlagCase {
    const char* label;
    TField field;
    std::size_t index;
};

void setFlag(TMonitorStatus& s, TField field, std::size_t index) {
    switch (field) {
        case TField::ContSupported:
            s.ContinuousSupported[index] = true;
            break;
        case TField::ContComplete:
            s.ContinuousComplete[index] = true;
            break;
        case TField::NonContSupported:
            s.NonContinuousSupported[index] = true;
            break;
        case TField::NonContComplete:
            s.NonContinuousComplete[index] = true;
            break;
    }
}

using enum TField;
const TFlagCase kFlagCases[] = {
    {"labMisfire_S", ContSupported, 0},
    {"labMisfire_C", ContComplete, 0},
    {"labFuelsystem_S", ContSupported, 1},
    {"labFuelsystem_C", ContComplete, 1},
    {"labComponents_S", ContSupported, 2},
    {"labComponents_C", ContComplete, 2},
    {"labCatalyst_S", NonContSupported, 0},
    {"labCatalyst_C", NonContComplete, 0},
    {"labEvaporativesys_S", NonContSupported, 2},
    {"labEvaporativesys_C", NonContComplete, 2},
    {"labOxygensensor_S", NonContSupported, 5},
    {"labOxygensensor_C", NonContComplete, 5},
    {"labOxygensensorheater_S", NonContSupported, 6},
    {"labOxygensensorheater_C", NonContComplete, 6},
};

}  // namespace

TEST(StatusOverviewTest, StartsWithItsInitialTexts) {
    TStatusOverview page;
    EXPECT_EQ(page.labMIL_Status->text(), QStringLiteral("Off"));
    EXPECT_EQ(page.DTCCountLabel->text(), QStringLiteral("0"));
    for (const TFlagCase& c : kFlagCases)
        EXPECT_EQ(labelText(page, QLatin1String(c.label)), QStringLiteral("N/A"));
    EXPECT_TRUE(page.edOBDType->text().isEmpty());
    EXPECT_TRUE(page.edVIN->text().isEmpty());
    EXPECT_TRUE(page.edOBDType->isReadOnly());
    EXPECT_TRUE(page.edVIN->isReadOnly());
    for (const QComboBox* cb : {page.cbCIN, page.cbCVN}) {
        EXPECT_EQ(cb->count(), 0);
        EXPECT_EQ(cb->currentIndex(), -1);
        EXPECT_FALSE(cb->isEditable());
    }
    EXPECT_EQ(page.MIL_Image->pixmap().toImage(), LoadBitmap(QStringLiteral("BMP_MIL_OFF")).toImage());
}

TEST(StatusOverviewTest, EachMonitorLabelShowsItsOwnFlag) {
    TStatusOverview page;
    for (const TFlagCase& c : kFlagCases) {
        TMonitorStatus status;
        setFlag(status, c.field, c.index);
        page.UpdateStatusOverview(status);
        for (const TFlagCase& other : kFlagCases)
            EXPECT_EQ(labelText(page, QLatin1String(other.label)),
                      &other == &c ? QStringLiteral("Yes") : QStringLiteral("No"))
                << "flag of " << c.label << ", label " << other.label;
    }
}

// The monitors past the seven follow them, their names by the engine type.
TEST(StatusOverviewTest, FurtherMonitorsFollowTheEngineType) {
    TStatusOverview page;
    const auto rows = [&page] {
        QStringList texts;
        for (qsizetype i = 0; i < page.MoreMonitorLabels.size(); i += 3)
            if (!page.MoreMonitorLabels[i]->isHidden())
                texts << page.MoreMonitorLabels[i]->text() + ' ' + page.MoreMonitorLabels[i + 1]->text() +
                             ' ' + page.MoreMonitorLabels[i + 2]->text();
        return texts;
    };
    EXPECT_EQ(rows(), (QStringList{"Heated catalyst: N/A N/A", "Secondary air: N/A N/A",
                                   "A/C refrigerant: N/A N/A", "EGR/VVT: N/A N/A"}));
    page.UpdateStatusOverview(DecodeMonitorStatus(QStringLiteral("4101000FE3A1")));
    EXPECT_EQ(rows(), (QStringList{"NMHC catalyst: Yes No", "NOx/SCR: Yes Yes", "Boost pressure: No Yes",
                                   "Exhaust gas sensor: Yes No", "PM filter: Yes Yes", "EGR/VVT: Yes No"}));
    page.UpdateStatusOverview(DecodeMonitorStatus(QStringLiteral("410100076D00")));
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().at(1), QStringLiteral("Secondary air: Yes Yes"));
}

TEST(StatusOverviewTest, MilAndCountFollowTheRecord) {
    TStatusOverview page;
    TMonitorStatus status;
    status.MilOn = true;
    status.DtcCount = 127;
    page.UpdateStatusOverview(status);
    EXPECT_EQ(page.labMIL_Status->text(), QStringLiteral("On"));
    EXPECT_EQ(page.DTCCountLabel->text(), QStringLiteral("127"));
    EXPECT_EQ(page.MIL_Image->pixmap().toImage(), LoadBitmap(QStringLiteral("BMP_MIL_ON")).toImage());
    // The MIL alone goes off; the count and the monitors keep what they showed.
    page.ShowMILStatus(false);
    EXPECT_EQ(page.labMIL_Status->text(), QStringLiteral("Off"));
    EXPECT_EQ(page.DTCCountLabel->text(), QStringLiteral("127"));
    EXPECT_EQ(labelText(page, QStringLiteral("labMisfire_S")), QStringLiteral("No"));
    EXPECT_EQ(page.MIL_Image->pixmap().toImage(), LoadBitmap(QStringLiteral("BMP_MIL_OFF")).toImage());
}

TEST(StatusOverviewTest, MilPictureShowsWholeInsideItsBlackFrame) {
    TStatusOverview page;
    page.resize(260, 460);
    page.ShowMILStatus(true);
    page.show();
    auto* frame = page.findChild<QFrame*>(QStringLiteral("FlatPanel8"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(page.MIL_Image->size(), QSize(48, 32));
    const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(50, 34));
    const QImage picture =
        LoadBitmap(QStringLiteral("BMP_MIL_ON")).toImage().convertToFormat(QImage::Format_RGB32);
    QStringList differing;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (shot.pixel(x + 1, y + 1) != picture.pixel(x, y))
                differing << QStringLiteral("(%1, %2)").arg(x).arg(y);
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " pixels differ, first "
                                     << differing.mid(0, 3).join(QStringLiteral(", ")).toStdString();
    for (int x = 0; x < shot.width(); ++x) {
        EXPECT_EQ(shot.pixelColor(x, 0), QColor(Qt::black)) << x;
        EXPECT_EQ(shot.pixelColor(x, shot.height() - 1), QColor(Qt::black)) << x;
    }
}

TEST(StatusOverviewTest, DropDownListsAreFlatGrey) {
    TStatusOverview page;
    page.resize(260, 460);
    page.show();
    const QColor grey(0xF0, 0xF0, 0xF0);
    for (QComboBox* cb : {page.cbCIN, page.cbCVN}) {
        const QImage shot = cb->grab().toImage();
        // Left of the arrow, inside the border: one colour, top to bottom.
        QStringList other;
        for (int y = 2; y < shot.height() - 2; ++y)
            for (int x = 3; x < shot.width() / 2; ++x)
                if (shot.pixelColor(x, y) != grey)
                    other << QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(shot.pixelColor(x, y).name());
        EXPECT_TRUE(other.isEmpty()) << cb->objectName().toStdString() << ": "
                                     << other.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    }
}

TEST(StatusOverviewTest, VehicleInformationChoosesTheFirstEntries) {
    TStatusOverview page;
    page.ShowVehicleInformation(QStringLiteral("WVWZZZ1JZ3W386752"),
                                {QStringLiteral("A"), QStringLiteral("B")}, {});
    EXPECT_EQ(page.edVIN->text(), QStringLiteral("WVWZZZ1JZ3W386752"));
    EXPECT_EQ(page.cbCIN->count(), 2);
    EXPECT_EQ(page.cbCIN->currentText(), QStringLiteral("A"));
    EXPECT_EQ(page.cbCVN->count(), 0);
    EXPECT_EQ(page.cbCVN->currentIndex(), -1);
}
