// The initialisation with an adapter that runs at another speed than the
// stored one: found by the reset and said in the log list, or given for the
// run with --baud, against the simulator on a real pseudo-terminal.
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "ShellFixture.h"
#include "link/AdapterSpeed.h"
#include "link/NamedPortDevice.h"
#include "link/OBD_ComPort.h"
#include "shell/Main.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"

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

// The window's close while a run looks for a silent chip (the reset's wait,
// then the speed search): the run is broken off within one slice of a wait,
// no box comes, and the window closes once the run has ended. Every close a
// user has: the title bar's button, the tool bar's exit, the windowing
// system's close; the title bar's button also clicked as the display clicks
// it, through the window, which passes the click on to the button.
TEST_F(ShellTest, ClosingTheWindowDuringASpeedSearchEndsTheRunAndCloses) {
    elmsim::Options silentChip;
    silentChip.fast = true;
    elmsim::FaultRule silent;
    silent.kind = elmsim::FaultKind::Silence;
    silentChip.faults.push_back(silent);
    for (const char* close : {"tbClose", "btnApplicationClose", "window", "tbClose through the window"}) {
        SCOPED_TRACE(close);
        elmsim::Simulator sim(silentChip);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        TMainOptions options;
        options.port = QString::fromStdString(sim.slavePath());
        TfMain& w = Open(options);
        // Pressed as soon as the run waits for the reset's answer.
        QTimer::singleShot(0, &w, [&w, &sim, close] {
            ASSERT_TRUE(QTest::qWaitFor([&sim] { return sim.requestCount() > 0; }, 30000));
            if (QByteArray(close) == "window") {
                w.close();
                return;
            }
            const QByteArray name = QByteArray(close).split(' ').first();
            auto* button = w.findChild<QToolButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr);
            if (name == close)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                                  button->mapTo(&w, button->rect().center()));
        });
        PressUpdate();
        // The search would have tried every usual speed after the reset.
        EXPECT_LT(sim.requestCount(), 1U + static_cast<std::uint64_t>(UsualBaudRates().size()));
        EXPECT_TRUE(LinkFailed);
        EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join('\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.isVisible(); }, 30000)) << "the window stays open";
        EXPECT_FALSE(PortWaitsAborted()) << "a later run waits again";
        window_.reset();
    }
}
