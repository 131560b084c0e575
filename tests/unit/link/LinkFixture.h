// A fresh link for each test: a scripted port, a log in a temporary folder,
// short time-outs and no demo delay.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "support/LogFile.h"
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
        ResetLinkState();
        ExchangeTiming = {.waitMs = 10, .maxWaits = 20};
        ExchangeTiming.clock = [r = record] { return r->clockMs; };
        DemoDelayMs = 0;
    }
    void TearDown() override {
        CloseComPort();
        CloseLogFile();
    }

    // The log's lines after the three start lines, without their timestamps.
    QStringList logLines() const { return ReadLogEvents(dir.path(), kLogStartLines); }

    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::shared_ptr<TPortRecord> record;
    TScriptedPort* port = nullptr;
};
