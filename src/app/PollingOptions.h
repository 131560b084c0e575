// --max-rate, --fast-poll and --plain-poll of both programs: how live polling
// may pace itself, set once before any polling starts.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include "j1979/LivePolling.h"

struct TPollingOptions {
    const QCommandLineOption MaxRateOption{
        QStringLiteral("max-rate"),
        QStringLiteral("Live values on CAN: at most N requests a second (default %1).").arg(kDefaultMaxRate),
        QStringLiteral("N")};
    const QCommandLineOption FastPollOption{
        QStringLiteral("fast-poll"),
        QStringLiteral("Live values on an ELM323: a shorter wait for further answers (ST 52 ms, above the "
                       "K-line's 50 ms), the 55 ms before the next request kept.")};
    const QCommandLineOption PlainPollOption{
        QStringLiteral("plain-poll"),
        QStringLiteral("Live values: one plain request per PID on every chip, as an ELM323 gets them.")};

    void AddTo(QCommandLineParser& parser) const {
        parser.addOptions({MaxRateOption, FastPollOption, PlainPollOption});
    }

    // Into PollingSettings; false with why for a --max-rate that is no rate.
    bool Apply(const QCommandLineParser& parser, QString& why) const {
        TPollingSettings settings;
        if (parser.isSet(MaxRateOption)) {
            bool ok = false;
            settings.MaxRate = parser.value(MaxRateOption).toInt(&ok);
            if (!ok || settings.MaxRate < 1 || settings.MaxRate > 10000) {
                why = QStringLiteral("--max-rate needs a number of requests a second from 1 to 10000");
                return false;
            }
        }
        settings.FastPoll = parser.isSet(FastPollOption);
        settings.PlainPoll = parser.isSet(PlainPollOption);
        PollingSettings = settings;
        return true;
    }
};
