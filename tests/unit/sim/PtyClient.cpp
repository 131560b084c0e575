/*
 * Plays the program at the other end of the simulator's pseudo-terminal: it opens the port raw,
 * sends a command and collects bytes until the prompt or a deadline. The descriptor is the state
 * shared by all client methods; at -1, after a failed open or a close, sending and reading return
 * at once. The read sizes belong to the latest readPrompt() and are replaced by the next one. Rig
 * ties the two ends together, starting the simulator first because the client needs its path.
 */
#include "PtyClient.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>

namespace simtest {

PtyClient::PtyClient(const std::string& path) {
    // Non-blocking, so that poll() and the deadlines decide how long a read waits. O_NOCTTY keeps
    // the port from becoming the test's controlling terminal, and O_CLOEXEC keeps it out of child
    // processes.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return;
    termios t{};
    // Without raw mode the terminal layer could echo replies back to the chip, turn \r into \n and
    // hold input back until a line is complete.
    if (::tcgetattr(fd_, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B9600);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
}

PtyClient::~PtyClient() {
    close();
}

void PtyClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PtyClient::send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
        ssize_t w = ::write(fd_, bytes.data(), bytes.size());
        if (w > 0) {
            // A write may take only part: if three bytes of "0100\r" went out, "0\r" is left for
            // the next round.
            bytes.remove_prefix(static_cast<std::size_t>(w));
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

std::string PtyClient::readPrompt(int timeoutMs) {
    reads_.clear();
    std::string got;
    // One deadline for the whole reply, so bytes that trickle in do not extend it. With a time-out
    // of 0 nothing is read, and only the old read sizes are cleared.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && got.find('>') == std::string::npos) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // Byte by byte past the prompt would steal the next reply; a prompt ends every reply, and
        // nothing follows it until the next command, so whole reads are safe.
        char buf[512];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            reads_.push_back(static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return got;
}

std::string PtyClient::command(std::string_view cmd, int timeoutMs) {
    send(std::string(cmd) + "\r");
    return readPrompt(timeoutMs);
}

bool PtyClient::waitHangup(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, 100);
        char buf[256];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        // Anything still arriving before the hang-up is read and thrown away.
        if (n == 0 || (n < 0 && errno == EIO))
            return true;
        if (p.revents & POLLHUP)
            return true;
    }
    return false;
}

std::vector<std::string> replyLines(const std::string& reply) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : reply) {
        if (c == '\r' || c == '\n' || c == '>') {
            if (!cur.empty())
                lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Keeps text that no line end or prompt has closed, such as a reply cut short.
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::vector<unsigned> hexBytes(const std::string& line) {
    std::vector<unsigned> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w.size() != 2)
            return {};
        try {
            std::size_t used = 0;
            unsigned v = static_cast<unsigned>(std::stoul(w, &used, 16));
            // stoul stops quietly at the first character that is not a digit, so "4G" would pass
            // as 4 without this check.
            if (used != 2)
                return {};
            out.push_back(v);
        } catch (...) {
            return {};
        }
    }
    return out;
}

elmsim::Options fastOptions(std::string scenarioText) {
    elmsim::Options o;
    o.fast = true;
    o.driveTime = 300;
    o.scenarioText = std::move(scenarioText);
    return o;
}

Rig::Rig(elmsim::Options options) : sim(std::move(options)) {
    started = sim.start(&error);
    // The client stays null here, so a test must check started before it calls ask().
    if (!started)
        return;
    client = std::make_unique<PtyClient>(sim.slavePath());
    client->command("ATE0");
    client->command("ATL0");
}

}  // namespace simtest
