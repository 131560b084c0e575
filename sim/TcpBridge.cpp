#include "sim/TcpBridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace elmsim {

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}

// Writes all of bytes, waiting while the other side is full; false when it is gone.
bool writeAll(int fd, const char* bytes, ssize_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, static_cast<size_t>(size));
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool parseListenAddress(const std::string& text, std::string& host, int& port) {
    std::string portText = text;
    host = "127.0.0.1";
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        if (colon > 0)
            host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(portText);
    return port <= 65535 && !host.empty();
}

struct TcpBridge::Impl {
    std::string slavePath;
    int baud = 9600;
    int listener = -1;
    int port = 0;
    int wake[2] = {-1, -1};  // written by stop() to end the worker's poll
    std::atomic<bool> stopping{false};
    std::thread worker;

    int openSlave() const {
        int fd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, speedOf(baud));
            ::cfsetospeed(&t, speedOf(baud));
            ::tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    }

    // One client until it or the device goes; false when the bridge is stopping.
    bool serve(int client) {
        int slave = openSlave();
        if (slave < 0) {
            ::close(client);
            return !stopping;
        }
        char buf[4096];
        for (;;) {
            pollfd p[3] = {{client, POLLIN, 0}, {slave, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(p, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (p[2].revents)
                break;
            if (p[0].revents) {
                ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0 || !writeAll(slave, buf, n))
                    break;
            }
            if (p[1].revents) {
                ssize_t n = ::read(slave, buf, sizeof buf);
                // EIO or a hang-up: the device went away under the client.
                if (n <= 0 && !(n < 0 && errno == EAGAIN))
                    break;
                if (n > 0 && !writeAll(client, buf, n))
                    break;
            }
        }
        ::close(slave);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        return !stopping;
    }

    void run() {
        for (;;) {
            pollfd p[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (p[1].revents)
                return;
            int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (!serve(client))
                return;
        }
    }
};

TcpBridge::TcpBridge(std::string slavePath, int baud) : impl_(std::make_unique<Impl>()) {
    impl_->slavePath = std::move(slavePath);
    impl_->baud = baud;
}

TcpBridge::~TcpBridge() {
    stop();
}

bool TcpBridge::start(const std::string& host, int port, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
        return fail("cannot listen on " + host + ": " + ::gai_strerror(rc));
    std::string why = "no address";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
            impl_->listener = fd;
            break;
        }
        why = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (impl_->listener < 0)
        return fail("cannot listen on " + host + ":" + std::to_string(port) + ": " + why);
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&bound), &size);
    impl_->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(impl_->wake, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    impl_->worker = std::thread([this] { impl_->run(); });
    return true;
}

void TcpBridge::stop() {
    if (!impl_->worker.joinable())
        return;
    impl_->stopping = true;
    char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(impl_->wake[1], &byte, 1);
    impl_->worker.join();
    ::close(impl_->listener);
    ::close(impl_->wake[0]);
    ::close(impl_->wake[1]);
    impl_->listener = -1;
}

int TcpBridge::port() const {
    return impl_->port;
}

}  // namespace elmsim
