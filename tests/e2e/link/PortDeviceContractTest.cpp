// What the exchange relies on from a port device, checked once for every
// device: the scripted one of the unit tests and the real QSerialPort over a
// pseudo-terminal. A scripted port that drifts from the real one would let
// unit tests pass for the wrong reasons.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "link/NamedPortDevice.h"
#include "link/PortErrors.h"
#include "link/QtSerialDevice.h"
#include "support/ScriptedPort.h"
#include "support/ThreadCpu.h"

namespace {

// A pseudo-terminal in raw mode: a device opens path, the test speaks for the
// other end on master. Both ends are closed when it goes, or by Close().
struct TRawPty {
    int master = -1;
    int slave = -1;
    QString path;

    TRawPty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            master = slave = -1;
            return;
        }
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        path = QString::fromLatin1(name);
    }
    TRawPty(const TRawPty&) = delete;
    TRawPty& operator=(const TRawPty&) = delete;
    ~TRawPty() { Close(); }
    bool IsOpen() const { return master >= 0; }
    void Close() {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        master = slave = -1;
    }
};

// A device with a peer on its other end that the test speaks for.
class TPeeredDevice {
  public:
    virtual ~TPeeredDevice() = default;
    virtual IPortDevice& device() = 0;
    virtual QString name() const = 0;
    virtual void peerSends(const QByteArray& bytes) = 0;
    virtual QByteArray peerReceived() = 0;
};

class TScriptedPeer : public TPeeredDevice {
  public:
    IPortDevice& device() override { return port_; }
    QString name() const override { return "scripted"; }
    void peerSends(const QByteArray& bytes) override { port_.script << chunk(bytes); }
    QByteArray peerReceived() override { return std::exchange(record_->written, {}); }

  private:
    std::shared_ptr<TPortRecord> record_ = std::make_shared<TPortRecord>();
    TScriptedPort port_{record_};
};

class TPtyPeer : public TPeeredDevice {
  public:
    // The slave stays open with the pty, so the master never sees a hang-up.
    ~TPtyPeer() override { device_.close(); }
    IPortDevice& device() override { return device_; }
    QString name() const override { return pty_.path; }
    void peerSends(const QByteArray& bytes) override {
        ASSERT_EQ(::write(pty_.master, bytes.constData(), bytes.size()), bytes.size());
    }
    QByteArray peerReceived() override {
        QByteArray bytes;
        char buffer[256];
        pollfd fd{pty_.master, POLLIN, 0};
        while (poll(&fd, 1, 200) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(pty_.master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

  private:
    TRawPty pty_;
    TQtSerialDevice device_;
};

using TMaker = std::unique_ptr<TPeeredDevice> (*)();

class PortDeviceContract : public ::testing::TestWithParam<TMaker> {
  protected:
    void SetUp() override {
        peer = GetParam()();
        peer->device().open(peer->name(), TLineSettings{});
        ASSERT_TRUE(peer->device().isOpen());
    }
    // Waits until bytes are waiting; a real line delivers in its own time.
    QByteArray readAll(qsizetype expected) {
        QByteArray bytes;
        for (int i = 0; i < 50 && bytes.size() < expected && peer->device().waitForRx(2000); ++i)
            bytes += peer->device().read(peer->device().bytesWaiting());
        return bytes;
    }
    std::unique_ptr<TPeeredDevice> peer;
};

}  // namespace

TEST_P(PortDeviceContract, WhatIsWrittenReachesThePeer) {
    peer->device().write("ATZ\r", 1000);
    EXPECT_EQ(peer->peerReceived(), "ATZ\r");
}

TEST_P(PortDeviceContract, WhatThePeerSendsIsReadWithoutLoss) {
    QByteArray sent;
    for (int i = 0; i < 1000; ++i) sent += static_cast<char>(i % 256);
    peer->peerSends(sent);
    EXPECT_EQ(readAll(sent.size()), sent);
}

TEST_P(PortDeviceContract, ReadTakesOnlyWhatIsAskedFor) {
    peer->peerSends("OK\r>");
    ASSERT_TRUE(peer->device().waitForRx(2000));
    QByteArray first;
    while (first.isEmpty()) first = peer->device().read(1);
    EXPECT_EQ(first, "O");
    EXPECT_EQ(readAll(3), "K\r>");
}

TEST_P(PortDeviceContract, SilentPeerEndsTheWaitWithFalse) {
    EXPECT_FALSE(peer->device().waitForRx(20));
    EXPECT_EQ(peer->device().bytesWaiting(), 0);
}

TEST_P(PortDeviceContract, ClearDiscardsWhatWasReceived) {
    peer->peerSends("stale>");
    ASSERT_TRUE(peer->device().waitForRx(2000));
    peer->device().clear();
    EXPECT_EQ(peer->device().bytesWaiting(), 0);
    peer->peerSends("fresh>");
    EXPECT_EQ(readAll(6), "fresh>");
}

TEST_P(PortDeviceContract, ClosedPortRaisesThePortErrors) {
    peer->device().close();
    EXPECT_FALSE(peer->device().isOpen());
    try {
        peer->device().write("0100\r", 100);
        FAIL() << "no error";
    } catch (const EComPortError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith("WriteFile function failed: ")) << e.what();
    }
    peer->device().open(peer->name(), TLineSettings{});
    EXPECT_TRUE(peer->device().isOpen()) << "a closed port opens again";
}

// The calls of one exchange, run together (on the real device in the
// exchange's own thread, on the line the port lends it), do what they do one
// by one, and the calls after it find what the exchange left.
TEST_P(PortDeviceContract, CallsOfAnExchangeDoWhatTheyDoAlone) {
    IPortDevice& device = peer->device();
    device.runExchange([&] {
        EXPECT_TRUE(device.isOpen());
        device.write("0100\r", 1000);
        EXPECT_EQ(peer->peerReceived(), "0100\r");
        peer->peerSends("stale>");
        ASSERT_TRUE(device.waitForRx(2000));
        device.clear();
        EXPECT_EQ(device.bytesWaiting(), 0);
        EXPECT_FALSE(device.waitForRx(20));
        peer->peerSends("41 00 BE\r\r>");
        EXPECT_EQ(readAll(11), "41 00 BE\r\r>");
        peer->peerSends("after>");
        ASSERT_TRUE(device.waitForRx(2000));
    });
    EXPECT_EQ(readAll(6), "after>");
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PortDeviceContract,
    ::testing::Values([]() -> std::unique_ptr<TPeeredDevice> { return std::make_unique<TScriptedPeer>(); },
                      []() -> std::unique_ptr<TPeeredDevice> { return std::make_unique<TPtyPeer>(); }),
    [](const auto& info) { return info.index == 0 ? "Scripted" : "QSerialPortOnPty"; });

TEST(QtSerialDevice, MissingDeviceRaisesTheOpenErrorAndStaysClosed) {
    TQtSerialDevice device;
    try {
        device.open("/dev/no-such-serial-device", TLineSettings{});
        FAIL() << "no error";
    } catch (const EComPortError& e) {
        // Plain words with what to do; the system's own words stay the detail.
        EXPECT_STREQ(
            e.what(),
            "there is no /dev/no-such-serial-device: plug the adapter in, or choose the port it is at");
        EXPECT_EQ(e.detail(), QStringLiteral("Unable to open com port: No such file or directory"));
    }
    EXPECT_FALSE(device.isOpen());
}

// A device that goes away while nobody uses the port (the adapter pulled out
// between two readings): the port's thread lets go of it and sleeps, rather
// than spinning on a line that hung up; the next call says what became of the
// device, and a close and open take a device that is there again.
TEST(QtSerialDevice, DeviceThatGoesAwayWhileIdleLeavesThePortsThreadAsleep) {
    TRawPty pty;
    ASSERT_TRUE(pty.IsOpen());
    TQtSerialDevice device;
    device.open(pty.path, TLineSettings{});
    ASSERT_TRUE(device.isOpen());
    EXPECT_FALSE(device.waitForRx(10));
    pty.Close();

    const double before = ThreadCpuMs(QStringLiteral("serial-io"));
    if (before < 0)
        GTEST_SKIP() << "no per-thread CPU times on this system";
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < 600) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double cpu = ThreadCpuMs(QStringLiteral("serial-io")) - before;
    const auto elapsed = static_cast<double>(wall.elapsed());
    // A thread that spins on the hung-up line keeps a core busy all along.
    EXPECT_LT(cpu, 0.1 * elapsed) << cpu << " ms of the port thread's CPU time in " << elapsed << " ms";

    EXPECT_TRUE(device.isOpen()) << "open until closed";
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                device.waitForRx(10);
            else
                device.write("ATI\r", 100);
            ADD_FAILURE() << "call " << call << " on the vanished device succeeded";
        } catch (const EComPortError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("the adapter at ") + pty.path +
                          QStringLiteral(" is gone: plug it in again, then run the command again"));
        }
    }
    device.close();
    EXPECT_FALSE(device.isOpen());
    TPtyPeer again;
    again.device().open(again.name(), TLineSettings{});
    again.peerSends("OK\r>");
    EXPECT_TRUE(again.device().waitForRx(2000));
}

// The main thread and the polling thread hand their calls into the port's
// thread at the same time (a page's request while a cycle is on the line):
// each call runs there, once, and its result or its error comes back to the
// thread that made it, however the hand-offs cross.
TEST(QtSerialDevice, CallsFromSeveralThreadsAtOnceEachComeBackToTheirCaller) {
    TQtSerialDevice device;
    std::atomic<QThread*> portThread{nullptr};
    device.run([&] { portThread = QThread::currentThread(); });
    constexpr int kCalls = 3000;
    std::atomic<int> wrong{0};
    auto caller = [&](int id) {
        for (int i = 0; i < kCalls; ++i) {
            int result = -1;
            const bool fails = (i + id) % 3 == 0;
            try {
                device.run([&] {
                    if (QThread::currentThread() != portThread.load())
                        ++wrong;
                    if (fails)
                        throw std::runtime_error(std::to_string(id * kCalls + i));
                    result = id * kCalls + i;
                });
                if (fails || result != id * kCalls + i)
                    ++wrong;
            } catch (const std::runtime_error& e) {
                if (!fails || std::stoi(e.what()) != id * kCalls + i)
                    ++wrong;
            }
        }
    };
    std::thread other(caller, 1);
    std::thread third(caller, 2);
    caller(0);
    other.join();
    third.join();
    EXPECT_EQ(wrong, 0);
}

// Polling's exchanges on the lent line while another thread asks the port
// (a page's open check, a capture's tap): every exchange gets its own
// answer whole, the other thread's calls are answered in between, and the
// exchanges ran in their caller's thread, with no hand-off.
TEST(QtSerialDevice, ExchangesOnTheLentLineAndAnotherThreadsCallsEachGetTheirOwn) {
    TRawPty pty;
    ASSERT_TRUE(pty.IsOpen());
    const int master = pty.master;
    std::atomic<bool> stop{false};
    // Answers each command with it, as "n OK", and the prompt.
    std::thread chip([&] {
        QByteArray command;
        char buffer[256];
        while (!stop) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\r') {
                    command += buffer[i];
                    continue;
                }
                const QByteArray answer = command + " OK\r\r>";
                command.clear();
                if (::write(master, answer.constData(), answer.size()) != answer.size())
                    return;
            }
        }
    });
    TQtSerialDevice device;
    device.open(pty.path, TLineSettings{});
    ASSERT_TRUE(device.isOpen());
    constexpr int kExchanges = 400;
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    std::thread other([&] {
        while (!done) {
            if (!device.isOpen())
                ++closed;
            (void)device.bytesWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int wrong = 0;
    int inCaller = 0;
    const QThread* caller = QThread::currentThread();
    for (int i = 0; i < kExchanges; ++i) {
        QByteArray reply;
        device.runExchange([&] {
            if (QThread::currentThread() == caller)
                ++inCaller;
            device.write(QByteArray::number(i) + '\r', 1000);
            while (!reply.contains('>') && device.waitForRx(2000))
                reply += device.read(device.bytesWaiting());
        });
        if (reply != QByteArray::number(i) + " OK\r\r>")
            ++wrong;
    }
    done = true;
    other.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(closed, 0);
    EXPECT_GT(inCaller, 0) << "no exchange ran on the lent line";
    device.close();
    stop = true;
    chip.join();
}

// The device the port is given (the one a port's name chooses) lends the line
// as the serial device does: a thread without a pump (the polling thread) runs
// its exchanges on the line itself rather than handing each one over.
TEST(NamedPortDevice, ExchangesOfAThreadWithoutAPumpRunOnTheLentLine) {
    TRawPty pty;
    ASSERT_TRUE(pty.IsOpen());
    const int master = pty.master;
    const std::unique_ptr<IPortDevice> device = MakePortDevice();
    device->open(pty.path, TLineSettings{});
    ASSERT_TRUE(device->isOpen());
    int inCaller = 0;
    int wrong = 0;
    const QThread* caller = QThread::currentThread();
    for (int i = 0; i < 50; ++i) {
        QByteArray reply;
        device->runExchange([&] {
            if (QThread::currentThread() == caller)
                ++inCaller;
            device->write(QByteArray::number(i) + '\r', 1000);
            const QByteArray answer = QByteArray::number(i) + " OK\r\r>";
            ASSERT_EQ(::write(master, answer.constData(), answer.size()), answer.size());
            while (!reply.contains('>') && device->waitForRx(2000))
                reply += device->read(device->bytesWaiting());
        });
        if (reply != QByteArray::number(i) + " OK\r\r>")
            ++wrong;
        // What the device wrote, taken off the line.
        char buffer[64];
        pollfd fd{master, POLLIN, 0};
        while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) && ::read(master, buffer, sizeof buffer) > 0) {
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inCaller, 0) << "no exchange ran on the lent line";
    device->close();
}

// The port's thread woken at once for a call and for bytes on the line (a
// late reply that came as an exchange asked for the line): the call takes the
// bytes, and the read notifier's wake-up from the same wait then finds nothing
// to read, which the port would report in the words of the thread's last
// failed call. That is no device gone: the port stays in use, and what the
// peer sends next is heard, by a wait and by the notifier while nobody waits.
TEST(QtSerialDevice, WakeUpForBytesACallTookFirstLeavesThePortInUse) {
    TRawPty pty;
    ASSERT_TRUE(pty.IsOpen());
    const int master = pty.master;
    TQtSerialDevice device;
    device.open(pty.path, TLineSettings{});
    ASSERT_TRUE(device.isOpen());
    constexpr int kWaitMs = 2000;
    std::atomic<bool> taken{false};
    QByteArray took;
    device.run([&] {
        // Out of the port's calls, which hand the thread what is posted to it
        // while they run: a timer's turn of its loop.
        auto* call = new QObject;
        QTimer::singleShot(0, call, [&, call] {
            // The bytes on the line (seen on the peer's own end of the
            // terminal) and the call in the queue both wait when the thread
            // goes back to its loop, which finds them in one wait.
            const QByteArray late = "41 00 BE 1F B8 10\r\r>";
            ASSERT_EQ(::write(master, late.constData(), late.size()), late.size());
            pollfd line{pty.slave, POLLIN, 0};
            ASSERT_EQ(poll(&line, 1, kWaitMs), 1);
            QMetaObject::invokeMethod(
                call,
                [&, call] {
                    while (!took.contains('>') && device.waitForRx(kWaitMs))
                        took += device.read(device.bytesWaiting());
                    taken = true;
                    call->deleteLater();
                    // What the thread's last failed call may leave behind
                    // (a contended lock's wait says "try again").
                    errno = EAGAIN;
                },
                Qt::QueuedConnection);
        });
    });
    // Between looks the thread is let go back to its loop, which the
    // wake-up and what it leads to need.
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    QElapsedTimer wall;
    wall.start();
    while (!taken && wall.elapsed() < kWaitMs) pause();
    ASSERT_TRUE(taken);
    EXPECT_EQ(took, "41 00 BE 1F B8 10\r\r>");

    try {
        ASSERT_TRUE(device.isOpen());
        // The notifier still takes what comes while nobody waits.
        const QByteArray answer = "41 01 84 07 65 04\r\r>";
        ASSERT_EQ(::write(master, answer.constData(), answer.size()), answer.size());
        wall.restart();
        while (device.bytesWaiting() < answer.size() && wall.elapsed() < kWaitMs) pause();
        EXPECT_EQ(device.read(answer.size()), answer);
        device.write("0101\r", 1000);
        ASSERT_EQ(::write(master, answer.constData(), answer.size()), answer.size());
        QByteArray reply;
        while (!reply.contains('>') && device.waitForRx(kWaitMs)) reply += device.read(device.bytesWaiting());
        EXPECT_EQ(reply, answer);
    } catch (const EComPortError& e) {
        FAIL() << "the port let its device go: " << e.what();
    }
    device.close();
}
