// The window against the simulator over the real port (POSIX only: the
// simulator needs a pseudo-terminal).
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "link/OBD_ComPort.h"
#include "shell/Main.h"
#include "sim/Simulator.h"

// Without line pacing: the tests wait for what happens, not for the line.
inline elmsim::Options FastSimulator() {
    elmsim::Options options;
    options.fast = true;
    return options;
}

// Starts sim and points the window's options at its port. Real I/O gets
// generous waits, which only matter when something goes wrong.
inline void StartSimulatorFor(elmsim::Simulator& sim, TMainOptions& options, int waitMs = 2000) {
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    ExchangeTiming = TExchangeTiming{waitMs, 20};
    options.port = QString::fromStdString(sim.slavePath());
}
