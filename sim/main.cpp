// elm323-sim: an ELM323 with a car behind it on a pseudo-terminal, for trying the program and
// for tests without hardware.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "sim/Recording.h"
#include "sim/Scenario.h"
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"

namespace {

const char* kUsage = R"(Usage: elm323-sim [options]
An ELM323 interface with a K-line car behind it, on a pseudo-terminal. The pty path is printed
on the first line of standard output; open it like a serial port. Ctrl+C or SIGTERM ends.

  --link PATH          also reach the pty through a symlink at PATH (removed at the end)
  --listen [HOST:]PORT also be a Wi-Fi adapter: take one TCP client at a time on HOST (default
                       127.0.0.1) and PORT (0: one the system picks), passing its bytes to the
                       chip; prints "socket://HOST:PORT" on the second line of standard output
  --tcp PORT           the same as --listen 127.0.0.1:PORT
  --scenario FILE      the chip and the car (default: the built-in car, see sim/README.md)
  --chip CHIP          elm323 (default) or elm327: an ELM327 on a CAN car (ISO 15765-4,
                       11-bit identifiers, 500 kbit/s)
  --baud N             pace the output at N baud, 10 bits a byte (default 9600)
  --strict-baud        hear only a client whose port is set to the --baud speed, as a real
                       chip does (bytes at another speed are lost)
  --fast               no pacing, no ECU delay, no chip time-outs
  --ecu-delay MS       time before each ECU message (default 30 on K-line, 5 on CAN)
  --fifo N             the PC's UART passes bytes on N at a time, or after 4 quiet
                       character times (default 14; 1: every byte at once)
  --bus-init-message   print "BUS INIT: ...OK" before the first OBD reply
  --bus-init-ms MS     time the bus initialisation takes (default 0)
  --drive-time S       hold the drive cycle at S seconds instead of running with the clock
  --seed N             seed of the sensor noise and of chance faults
  --fault RULE         inject a fault; RULE is KIND[,cmd=CMD][,count=N][,chance=P][,chunk=N][,gap=MS][,bytes=N]
                       [,delay=MS][,word=TEXT][,after=N]
                       KIND: silence, no-prompt, garbage, truncate, split, unknown, disappear,
                       late, status-first, status, short, reset
                       e.g. --fault silence,cmd=0100,count=1   --fault split,chance=0.2,chunk=3,gap=150
  --disappear-after N  the device goes away after N requests
  --replay FILE        answer from a capture (torqlyn --capture) or an activity log (LogFile.txt)
                       instead of the car: each request gets its recorded replies in order, with
                       their chunks and pauses (none with --fast); the end names the requests
                       the file did not hold (docs/capture.md)
  -v, --verbose        log every request and reply on standard error, each with its time
                       (seconds since the start; a reply's is when its last byte went out)
  --help               this text
  --version            the version
)";

bool intArg(const char* text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 100000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    elmsim::Options o;
    bool verbose = false;
    bool listen = false;
    std::string listenHost;
    int listenPort = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "elm323-sim: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        auto bad = [&](const char* v) {
            std::cerr << "elm323-sim: bad value for " << a << ": " << v << "\n";
            std::exit(2);
        };
        int n = 0;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "elm323-sim " << elmsim::Simulator::version() << "\n";
            return 0;
        } else if (a == "--listen" || a == "--tcp") {
            const std::string v = value();
            if (!elmsim::parseListenAddress(a == "--tcp" ? "127.0.0.1:" + v : v, listenHost, listenPort)) {
                std::cerr << "elm323-sim: " << a << " " << v
                          << ": give [HOST:]PORT, PORT a number up to 65535\n";
                return 2;
            }
            listen = true;
        } else if (a == "--link") {
            o.linkPath = value();
        } else if (a == "--scenario") {
            o.scenarioFile = value();
        } else if (a == "--chip") {
            const char* v = value();
            o.chip = v;
            if (o.chip != "elm323" && o.chip != "elm327")
                bad(v);
        } else if (a == "--baud") {
            const char* v = value();
            if (!intArg(v, o.baud) || o.baud < 1)
                bad(v);
        } else if (a == "--strict-baud") {
            o.strictBaud = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--ecu-delay") {
            const char* v = value();
            if (!intArg(v, o.ecuDelayMs))
                bad(v);
        } else if (a == "--fifo") {
            const char* v = value();
            if (!intArg(v, o.uartFifo) || o.uartFifo < 1)
                bad(v);
        } else if (a == "--bus-init-message") {
            o.busInitMessage = 1;
        } else if (a == "--bus-init-ms") {
            const char* v = value();
            if (!intArg(v, o.busInitMs))
                bad(v);
        } else if (a == "--drive-time") {
            const char* v = value();
            char* end = nullptr;
            o.driveTime = std::strtod(v, &end);
            if (!*v || *end || o.driveTime < 0)
                bad(v);
        } else if (a == "--seed") {
            const char* v = value();
            if (!intArg(v, n) || n < 1)
                bad(v);
            o.seed = static_cast<std::uint32_t>(n);
        } else if (a == "--fault") {
            const char* v = value();
            elmsim::FaultRule rule;
            std::string why;
            if (!elmsim::parseFault(v, rule, &why)) {
                std::cerr << "elm323-sim: --fault " << v << ": " << why << "\n";
                return 2;
            }
            o.faults.push_back(rule);
        } else if (a == "--disappear-after") {
            const char* v = value();
            if (!intArg(v, o.disappearAfter))
                bad(v);
        } else if (a == "--replay") {
            auto recording = std::make_shared<elmsim::Recording>();
            std::string why;
            if (!elmsim::loadRecording(value(), *recording, &why)) {
                std::cerr << "elm323-sim: " << why << "\n";
                return 2;
            }
            o.replay = std::move(recording);
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else {
            std::cerr << "elm323-sim: unknown option " << a << " (see --help)\n";
            return 2;
        }
    }
    // A scenario that cannot be read is a bad file, as a bad --replay file is: named, and status 2
    // before a pty is opened.
    if (!o.scenarioFile.empty()) {
        elmsim::Scenario probe = elmsim::defaultScenario();
        std::string why;
        if (!elmsim::applyScenarioFile(o.scenarioFile, probe, &why)) {
            std::cerr << "elm323-sim: " << why << "\n";
            return 2;
        }
    }
    o.traceTimes = verbose;
    if (verbose)
        o.trace = [](std::string_view line) { std::cerr << "  " << line << std::endl; };

    // The worker thread inherits the mask, so the signals come only to the sigtimedwait below.
    sigset_t ends;
    sigemptyset(&ends);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ends, s);
    pthread_sigmask(SIG_BLOCK, &ends, nullptr);

    elmsim::Simulator sim(o);
    std::string error;
    if (!sim.start(&error)) {
        std::cerr << "elm323-sim: " << error << "\n";
        return 1;
    }
    std::cout << sim.slavePath() << std::endl;
    std::unique_ptr<elmsim::TcpBridge> bridge;
    if (listen) {
        bridge = std::make_unique<elmsim::TcpBridge>(sim.slavePath(), o.baud);
        if (!bridge->start(listenHost, listenPort, &error)) {
            std::cerr << "elm323-sim: " << error << "\n";
            return 1;
        }
        const bool v6 = listenHost.find(':') != std::string::npos;
        std::cout << "socket://" << (v6 ? "[" + listenHost + "]" : listenHost) << ":" << bridge->port()
                  << std::endl;
    }
    if (o.replay)
        std::cerr << "elm323-sim: " << elmsim::describe(*o.replay, o.fast) << std::endl;
    std::cerr << "elm323-sim: "
              << (o.replay             ? "replay"
                  : o.chip == "elm327" ? "ELM327"
                                       : "ELM323")
              << " on " << sim.slavePath();
    if (!sim.linkPath().empty())
        std::cerr << " (link " << sim.linkPath() << ")";
    std::cerr << (o.fast ? ", no pacing" : ", " + std::to_string(o.baud) + " baud") << "; Ctrl+C ends"
              << std::endl;

    timespec tick{0, 200 * 1000 * 1000};
    for (;;) {
        int s = sigtimedwait(&ends, nullptr, &tick);
        if (s > 0)
            break;
        if (sim.gone()) {
            std::cerr << "elm323-sim: the device has gone away (fault)" << std::endl;
            sim.stop();
            return 3;
        }
    }
    if (bridge)
        bridge->stop();
    sim.stop();
    if (const std::string missing = sim.replaySummary(); !missing.empty())
        std::cerr << "elm323-sim: " << missing << std::endl;
    std::cerr << "elm323-sim: stopped" << std::endl;
    return 0;
}
