#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "sim/Chip.h"
#include "sim/Replay.h"
#include "sim/Scenario.h"
#include "sim/Vehicle.h"

namespace elmsim {
namespace {

using Clock = std::chrono::steady_clock;

// One byte and the time its transfer ends. Both queues stay in time order, so looking at the front
// is enough to know whether anything is due.
struct Timed {
    Clock::time_point due;
    char c;
};

// Makes bytes readable for the trace: CR and LF become \r and \n, and other bytes outside 0x20 to
// 0x7E become hex, so 0x1B shows as \x1B.
std::string printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0x80 would be negative and print as FFFFFF80
        // without this cast.
        auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Joins the text of the segments and drops their timing; withFault() therefore reads the first
// delay separately.
std::string flatten(const Output& out) {
    std::string s;
    for (const Segment& seg : out) s += seg.bytes;
    return s;
}

// The speed a client set on its side of the pty; 0 for one we do not know.
int lineSpeed(int fd) {
    // A failure gives 0, which readMaster() treats as a wrong speed, since start() refuses a baud
    // rate of 0 or less.
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return 0;
    struct Speed {
        speed_t code;
        int baud;
    };
    // speed_t values are codes rather than rates in baud, hence the table.
    static constexpr Speed kSpeeds[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
    };
    const speed_t code = ::cfgetispeed(&t);
    for (const Speed& s : kSpeeds)
        if (s.code == code)
            return s.baud;
    return 0;
}

// When the first bytes of a reply are due after its command, in ms.
int firstDelay(const Output& out) {
    if (out.empty())
        return 0;
    // A negative atMs means that the segment has no fixed time and counts as 0: atMs 30 with
    // delayMs 20 gives 50, atMs -1 with delayMs 20 gives 20.
    return std::max(out.front().atMs, 0) + out.front().delayMs;
}

}  // namespace

struct Simulator::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    Scenario scenario;
    // Declared before the chip, which is built on it: members are destroyed in reverse order, so
    // the car outlives the chip.
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<Chip> chip;
    std::unique_ptr<FaultPlan> faults;
    std::unique_ptr<Replayer> replayer;
    std::mt19937 noiseRng{1};

    mutable std::mutex mutex;  // the chip, the car, the faults and the clock
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<bool> isRunning{false};
    // Set by the worker when the device disappears. isRunning stays true until stop() has joined
    // the thread, so running() has to look at both.
    std::atomic<bool> isGone{false};
    std::atomic<std::uint64_t> requests{0};

    int master = -1;
    int slave = -1;  // kept open so that clients may come and go without hang-ups on the master
    int notify = -1;
    // A pipe that lets stop() end a ppoll() that may have no timeout.
    int wake[2] = {-1, -1};
    std::string slaveName;
    std::string link;

    Clock::time_point startedAt;
    // From 0 up the drive clock stands still at this time; below 0 it runs.
    double fixedTime = -1;

    // The serial line in both directions, byte by byte with the time each byte is through.
    std::deque<Timed> in;
    std::deque<Timed> out;
    // When the line in this direction is idle again. The next byte starts then or now, whichever
    // is later, so bytes cannot overlap.
    Clock::time_point inFree;
    Clock::time_point outFree;
    // Zero in fast mode and in a replay: bytes are then due without any transfer time.
    Clock::duration byteTime{};
    std::size_t fifoBytes = 14;
    // Set while flushDue() holds back due bytes for a fuller FIFO; run() uses it as its next
    // wake-up time.
    std::optional<Clock::time_point> fifoWake;
    // While true, takeInput() leaves later commands waiting in `in`. Cleared when `out` has
    // drained or when a first client opens the port.
    bool replyInFlight = false;
    // Blocks further input as well; run() closes the pty once `out` is empty.
    bool vanishWhenSent = false;
    // From this time on run() no longer waits for the client to read what is left.
    Clock::time_point vanishDeadline;
    Clock::time_point lastWrite;  // when bytes last went into the master
    int clients = 0;

    double driveTime() const {
        if (fixedTime >= 0)
            return fixedTime;
        std::chrono::duration<double> run = Clock::now() - startedAt;
        // With startAt 10 and timeScale 2, five seconds after the start the drive time is 20.
        return scenario.drive.startAt + run.count() * scenario.drive.timeScale;
    }

    // With traceTimes each line starts with the seconds since the start at which it happened.
    void trace(const std::string& what, Clock::time_point when) {
        // The callback runs on the worker thread with the mutex held, so it must not call a
        // Simulator method that takes the lock, such as carState().
        if (!options.trace)
            return;
        if (!options.traceTimes) {
            options.trace(what);
            return;
        }
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%10.4f ",
                      std::chrono::duration<double>(when - startedAt).count());
        options.trace(stamp + what);
    }

    // Queues a reply behind whatever is still going out. atMs counts from `now`, delayMs from the
    // end of the preceding bytes. With a byte time of 1 ms, an idle line and two bytes at delayMs
    // 30, the bytes are due at 31 and 32; a next segment with atMs 100 starts at 100, or later if
    // the line is still busy then.
    void send(const Output& o, Clock::time_point now) {
        for (const Segment& seg : o) {
            Clock::time_point at = std::max(now, outFree);
            if (seg.atMs >= 0)
                at = std::max(at, now + std::chrono::milliseconds(seg.atMs));
            at += std::chrono::milliseconds(seg.delayMs);
            for (char c : seg.bytes) {
                at += byteTime;
                out.push_back({at, c});
            }
            outFree = at;
        }
    }

    std::string eol() const { return chip->linefeeds() ? "\r\n" : "\r"; }

    Output withFault(const FaultRule& f, Output reply) {
        std::string text = flatten(reply);
        int delay = firstDelay(reply);
        switch (f.kind) {
            case FaultKind::NoPrompt: {
                for (auto it = reply.rbegin(); it != reply.rend(); ++it) {
                    auto pos = it->bytes.rfind('>');
                    if (pos != std::string::npos) {
                        it->bytes.erase(pos, 1);
                        break;
                    }
                }
                return reply;
            }
            case FaultKind::Garbage: {
                std::string noise;
                int n = f.bytes >= 0 ? f.bytes : 12;
                std::uniform_int_distribution<int> byte(0, 255);
                while (static_cast<int>(noise.size()) < n) {
                    char c = static_cast<char>(byte(noiseRng));
                    if (c != '>')
                        noise += c;
                }
                return {{delay, noise}, {0, chip->linefeeds() ? "\r\n>" : "\r>"}};
            }
            case FaultKind::Truncate: {
                std::size_t keep = f.bytes >= 0 ? static_cast<std::size_t>(f.bytes) : text.size() / 2;
                keep = std::min({keep, text.size(), text.find('>')});
                return {{delay, text.substr(0, keep)}};
            }
            case FaultKind::Late: {
                if (!reply.empty())
                    reply.front().delayMs += f.delayMs;
                return reply;
            }
            case FaultKind::StatusFirst: {
                // The word goes out when the reply would have started; the reply follows at once.
                Output first{{delay, f.word + eol()}};
                if (!reply.empty()) {
                    reply.front().delayMs = 0;
                    reply.front().atMs = -1;
                }
                first.insert(first.end(), reply.begin(), reply.end());
                return first;
            }
            case FaultKind::Short: {
                // The end of the first line, in whichever segment it is.
                for (Segment& seg : reply) {
                    const std::size_t end = seg.bytes.find('\r');
                    if (end == std::string::npos)
                        continue;
                    // Its last byte: after the last blank, or with blanks off (ATS0) two digits.
                    const std::size_t blank = seg.bytes.rfind(' ', end == 0 ? 0 : end - 1);
                    const std::size_t lastByte = blank != std::string::npos ? blank
                                                 : end >= 2                 ? end - 2
                                                                            : std::string::npos;
                    const std::size_t keep =
                        f.bytes >= 0 ? std::min<std::size_t>(static_cast<std::size_t>(f.bytes), end)
                                     : lastByte;
                    if (keep != std::string::npos && keep < end)
                        seg.bytes.erase(keep, end - keep);
                    break;
                }
                return reply;
            }
            case FaultKind::Split: {
                Output split;
                auto chunk = static_cast<std::size_t>(std::max(1, f.chunk));
                for (std::size_t i = 0; i < text.size(); i += chunk)
                    split.push_back({i == 0 ? delay : f.gapMs, text.substr(i, chunk)});
                return split;
            }
            default:
                return reply;
        }
    }

    // One command line is complete: decide on a fault, carry it out, queue the reply.
    void command(const std::string& cmd, Clock::time_point now) {
        if (replayer) {
            ++requests;
            Output reply = replayer->answer(cmd);
            trace("> " + cmd, now);
            send(reply, now);
            trace("< " + printable(flatten(reply)), outFree);
            replyInFlight = !reply.empty();
            return;
        }
        if (cmd.empty()) {
            send(chip->execute(cmd, driveTime(), 0), now);
            return;
        }
        std::uint64_t n = ++requests;
        std::optional<FaultRule> fault = faults->pick(cmd);
        trace("> " + cmd + (fault ? "   [fault: " + faultName(fault->kind) + "]" : ""), now);
        if (fault && fault->kind == FaultKind::Disappear) {
            vanishWhenSent = true;
            vanishDeadline = now + std::chrono::seconds(2);
            return;
        }
        if (fault && fault->kind == FaultKind::Silence)
            return;
        Output reply;
        if (fault && fault->kind == FaultKind::Unknown) {
            reply = chip->question();
        } else if (fault && fault->kind == FaultKind::Reset) {
            // As after a dip of its supply: the command is lost, the chip starts afresh (echo on,
            // the defaults, no protocol in use) and prints what it prints at power-up.
            reply = chip->powerUp();
            if (fault->word != "none" && !reply.empty())
                reply.front().bytes = fault->word + eol() + reply.front().bytes;
        } else if (fault && fault->kind == FaultKind::Status) {
            // The chip gave up on the request with a word of its own, as after a failed search.
            reply = {{0, fault->word + eol() + eol() + ">"}};
        } else {
            std::chrono::duration<double> steady = now.time_since_epoch();
            // A fault of one ECU changes its answer on the bus, inside the chip.
            const bool ecuFault = fault && isEcuFault(fault->kind);
            if (ecuFault)
                chip->setEcuFault(fault);
            reply = chip->execute(cmd, driveTime(), steady.count());
            chip->setEcuFault(std::nullopt);
            // A lower-case clone's OBD replies; its AT replies are fixed texts, as the ELM chips',
            // unless it lowers those too.
            if (scenario.chip.lowerCase && (scenario.chip.lowerCaseAt || cmd.compare(0, 2, "AT") != 0))
                for (Segment& seg : reply)
                    for (char& c : seg.bytes)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (fault && !ecuFault)
                reply = withFault(*fault, std::move(reply));
        }
        send(reply, now);
        // Stamped with the time its last byte goes out.
        trace("< " + printable(flatten(reply)), outFree);
        replyInFlight = !reply.empty();
        if (options.disappearAfter > 0 && n >= static_cast<std::uint64_t>(options.disappearAfter)) {
            vanishWhenSent = true;
            vanishDeadline = outFree + std::chrono::seconds(2);
        }
    }

    void takeInput(Clock::time_point now) {
        // The conditions are checked again for every byte, because command() can set either flag
        // in the middle of the queue.
        while (!in.empty() && !replyInFlight && !vanishWhenSent && in.front().due <= now) {
            char c = in.front().c;
            in.pop_front();
            if (replayer) {
                std::string line;
                if (replayer->receive(c, line))
                    command(line, now);
                continue;
            }
            Chip::Input r = chip->receive(c);
            // The order matters on the line: first what the chip says on being stopped, then the
            // echo, then the reply to a completed command.
            if (!r.stopped.empty())
                send(r.stopped, now);
            if (!r.echo.empty())
                send({{0, r.echo}}, now);
            if (r.lineDone)
                command(r.command, now);
        }
    }

    // Writes what is due; returns false when the pty would block. The PC's UART hands received bytes
    // on a FIFO-full at a time, or once the line has been quiet for four character times, so the
    // client reads chunks as from a real port, not single bytes.
    bool flushDue(Clock::time_point now) {
        fifoWake.reset();
        std::size_t due = 0;
        while (due < out.size() && out[due].due <= now) ++due;
        if (due == 0)
            return true;
        // At 9600 baud a byte takes about 1.04 ms, so a short batch is held until some 4.2 ms
        // after its last byte.
        const Clock::time_point quietAt = out[due - 1].due + 4 * byteTime;
        if (due < fifoBytes && now < quietAt) {
            // If another byte is due before the line counts as quiet, wake for that one: it may
            // fill the FIFO, and it moves the quiet time.
            fifoWake = due < out.size() ? std::min(quietAt, out[due].due) : quietAt;
            return true;
        }
        std::string batch;
        for (std::size_t i = 0; i < due; ++i) batch += out[i].c;
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(due));
        // Nobody has the port open: the bytes go out on a line that nobody listens to.
        if (notify >= 0 && clients == 0)
            return true;
        std::size_t done = 0;
        while (done < batch.size()) {
            ssize_t w = ::write(master, batch.data() + done, batch.size() - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                // run() needs this time to judge whether an empty slave queue really means that
                // the client has read everything.
                lastWrite = now;
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        // What the pty did not take goes back to the front, last byte first so that the order is
        // kept, and due now so that it is tried again before newer bytes.
        for (std::size_t i = batch.size(); i > done; --i) out.push_front({now, batch[i - 1]});
        return done == batch.size();
    }

    void readNotify(Clock::time_point now) {
        // The buffer is read as inotify_event structures below and must be aligned for them.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            ssize_t n = ::read(notify, buf, sizeof buf);
            // The descriptor is non-blocking, so the loop ends here once the queued events have
            // been read.
            if (n <= 0)
                return;
            for (ssize_t off = 0; off < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + off);
                if (ev->mask & IN_OPEN) {
                    if (clients == 0) {
                        // A fresh client must not see what was meant for the last one.
                        ::tcflush(slave, TCIFLUSH);
                        out.clear();
                        // Otherwise the new client's first reply would wait for the time reserved
                        // by the discarded bytes.
                        outFree = now;
                        replyInFlight = false;
                    }
                    ++clients;
                }
                if (ev->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
                    clients = std::max(0, clients - 1);
                // Records vary in length: the fixed header plus `len` bytes of name.
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
            // Only once the last client has gone and no new one came in the meantime.
            if (clients == 0)
                settle();
        }
    }

    // The tty outlives its clients because we hold the slave: put back what a client may have left
    // behind, an exclusive-use flag (QSerialPort sets one) or a line discipline that echoes.
    void settle() {
        ::ioctl(slave, TIOCNXCL);
        // cfmakeraw() leaves the speed alone, so the last client's baud rate remains set.
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }

    void readMaster(Clock::time_point now) {
        char buf[1024];
        for (;;) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return;
            // Bytes that arrive are proof of a client, whatever the open/close events said.
            if (clients == 0)
                clients = 1;
            // At another speed the chip's UART makes nothing of the bits on the line.
            if (options.strictBaud && lineSpeed(slave) != options.baud) {
                trace("lost at the wrong speed: " +
                          printable(std::string_view(buf, static_cast<std::size_t>(n))),
                      now);
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                // Bytes read in one go are spread out as the wire would deliver them: five bytes
                // at 9600 baud on an idle line come due about 1.04 ms apart, the last some 5.2 ms
                // from now.
                inFree = std::max(now, inFree) + byteTime;
                in.push_back({inFree, buf[i]});
            }
        }
    }

    // Called by run() with the mutex held; the worker must return right after it, as the
    // descriptors are closed. The wake pipe stays open because stop() may still write to it.
    void vanish() {
        trace("device gone", Clock::now());
        isGone = true;
        closeAll();
    }

    void closeAll() {
        // The link is removed only while it still points to our slave; another process may have
        // replaced it. readlink() adds no terminating zero, hence the explicit length.
        if (!link.empty()) {
            char target[PATH_MAX];
            ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slaveName)
                ::unlink(link.c_str());
        }
        // Closed descriptors become -1, so a second call, as when stop() follows vanish(), closes
        // nothing twice.
        for (int* fd : {&notify, &master, &slave}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    // The worker loop: deal with what is due, work out the next time something falls due, wait for
    // that or for a descriptor, then take in the events. The mutex is held for the first and last
    // steps but not for the wait, which lets the public methods in.
    void run() {
        bool blocked = false;
        bool hungUp = false;
        bool lingering = false;
        while (!stopping) {
            Clock::time_point now = Clock::now();
            {
                std::lock_guard lock(mutex);
                takeInput(now);
                blocked = !flushDue(now);
                if (out.empty()) {
                    replyInFlight = false;
                    if (vanishWhenSent) {
                        // Let the client take what was sent before the plug comes out: a closed
                        // master throws away what the slave has not read yet. Bytes just written
                        // reach the slave's queue a moment later (the kernel moves them on in the
                        // background), so an empty queue right after a write proves nothing.
                        int unread = 0;
                        const bool settling = now < lastWrite + std::chrono::milliseconds(50);
                        // FIONREAD on the slave counts what the client has yet to read. Without a
                        // client there is nothing to wait for.
                        if (clients > 0 && ::ioctl(slave, FIONREAD, &unread) == 0 &&
                            (unread > 0 || settling) && now < vanishDeadline) {
                            lingering = true;
                        } else {
                            vanish();
                            return;
                        }
                    }
                    // A command that waited behind the reply just finished is taken in the same
                    // pass.
                    takeInput(now);
                    blocked = !flushDue(now);
                }
            }

            std::optional<Clock::time_point> next = fifoWake;
            // When the pty is full, POLLOUT ends the wait; a due time already past would make the
            // loop spin.
            if (!next && !out.empty() && !blocked)
                next = out.front().due;
            // Input held back by a reply is no reason to wake: its due time may be past, and the
            // end of the reply releases it.
            if (!in.empty() && !replyInFlight && (!next || in.front().due < *next))
                next = in.front().due;
            if (hungUp && (!next || *next > now + std::chrono::milliseconds(50)))
                next = now + std::chrono::milliseconds(50);
            // No event reports that the client has read its bytes, so the queue is checked every 5
            // ms.
            if (lingering && (!next || *next > now + std::chrono::milliseconds(5)))
                next = now + std::chrono::milliseconds(5);
            lingering = false;

            // POLLOUT is asked for only when blocked, since a writable master would otherwise end
            // every wait at once. The inotify entry comes last so that a count of 2 leaves it out.
            pollfd fds[3] = {{wake[0], POLLIN, 0},
                             {master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                             {notify, POLLIN, 0}};
            timespec ts{};
            // A null timeout waits until a descriptor has something.
            timespec* timeout = nullptr;
            if (next) {
                // A due time may have passed meanwhile, and ppoll() rejects a negative timeout.
                auto left = std::max(Clock::duration::zero(), *next - Clock::now());
                auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                ts.tv_sec = static_cast<time_t>(ns / 1000000000);
                ts.tv_nsec = static_cast<long>(ns % 1000000000);
                timeout = &ts;
            }
            // ppoll() takes nanoseconds; poll() counts in milliseconds, too coarse for a byte at
            // 115200 baud, about 87 microseconds.
            int r = ::ppoll(fds, notify >= 0 ? 3 : 2, timeout, nullptr);
            if (r < 0 && errno != EINTR)
                break;
            now = Clock::now();
            std::lock_guard lock(mutex);
            if (fds[0].revents & POLLIN) {
                char drain[64];
                // Emptied completely, or the pipe would end the next wait as well.
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            // Opens are handled before data: if readMaster() ran first it would set clients to 1,
            // and the open event would no longer clear what was meant for the previous client.
            if (notify >= 0 && (fds[2].revents & POLLIN))
                readNotify(now);
            if (fds[1].revents & POLLIN)
                readMaster(now);
            // With our own slave descriptor open this should not happen; if it does, poll slowly.
            hungUp = (fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN);
        }
    }
};

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Joins the worker before Impl goes; destroying a std::thread that is still joinable would
// terminate the program.
Simulator::~Simulator() {
    stop();
}

std::string_view Simulator::version() {
#ifdef TORQLYN_VERSION
    return TORQLYN_VERSION;
#else
    return "0.0.0";
#endif
}

bool Simulator::start(std::string* error) {
    Impl& d = *impl_;
    // Records the message and closes the descriptors opened so far, so each step below can simply
    // return it.
    auto fail = [&](std::string message) {
        if (error)
            *error = std::move(message);
        d.closeAll();
        return false;
    };
    if (d.isRunning)
        return fail("already running");
    const Options& o = d.options;
    if (o.baud <= 0)
        return fail("baud rate must be positive");

    // Settings are applied in layers, each over the one before: built-in car, scenario file,
    // scenario text, then the individual options.
    d.scenario = defaultScenario();
    std::string why;
    if (!o.scenarioFile.empty() && !applyScenarioFile(o.scenarioFile, d.scenario, &why))
        return fail(why);
    if (!o.scenarioText.empty() && !applyScenario(o.scenarioText, "scenario text", d.scenario, &why))
        return fail(why);
    if (o.chip == "elm327")
        useElm327(d.scenario);
    else if (!o.chip.empty() && o.chip != "elm323")
        return fail("the chip is elm323 or elm327, not " + o.chip);
    // A negative value means that the option was not given and the scenario's value stands; for
    // the seed below, 0 means the same.
    if (o.busInitMs >= 0)
        d.scenario.chip.busInitMs = o.busInitMs;
    if (o.busInitMessage >= 0)
        d.scenario.chip.busInitMessage = o.busInitMessage == 1;
    if (o.seed != 0)
        d.scenario.drive.seed = o.seed;
    if (o.disappearAfter > 0)
        d.scenario.disappearAfter = o.disappearAfter;
    // command() reads the limit from the options, so the merged value is copied back there.
    d.options.disappearAfter = d.scenario.disappearAfter;
    d.fixedTime = o.driveTime >= 0 ? o.driveTime : d.scenario.drive.fixedTime;

    d.faults = std::make_unique<FaultPlan>(d.scenario.drive.seed);
    for (const FaultRule& f : d.scenario.faults) d.faults->add(f);
    for (const FaultRule& f : o.faults) d.faults->add(f);
    d.noiseRng.seed(d.scenario.drive.seed);
    d.vehicle = std::make_unique<Vehicle>(d.scenario);
    d.chip = std::make_unique<Chip>(d.scenario.chip, *d.vehicle, ChipTiming{o.fast, o.ecuDelayMs, o.baud});
    // Ten bits on the line for each byte: start, eight data bits and stop, which makes about 1.04
    // ms at 9600 baud.
    d.byteTime =
        o.fast ? Clock::duration::zero()
               : std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / o.baud));
    d.replayer = o.replay ? std::make_unique<Replayer>(o.replay, o.fast) : nullptr;

    char name[PATH_MAX] = {};
    // The slave starts at 9600 baud whatever o.baud says, so with strictBaud and another rate the
    // client has to set that rate itself.
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B9600);
    ::cfsetospeed(&raw, B9600);
    if (::openpty(&d.master, &d.slave, name, &raw, nullptr) != 0)
        return fail(std::string("openpty: ") + std::strerror(errno));
    d.slaveName = name;
    ::fcntl(d.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(d.slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
    termios masterRaw{};
    if (::tcgetattr(d.master, &masterRaw) == 0) {
        ::cfmakeraw(&masterRaw);
        ::tcsetattr(d.master, TCSANOW, &masterRaw);
    }

    // Opens and closes of the slave tell when a client comes; without inotify every byte is written.
    d.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is added after openpty() has opened our own slave descriptor, so that one is not
    // counted as a client. A failure here does not stop the start.
    if (d.notify >= 0 &&
        ::inotify_add_watch(d.notify, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(d.notify);
        d.notify = -1;
    }

    if (!o.linkPath.empty()) {
        struct stat st {};
        // lstat() looks at the link itself, so one whose target is gone is found too. Anything
        // other than a link is left untouched.
        if (::lstat(o.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return fail(o.linkPath + " exists and is not a symbolic link");
            ::unlink(o.linkPath.c_str());  // left over from a run that did not end cleanly
        }
        if (::symlink(name, o.linkPath.c_str()) != 0)
            return fail("cannot create link " + o.linkPath + ": " + std::strerror(errno));
        d.link = o.linkPath;
    }

    // Non-blocking at both ends: run() reads until the pipe is empty, and stop() must not hang on
    // its write.
    if (::pipe2(d.wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));

    d.fifoBytes = static_cast<std::size_t>(std::max(1, o.uartFifo));
    // A recording already holds the line's pace and its chunks: each goes out whole, when it came.
    if (d.replayer) {
        d.byteTime = Clock::duration::zero();
        // One due byte already counts as a full FIFO, so flushDue() holds nothing back.
        d.fifoBytes = 1;
    }
    // Zero point for the drive clock and the trace stamps. The resets below clear what an earlier
    // run left, so start() can follow stop().
    d.startedAt = Clock::now();
    d.inFree = d.outFree = d.startedAt;
    d.in.clear();
    d.out.clear();
    d.fifoWake.reset();
    d.replyInFlight = false;
    d.vanishWhenSent = false;
    d.requests = 0;
    d.clients = 0;
    d.stopping = false;
    d.isGone = false;
    // The chip was powered before anyone opened the port: its greeting went out to nobody.
    d.chip->powerUp();
    d.isRunning = true;
    // The reference stays valid: Impl lives on the heap, and the destructor joins the thread
    // before releasing it.
    d.worker = std::thread([&d] { d.run(); });
    return true;
}

// Must not be called from the trace callback, which runs on the worker: the join would wait for
// its own thread.
void Simulator::stop() {
    Impl& d = *impl_;
    if (!d.isRunning)
        return;
    // Set before the byte is written, or the worker could wake, find the flag still false and go
    // back to waiting.
    d.stopping = true;
    if (d.wake[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t w = ::write(d.wake[1], &c, 1);
    }
    if (d.worker.joinable())
        d.worker.join();
    // Taken after the join, because the worker needs the mutex to finish its pass.
    std::lock_guard lock(d.mutex);
    d.closeAll();
    for (int* fd : {&d.wake[0], &d.wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    d.isRunning = false;
}

bool Simulator::running() const {
    return impl_->isRunning && !impl_->isGone;
}

bool Simulator::gone() const {
    // Stays true after stop(), until the next successful start().
    return impl_->isGone;
}

std::string Simulator::slavePath() const {
    return impl_->slaveName;
}

std::string Simulator::linkPath() const {
    return impl_->link;
}

// The lock places the new rule between two passes of the worker, so it can apply from the next
// command on.
void Simulator::injectFault(FaultRule rule) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->faults)
        impl_->faults = std::make_unique<FaultPlan>();
    rule.command = normaliseCommand(rule.command);
    impl_->faults->add(std::move(rule));
}

// Removes the rules from the scenario and the options too, since they sit in the same plan.
void Simulator::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->faults)
        impl_->faults->clear();
}

std::string Simulator::replaySummary() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->replayer ? impl_->replayer->summary() : std::string();
}

std::uint64_t Simulator::requestCount() const {
    return impl_->requests;
}

void Simulator::setDriveTime(double seconds) {
    std::lock_guard lock(impl_->mutex);
    // Clamped at 0 because a negative value would mean a running clock. The clock then stands
    // still at this time until the next start() or another call.
    impl_->fixedTime = std::max(0.0, seconds);
}

// Copies a snapshot under the lock, so the caller can keep it while the worker goes on. Before a
// first start there is no car and the result is a default CarState.
CarState Simulator::carState() const {
    const Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    CarState s;
    if (!d.vehicle)
        return s;
    s.driveTime = d.driveTime();
    // Computed for the very time that is reported, so the readings and driveTime belong together.
    EngineState e = d.vehicle->engine(s.driveTime);
    s.rpm = e.rpm;
    s.speedKmh = e.speedKmh;
    s.coolantC = e.coolantC;
    for (const EcuState& ecu : d.vehicle->ecus()) {
        EcuView v;
        v.address = ecu.config.address;
        v.name = ecu.config.name;
        v.milOn = ecu.mil;
        for (auto c : ecu.stored) v.storedCodes.push_back(dtcText(c));
        for (auto c : ecu.pending) v.pendingCodes.push_back(dtcText(c));
        v.freezeFrame = ecu.frameStored;
        // Without a stored frame the code text stays empty.
        if (ecu.frameStored)
            v.freezeCode = dtcText(ecu.frameCode);
        v.clears = ecu.clears;
        s.ecus.push_back(std::move(v));
    }
    return s;
}

}  // namespace elmsim
