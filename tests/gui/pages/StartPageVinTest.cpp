// The Start page's VIN, calibration IDs and CVNs through the real port against
// the simulator, on cars whose service $09 answers are not the textbook's: the
// right VIN, or "not read (reason)" with a cross on the log's Mode 09 line.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include "PagesFixture.h"
#include "pages/StatusOverview.h"
#include "shell/StartPage.h"

namespace {

std::string ScenarioFile(const char* name) {
    QFile file(QStringLiteral(SIM_SCENARIO_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

QStringList ComboItems(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

TEST_F(PagesTest, StartPageShowsTheVinOrWhyItWasNotRead) {
    struct Case {
        const char* car;
        const char* chip;
        std::string change;  // scenario lines after the file's
        QString vin;         // edVIN's text
        QString remark;      // what the Mode 09 line adds; empty: a tick
    };
    const QString line = QStringLiteral("Mode 09 Init, Vehicle Information");
    const Case cases[] = {
        {"can-padded-vin.ini", "elm327", "", "WVWZZZ1JZ3W386752", ""},
        {"kline-vin-out-of-order.ini", "elm323", "", "WVWZZZ1JZ3W386752", ""},
        {"no-info-bitmap.ini", "elm323", "", "WVWZZZ1JZ3W386752", ""},
        {"no-info-bitmap.ini", "elm327", "", "WVWZZZ1JZ3W386752", ""},
        {"kline-vin-lost-message.ini", "elm323", "", "not read (message 3 missing)",
         "VIN not read (message 3 missing)"},
        // No bitmap and no VIN: asked once, and the car's silence said.
        {"no-info-bitmap.ini", "elm327", "vin = none\n", "not read (no answer: NO DATA)",
         "VIN not read (no answer: NO DATA)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.car) + " " + c.chip + " " + c.change);
        TfMain& w = OpenOnSimulator(ScenarioFile(c.car) + "\n[ecu engine]\n" + c.change, c.chip);
        const TStatusOverview* overview = w.StartPage->StatusOverview;
        EXPECT_EQ(overview->edVIN->text(), c.vin);
        EXPECT_EQ(ComboItems(overview->cbCIN), QStringList({"06A906032HN 3579", "06A906032HN D021"}));
        EXPECT_EQ(ComboItems(overview->cbCVN), QStringList({"5C1E7A93", "0F42D1B6"}));
        const QStringList texts = LogListTexts();
        const QStringList pictures = LogListPictures();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), c.remark.isEmpty() ? line : line + QStringLiteral(": ") + c.remark);
        EXPECT_EQ(pictures.last(),
                  c.remark.isEmpty() ? QStringLiteral("BMP_OK") : QStringLiteral("BMP_ERROR"));
        window_.reset();
    }
}
