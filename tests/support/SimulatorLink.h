// The link of an end-to-end test: the simulator (without line pacing) on its
// pseudo-terminal, the log file in the test's folder and the real port opened
// on the simulator's side. For targets that link the simulator (POSIX only).
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"
#include "sim/Simulator.h"

inline void OpenSimulatorLink(std::unique_ptr<elmsim::Simulator>& sim, elmsim::Options options,
                              const QString& logFolder,
                              TExchangeTiming timing = {.waitMs = 2000, .maxWaits = 20}) {
    options.fast = true;
    sim = std::make_unique<elmsim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    OpenLogFile(logFolder);
    ResetLinkState();
    ExchangeTiming = timing;
    ASSERT_TRUE(CreateComPort());
    ComPort->SetPort(QString::fromStdString(sim->slavePath()));
    ComPort->Open();
    ComPort->ClearBuffer();
}

// The other end of OpenSimulatorLink: the port, the log file, then the device.
inline void CloseSimulatorLink(std::unique_ptr<elmsim::Simulator>& sim) {
    CloseComPort();
    CloseLogFile();
    sim.reset();
}

// The chip reset with echo and line feeds off, as the initialisation leaves it.
inline void ResetChipAsTheInitialisationDoes() {
    ASSERT_EQ(ElmReset(), "OK");
    ASSERT_EQ(ElmEcho(false), "OK");
    ASSERT_EQ(ElmLinefeeds(false), "OK");
}
