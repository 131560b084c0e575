// elm323-sim as a library: an ELM323 with a car behind it on a pseudo-terminal, run by a worker
// thread, for the command-line simulator, the tests and the program's --simulate option.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Faults.h"

namespace elmsim {

struct Recording;

struct Options {
    std::string scenarioFile;  // empty: the default car
    std::string scenarioText;  // applied after the file (handy for tests)
    std::string chip;          // "elm327": an ELM327 on a CAN car; "" or "elm323": the scenario's chip
    std::string linkPath;      // empty: no symlink
    int baud = 9600;           // pacing: 10 bits a byte
    bool strictBaud = false;   // bytes from a client whose port is set to another speed are lost
    bool fast = false;         // no pacing, no ECU delay, no chip time-outs
    int ecuDelayMs = -1;       // delay before each OBD message; -1: 30 ms on K-line, 5 ms on CAN
    int uartFifo = 14;         // the client's UART passes bytes on this many at a time (or when quiet)
    int busInitMs = -1;        // time the bus init takes; -1: the scenario's (default 0)
    int busInitMessage = -1;   // 1/0: show "BUS INIT: ...OK" or not; -1: the scenario's (off)
    double driveTime = -1;     // >= 0: hold the drive cycle at this time (s); -1: the scenario's
    std::uint32_t seed = 0;    // 0: the scenario's seed
    std::vector<FaultRule> faults;
    int disappearAfter = 0;  // the device goes away after this many requests; 0: never
    // When set, the chip answers from this recorded conversation instead of the car (sim/Replay.h).
    std::shared_ptr<const Recording> replay;
    // Called from the worker thread with each request and reply, for logging; it must not call
    // back into the simulator.
    std::function<void(std::string_view)> trace;
    bool traceTimes = false;  // each traced line starts with its time, seconds since the start
};

struct EcuView {
    std::uint8_t address = 0;
    std::string name;
    bool milOn = false;
    std::vector<std::string> storedCodes;
    std::vector<std::string> pendingCodes;
    bool freezeFrame = false;
    std::string freezeCode;  // empty without a frame
    int clears = 0;
};

struct CarState {
    double driveTime = 0;
    double rpm = 0;
    double speedKmh = 0;
    double coolantC = 0;
    std::vector<EcuView> ecus;
};

class Simulator {
  public:
    explicit Simulator(Options options);
    ~Simulator();  // stops, closes the pty, removes the link
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool start(std::string* error = nullptr);  // loads the scenario, opens the pty, starts the worker
    void stop();
    bool running() const;
    bool gone() const;              // a Disappear fault unplugged the device
    std::string slavePath() const;  // e.g. /dev/pts/7: what a serial port opens
    std::string linkPath() const;

    // For tests, after start(): faults for the next matching requests, the car as it is now, the
    // request count, the drive-cycle clock.
    void injectFault(FaultRule rule);
    void clearFaults();
    CarState carState() const;
    std::uint64_t requestCount() const;
    void setDriveTime(double seconds);  // holds the drive cycle at this time

    // With a replay: the requests it had no reply for ("" when none), for the end of the run.
    std::string replaySummary() const;

    static std::string_view version();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace elmsim
