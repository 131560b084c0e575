// A fresh service layer for each test: new service objects, a log in a
// temporary folder, and either an ECU that answers from a table of replies
// over a port device (through the real exchange) or the demo responder.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "ActivityLog.h"
#include "DemoResponder.h"
#include "OBD_ComPort.h"
#include "OBD_J1979.h"
#include "PortDevice.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

struct TEcuRecord {
    QStringList requests;
    QHash<QString, QString> replies;  // as the chip prints them; no entry: silence
};

// Answers each written command line with its reply, two CRs and the prompt.
class TEcuPort : public IPortDevice {
  public:
    explicit TEcuPort(std::shared_ptr<TEcuRecord> record) : record_(std::move(record)) {}
    void open(const QString&, const TLineSettings&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int) override {
        const QString command = QString::fromLatin1(bytes).trimmed();
        record_->requests.append(command);
        const auto it = record_->replies.constFind(command);
        if (it != record_->replies.constEnd()) {
            pending_ += it->toLatin1() + "\r\r>";
        }
    }
    bool waitForRx(int) override { return !pending_.isEmpty(); }
    qint64 bytesWaiting() override { return pending_.size(); }
    QByteArray read(qint64 maxBytes) override {
        const QByteArray bytes = pending_.left(maxBytes);
        pending_.remove(0, bytes.size());
        return bytes;
    }
    void clear() override { pending_.clear(); }

  private:
    std::shared_ptr<TEcuRecord> record_;
    bool open_ = false;
    QByteArray pending_;
};

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        CreateServiceObjects();
        ecu = std::make_shared<TEcuRecord>();
        CreateComPort(std::make_unique<TEcuPort>(ecu));
        ComPort->Open();
        ExchangeTiming = {.waitMs = 1, .maxWaits = 2};
        DemoMode = false;
        DemoDelayMs = 0;
    }
    void TearDown() override {
        CloseComPort();
        ReleaseServiceObjects();
        CloseLogFile();
        ExchangeTiming = {};
        DemoMode = false;
        DemoDelayMs = 50;
    }

    void answer(const QString& command, const QString& reply) { ecu->replies.insert(command, reply); }
    void useDemo() { DemoMode = true; }

    QTemporaryDir dir;
    std::shared_ptr<TEcuRecord> ecu;
};

// Runs f and returns the message of the conversion error it raised, or a note
// that it raised none.
template <typename F>
QString ConversionErrorOf(F&& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("<no conversion error>");
}
