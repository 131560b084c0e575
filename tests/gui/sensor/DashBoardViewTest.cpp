// The dashboard's update on its own: the conversions of the value texts, what
// a switched-off quantity shows, and where a text that is no number stops it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

#include "j1979/DashBoard.h"
#include "j1979/Helpers.h"
#include "pages/DashBoardView.h"
#include "pages/LcdReadout.h"
#include "pages/TextToNumber.h"
#include "widgets/Gauge.h"

namespace {

// Tests the dashboard without a polling thread or a port: value texts and their on-flags are
// written straight into the global DashBoard record, UpdateDashBoard carries them into the view,
// and needles, read-outs and check boxes are read back. The fixture creates that record before
// each test body and releases it afterwards. The views are locals of the test bodies, so they are
// gone before the record is. The default locale is saved as well, because the conversion of texts
// with decimals depends on it.
class DashBoardViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = QLocale();
        CreateDashBoard();
        DashBoard->SwitchAllOn();
    }
    void TearDown() override {
        ReleaseDashBoard();
        // The default locale is process-wide, and the conversion test leaves it German; without
        // this, later tests would expect a decimal comma.
        QLocale::setDefault(saved_);
    }
    QLocale saved_;
};

TEST_F(DashBoardViewTest, TextsConvertAsTheRunTimeConvertsThem) {
    // Fixes the decimal separator to a point, whatever the machine's own locale is.
    QLocale::setDefault(QLocale::c());
    struct IntCase {
        const char* text;
        bool ok;
        long long value;
    };
    // Leading blanks and a sign directly before the digits are accepted, but a trailing blank is
    // not: "  750" gives 750, "750 " throws. The value of a refused case is never looked at.
    const IntCase ints[] = {
        {"  750", true, 750}, {"-40", true, -40}, {"+7", true, 7},    {"0", true, 0},     {"750 ", false, 0},
        {"Error", false, 0},  {"", false, 0},     {" - 4", false, 0}, {"12.5", false, 0}, {"$1F", false, 0},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_EQ(TextToInt(QString::fromLatin1(c.text)), c.value);
        else
            EXPECT_THROW(TextToInt(QString::fromLatin1(c.text)), EConvertError);
    }
    struct FloatCase {
        const char* text;
        bool ok;
        double value;
    };
    // Unlike the integer conversion, this one takes blanks on both sides: " 100.0 " gives 100.
    const FloatCase floats[] = {
        {" 0.0", true, 0.0}, {"50.2", true, 50.2}, {" 100.0 ", true, 100.0}, {"-3.9", true, -3.9},
        {"7", true, 7.0},    {"Error", false, 0},  {"50,2", false, 0},       {"", false, 0},
        {".", false, 0},     {"1.2.3", false, 0},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.text);
        if (c.ok)
            EXPECT_DOUBLE_EQ(TextToFloat(QString::fromLatin1(c.text)), c.value);
        else
            EXPECT_THROW(TextToFloat(QString::fromLatin1(c.text)), EConvertError);
    }
    // The separator is the one the decoding wrote.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(TextToFloat(QStringLiteral("50,2")), 50.2);
    EXPECT_THROW(TextToFloat(QStringLiteral("50.2")), EConvertError);
}

TEST_F(DashBoardViewTest, UpdateShowsTheTextsAndMovesTheNeedles) {
    TDashBoardView view;
    // The order is vehicle speed, engine speed, coolant, load, each text followed by its on-flag.
    DashBoard->SetValues({"88", true, " 3000", true, "-12", true, " 42.7", true});
    view.UpdateDashBoard();
    EXPECT_EQ(view.labDB_LCD_RPM->Text(), QStringLiteral(" 3000"));
    // The engine speed dial is scaled in thousands, so 3000 puts the needle at 3.0, while the
    // read-out keeps the text with its leading blank.
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_RPM->Position(), 3.0);
    EXPECT_EQ(view.labDB_LCD_KMH->Text(), QStringLiteral("88"));
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_KMH->Position(), 88);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_WATER->Position(), -12);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_LOAD->Position(), 42.7);
}

TEST_F(DashBoardViewTest, SwitchedOffQuantitiesClearTheirBoxesAtTheUpdate) {
    TDashBoardView view;
    // The switched-off quantities still carry number texts, so "OFF" and the needle at 0 can only
    // come from the flags.
    DashBoard->SetValues({"88", false, " 3000", true, "-12", false, " 42.7", true});
    view.UpdateDashBoard();
    EXPECT_FALSE(view.cbBD_ANALOG_KMH->isChecked());
    EXPECT_EQ(view.labDB_LCD_KMH->Text(), QStringLiteral("OFF"));
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_KMH->Position(), 0);
    EXPECT_FALSE(view.cbBD_ANALOG_WATER->isChecked());
    EXPECT_TRUE(view.cbBD_ANALOG_RPM->isChecked());
    EXPECT_TRUE(view.cbBD_ANALOG_LOAD->isChecked());

    // Ticking again sets only the flag; the display follows at the next update.
    view.cbBD_ANALOG_KMH->click();
    EXPECT_TRUE(DashBoard->Values().KmhOn);
    EXPECT_EQ(view.labDB_LCD_KMH->Text(), QStringLiteral("OFF"));
}

TEST_F(DashBoardViewTest, TextThatIsNoNumberStopsTheUpdateAtItsStep) {
    TDashBoardView view;
    DashBoard->SetValues({"88", true, " 3000", true, "Error", true, " 42.7", true});
    EXPECT_THROW(view.UpdateDashBoard(), EConvertError);
    // Engine and vehicle speed came first; load, after coolant, did not run.
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_RPM->Position(), 3.0);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_KMH->Position(), 88);
    // A new gauge stands at 0, so this shows that 42.7 never reached it.
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_LOAD->Position(), 0);
    // What the line under the page will say.
    EXPECT_EQ(view.LastFailure(), QStringLiteral("coolant temperature (PID 05) was not answered"));

    DashBoard->SetValues({"88", true, "fast", true, "50", true, " 42.7", true});
    EXPECT_THROW(view.UpdateDashBoard(), EConvertError);
    // The text "Error" is reported as not answered, whereas other unreadable text is quoted.
    EXPECT_EQ(view.LastFailure(), QStringLiteral("engine speed (PID 0C) read \"fast\", which is no number"));
    // The read-out takes the text before the conversion throws, so it shows what was read.
    EXPECT_EQ(view.labDB_LCD_RPM->Text(), QStringLiteral("fast"));
}

// A quantity not read yet (ticked again in the middle of a cycle) leaves its
// needle and shows an empty read-out; the update goes on past it.
TEST_F(DashBoardViewTest, TextNeverReadLeavesTheNeedleAndTheUpdateGoesOn) {
    TDashBoardView view;
    // Gives the needles non-zero positions first, so that one left alone can be told from one
    // reset to 0.
    DashBoard->SetValues({"88", true, " 3000", true, "90", true, " 42.7", true});
    view.UpdateDashBoard();
    // An empty text would make the conversion throw, so the update has to pass over it before
    // converting.
    DashBoard->SetValues({"", true, "", true, "", true, " 12.5", true});
    EXPECT_NO_THROW(view.UpdateDashBoard());
    EXPECT_TRUE(view.LastFailure().isEmpty());
    EXPECT_EQ(view.labDB_LCD_KMH->Text(), QString());
    EXPECT_EQ(view.labDB_LCD_RPM->Text(), QString());
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_RPM->Position(), 3.0);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_WATER->Position(), 90);
    // Load comes after the three empty quantities, so its move from 42.7 to 12.5 proves the update
    // ran to its end.
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_LOAD->Position(), 12.5);
}

// A dial that shows another quantity: its scale from the quantity's range in
// round steps (five digits and more in thousands), its needle from the
// quantity's text, and a text that is no number named by the quantity.
TEST_F(DashBoardViewTest, AChosenQuantityHasTheScaleOfItsRangeAndItsOwnName) {
    QLocale::setDefault(QLocale::c());
    TDashBoardView view;
    view.ChooseQuantity(KmhDial, {0xA6});       // odometer, up to 429496729.5 km
    view.ChooseQuantity(LoadDial, {0x2F});      // fuel level, 0 to 100 %
    view.ChooseQuantity(WaterDial, {0x14, 1});  // fuel trim of an O2 sensor, -100 to 99.2 %
    EXPECT_EQ(DashBoard->Quantities()[KmhDial], (TDialQuantity{0xA6}));
    EXPECT_EQ(view.cbBD_CHOICE_LOAD->currentText(), QStringLiteral("Fuel Tank Level Input (%)"));
    EXPECT_EQ(view.labBD_ANALOG_KMH->Caption, QStringLiteral("km x1000000"));
    EXPECT_EQ(view.labBD_ANALOG_KMH->Scale, 450);
    EXPECT_EQ(view.labBD_ANALOG_KMH->MainTicks, 9);
    EXPECT_EQ(view.labBD_ANALOG_LOAD->Minimum, 0);
    EXPECT_EQ(view.labBD_ANALOG_LOAD->Scale, 100);
    EXPECT_EQ(view.labBD_ANALOG_WATER->Minimum, -100);
    EXPECT_EQ(view.labBD_ANALOG_WATER->Scale, 100);
    // The engine speed dial stays as it always was.
    EXPECT_EQ(view.labBD_ANALOG_RPM->Caption, QStringLiteral("RPM x1000"));
    EXPECT_EQ(view.labBD_ANALOG_RPM->Scale, 8);

    DashBoard->SetValues({"12345.6", true, " 3000", true, "-3.1", true, "60.4", true});
    view.UpdateDashBoard();
    EXPECT_EQ(view.labDB_LCD_KMH->Text(), QStringLiteral("12345.6"));
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_KMH->Position(), 0.0123456);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_WATER->Position(), -3.1);
    EXPECT_DOUBLE_EQ(view.labBD_ANALOG_LOAD->Position(), 60.4);

    DashBoard->SetValues({"12345.6", true, " 3000", true, "-3.1", true, "Error", true});
    EXPECT_THROW(view.UpdateDashBoard(), EConvertError);
    EXPECT_EQ(view.LastFailure(), QStringLiteral("Fuel Tank Level Input (PID 2F) was not answered"));

    // Back to its first quantity: the dial as it always was.
    view.ChooseQuantity(KmhDial, {0x0D});
    EXPECT_EQ(view.labBD_ANALOG_KMH->Caption, QStringLiteral("km/h"));
    EXPECT_EQ(view.labBD_ANALOG_KMH->Scale, 220);
    EXPECT_EQ(view.labBD_ANALOG_KMH->Position(), 0);
}

}  // namespace
