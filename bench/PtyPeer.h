// A peer on a pseudo-terminal that answers every command at once with a fixed
// reply, so that a benchmark measures the program and not the chip.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

class TPtyPeer {
  public:
    explicit TPtyPeer(std::string reply) : reply_(std::move(reply)) {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        slave_ = slave;  // held open so the master never sees a hang-up
        path_ = name;
        thread_ = std::thread([this] { run(); });
    }
    ~TPtyPeer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
    }
    const std::string& path() const { return path_; }

  private:
    void run() {
        char buffer[256];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0 || !(fd.revents & POLLIN))
                continue;
            const ssize_t n = read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\r' && write(master_, reply_.data(), reply_.size()) < 0)
                    return;
        }
    }

    std::string reply_;
    std::string path_;
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
