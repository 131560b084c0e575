// The dashboard record as the polling thread and the window share it: reads
// and changes are whole even while the other thread writes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "j1979/DashBoard.h"

namespace {

TEST(TDashBoard, StartStateHasEveryQuantityOnAndNothingRead) {
    TDashBoard board;
    board.SwitchAllOn();
    const TDashBoardValues v = board.Values();
    const QString none;
    EXPECT_EQ(v, (TDashBoardValues{none, true, none, true, none, true, none, true}));
}

TEST(TDashBoard, CopiesAreNeverHalfWritten) {
    TDashBoard board;
    std::atomic<bool> done{false};
    // Every write gives all four texts the same number and all flags the same
    // state; a copy that mixes two writes shows it.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            const QString text = QString::number(i).repeated(1 + i % 7);
            const bool on = i % 2 == 0;
            board.SetValues({text, on, text, on, text, on, text, on});
        }
        done = true;
    });
    int mixed = 0;
    while (!done) {
        const TDashBoardValues v = board.Values();
        if (v.RpmValue != v.KmhValue || v.WaterValue != v.KmhValue || v.LoadValue != v.KmhValue ||
            v.RpmOn != v.KmhOn || v.WaterOn != v.KmhOn || v.LoadOn != v.KmhOn)
            ++mixed;
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

TEST(TDashBoard, ChangesFromTwoThreadsAreAllKept) {
    TDashBoard board;
    board.SwitchAllOn();
    constexpr int kEach = 5000;
    auto count = [&board] {
        for (int i = 0; i < kEach; ++i)
            board.Change([](TDashBoardValues& v) { v.RpmValue = QString::number(v.RpmValue.toInt() + 1); });
    };
    std::thread other(count);
    count();
    other.join();
    EXPECT_EQ(board.Values().RpmValue, QString::number(2 * kEach));
}

TEST(TDashBoard, TheOneRecordIsMadeFreshAndReleased) {
    CreateDashBoard();
    ASSERT_NE(DashBoard, nullptr);
    DashBoard->SwitchAllOn();
    CreateDashBoard();
    EXPECT_EQ(DashBoard->Values(), TDashBoardValues{});
    ReleaseDashBoard();
    EXPECT_EQ(DashBoard, nullptr);
}

}  // namespace

namespace {

// What the dials' lists offer: every PID whose value is a number, and each
// number of a PID that carries several, with SAE J1979's range for it.
TEST(TDashBoard, TheDialsOfferEveryNumberWithItsRange) {
    struct TCase {
        int pid;
        int part;
        const char* name;
        const char* unit;
        double minimum;
        double maximum;
    };
    const TCase offered[] = {
        {0x04, -1, "Calculated Load Value", "%", 0, 100},
        {0x05, -1, "Engine Coolant Temperature", "\u00B0C", -40, 215},
        {0x0C, -1, "Engine RPM", "U/min", 0, 16383.75},
        {0x0E, -1, "Ignition Timing Advance for #1 Cylinder", "\u00B0", -64, 63.5},
        {0x14, 0, "O2 Sensor Bank 1 Sensor 1: voltage", "V", 0, 1.275},
        {0x14, 1, "O2 Sensor Bank 1 Sensor 1: fuel trim", "%", -100, 99.2},
        {0x1F, -1, "Time Since Engine Start", "s", 0, 65535},
        {0x24, 0, "O2 Sensor 1 Equivalence Ratio and Voltage: lambda", "", 0, 65535 * 2 / 65536.0},
        {0x24, 1, "O2 Sensor 1 Equivalence Ratio and Voltage: voltage", "V", 0, 65535 * 8 / 65536.0},
        {0x2F, -1, "Fuel Tank Level Input", "%", 0, 100},
        {0x32, -1, "Evap. System Vapor Pressure", "Pa", -8192, 8191.75},
        {0x46, -1, "Ambient Air Temperature", "\u00B0C", -40, 215},
        {0x66, 1, "Mass Air Flow Sensor: sensor B", "g/s", 0, 65535 / 32.0},
        {0xA6, -1, "Odometer", "km", 0, 429496729.5},
    };
    for (const TCase& c : offered) {
        SCOPED_TRACE(c.name);
        const TDialChoice* choice = DialChoiceOf({c.pid, c.part});
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->Name, QString::fromUtf8(c.name));
        EXPECT_EQ(choice->Unit, QString::fromUtf8(c.unit));
        EXPECT_NEAR(choice->Minimum, c.minimum, 1e-6);
        EXPECT_NEAR(choice->Maximum, c.maximum, 1e-6);
    }
    // The monitor status, bit fields, texts, bitmaps and raw bytes are no numbers.
    for (const int pid :
         {0x01, 0x03, 0x12, 0x13, 0x1C, 0x1E, 0x20, 0x40, 0x41, 0x51, 0x65, 0xA4, 0x5F, 0xC4}) {
        SCOPED_TRACE(pid);
        for (const TDialChoice& c : DialChoices()) EXPECT_NE(c.Quantity.Pid, pid);
    }
    // In PID order, none twice, and the four dials start on today's quantities.
    for (std::size_t i = 1; i < DialChoices().size(); ++i) {
        const TDialQuantity& a = DialChoices()[i - 1].Quantity;
        const TDialQuantity& b = DialChoices()[i].Quantity;
        EXPECT_TRUE(a.Pid < b.Pid || (a.Pid == b.Pid && a.Part < b.Part)) << a.Pid << ' ' << b.Pid;
    }
    TDashBoard board;
    const std::array<TDialQuantity, kDashDials> first{TDialQuantity{0x0D}, TDialQuantity{0x0C},
                                                      TDialQuantity{0x05}, TDialQuantity{0x04}};
    EXPECT_EQ(board.Quantities(), first);
    for (int dial = 0; dial < kDashDials; ++dial)
        EXPECT_EQ(DefaultDialQuantity(dial), first[static_cast<std::size_t>(dial)]);
}

// A dial of one number of a PID takes that number from the PID's value text.
TEST(TDashBoard, ADialTakesItsNumberFromThePidsText) {
    struct TCase {
        int pid;
        int part;
        const char* text;
        const char* shown;
    };
    const TCase cases[] = {
        {0x0C, -1, " 3000", " 3000"},
        {0x1F, -1, "200 s", "200"},
        {0x14, 0, "0.450V - 12.5%", "0.450"},
        {0x14, 1, "0.450V - -3.1%", "-3.1"},
        // not used for fuel trim: no trim to show
        {0x14, 1, "0.040V - not used", "N/A"},
        {0x24, 0, "lambda 0.998, voltage 0.512 V", "0.998"},
        {0x24, 1, "lambda 0.998, voltage 0.512 V", "0.512"},
        {0x24, 1, "lambda 0,998, voltage 0,512 V", "0,512"},
        {0x66, 1, "sensor A 14.60 lb/min, sensor B 3.25 lb/min", "3.25"},
        // the answer's support bits leave the part out
        {0x66, 1, "sensor A 14.60 g/s", "N/A"},
        {0x66, 0, "none reported", "N/A"},
        {0x24, 1, "Error", "Error"},
        {0x24, 1, "", ""},
        {0x14, 0, "Error", "Error"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DialText({c.pid, c.part}, QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

// A choice stays through the start state; the dial's old text goes with it.
TEST(TDashBoard, AChosenQuantityOutlivesTheStartStateAndEmptiesItsText) {
    TDashBoard board;
    board.SetValues({"88", true, " 3000", true, "90", true, "42.7", true});
    board.SetQuantity(WaterDial, {0x24, 1});
    EXPECT_EQ(board.Values().WaterValue, QString());
    EXPECT_EQ(board.Values().KmhValue, QStringLiteral("88"));
    board.SwitchAllOn();
    EXPECT_EQ(board.Quantities()[WaterDial], (TDialQuantity{0x24, 1}));
}

}  // namespace
