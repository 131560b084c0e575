// A fresh service layer for each test: new service objects, a log in a
// temporary folder, and either an ECU that answers from a table of replies
// over a port device (through the real exchange) or the demo responder.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "j1979/OBD_J1979.h"
#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "support/AnsweringPort.h"
#include "support/QtPrinters.h"

// The codes, then what is said beside or instead of them; "" only for a
// confirmed "none".
inline QString CodesText(const TCodeList& list) {
    QStringList parts;
    if (!list.Codes.isEmpty())
        parts << list.Codes.join(' ');
    if (!CodeListRemark(list).isEmpty())
        parts << CodeListRemark(list);
    return parts.join(' ');
}

struct TEcuRecord {
    QStringList requests;
    QHash<QString, QString> replies;  // as the chip prints them; no entry: silence
};

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        CreateServiceObjects();
        ecu = std::make_shared<TEcuRecord>();
        // Each command line gets its reply, two CRs and the prompt.
        CreateComPort(std::make_unique<TAnsweringPort>([ecu = ecu](const QString& command) -> QByteArray {
            ecu->requests.append(command);
            const auto it = ecu->replies.constFind(command);
            return it == ecu->replies.constEnd() ? QByteArray() : it->toLatin1() + "\r\r>";
        }));
        ComPort->Open();
        ResetLinkState();
        ExchangeTiming = {.waitMs = 1, .maxWaits = 2};
        DemoDelayMs = 0;
    }
    void TearDown() override {
        CloseComPort();
        ReleaseServiceObjects();
        CloseLogFile();
    }

    void answer(const QString& command, const QString& reply) { ecu->replies.insert(command, reply); }
    void useDemo() { DemoMode = true; }

    TRestoreLinkState restoreLink;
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
