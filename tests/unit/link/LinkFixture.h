// A fresh link for each test: a scripted port, a log in a temporary folder,
// short time-outs and no demo delay.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/OBD_ComPort.h"
#include "support/ScriptedPort.h"

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        record = std::make_shared<TPortRecord>();
        auto device = std::make_unique<TScriptedPort>(record);
        port = device.get();
        CreateComPort(std::move(device));
        ComPort->Open();
        ExchangeTiming = {.waitMs = 10, .maxWaits = 20};
        ExchangeTiming.clock = [r = record] { return r->clockMs; };
        DemoMode = false;
        DemoDelayMs = 0;
        DemoCommand.clear();
        LinkFailed = true;
    }
    void TearDown() override {
        CloseComPort();
        CloseLogFile();
        ExchangeTiming = {};
        DemoMode = false;
        DemoDelayMs = 50;
    }

    // The log's lines after the three start lines, without their timestamps.
    QStringList logLines() const {
        QFile file(dir.path() + "/LogFile.txt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
        lines.removeLast();  // after the last CR LF
        QStringList events;
        for (const QString& line : lines.mid(3)) {
            const qsizetype dash = line.indexOf(" - ");
            events << (dash < 0 ? line : line.mid(dash));
        }
        return events;
    }

    QTemporaryDir dir;
    std::shared_ptr<TPortRecord> record;
    TScriptedPort* port = nullptr;
};
