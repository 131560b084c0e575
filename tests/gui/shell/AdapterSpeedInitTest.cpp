// The initialisation with an adapter that runs at another speed than the
// stored one: found by the reset and said in the log list, or given for the
// run with --baud, against the simulator on a real pseudo-terminal.
#include "ShellFixture.h"
#include "link/OBD_ComPort.h"
#include "sim/Simulator.h"

namespace {

std::unique_ptr<elmsim::Simulator> chipAt(int baud) {
    elmsim::Options options;
    options.fast = true;
    options.baud = baud;
    options.strictBaud = true;
    auto sim = std::make_unique<elmsim::Simulator>(options);
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

}  // namespace

TEST_F(ShellTest, AdapterAtAnotherSpeedIsFoundAndTheRunGoesOn) {
    const auto sim = chipAt(38400);
    ExchangeTiming = TExchangeTiming{400, 20};
    TMainOptions options;
    options.port = QString::fromStdString(sim->slavePath());
    Open(options);
    PressUpdate();
    const QStringList texts = LogListTexts();
    ASSERT_GE(texts.size(), 4) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.mid(1, 3), QStringList({"Chip Reset: OK", "Port speed: 38400 baud", "Echo off: OK"}));
    EXPECT_FALSE(LinkFailed) << texts.join('\n').toStdString();
}

TEST_F(ShellTest, SpeedGivenForTheRunIsUsedWithoutASearch) {
    const auto sim = chipAt(115200);
    ExchangeTiming = TExchangeTiming{400, 20};
    TMainOptions options;
    options.port = QString::fromStdString(sim->slavePath());
    options.baudRate = 115200;
    Open(options);
    PressUpdate();
    const QStringList texts = LogListTexts();
    ASSERT_GE(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.mid(1, 2), QStringList({"Chip Reset: OK", "Echo off: OK"}));
    EXPECT_FALSE(LinkFailed) << texts.join('\n').toStdString();
}
