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
