// Feeds arbitrary chip answers to every decoder of the service layer. The only
// exception a decoder may raise is the conversion error; anything else, and
// any crash or out-of-bounds read, is a finding.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "j1979/DashBoard.h"
#include "j1979/EcuSenders.h"
#include "j1979/OBD_J1979.h"
#include "j1979/Units.h"
#include "link/ElmReply.h"
#include "link/OBD_ComPort.h"

namespace {

// Response codes that the decoders look for; the first input byte picks one to
// stand in front of the rest, so the fuzzer starts past the code checks.
constexpr std::array<const char*, 22> kPrefixes{
    "",       "4100", "4101",   "410C", "4114",   "4200", "420200", "420C00", "43",     "47",     "4902",
    "490201", "4904", "490401", "4906", "490601", "4600", "4601",   "4621",   "450001", "450501", "4A"};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        Check(e.Message().contains(QStringLiteral("ist kein gültiger Integerwert")), "conversion error text");
    }
}

void CheckCodes(const QStringList& codes) {
    for (const QString& code : codes) {
        Check(code.size() == 5 && code != QStringLiteral("P0000"), "DTC text");
    }
}

// A verdict only with the value and a limit the ECU sent; a test not read
// has neither.
void CheckTests(const QList<TMonitorTest>& tests) {
    for (const TMonitorTest& t : tests) {
        if (t.Verdict != TTestVerdict::None) {
            Check(t.Read && !t.Value.isEmpty() && !(t.Minimum.isEmpty() && t.Maximum.isEmpty()),
                  "verdict with limits");
        }
        Check(t.Read || (t.Value == strTestNotRead && t.Minimum.isEmpty() && t.Maximum.isEmpty()),
              "test not read");
        // Zeros are no result: a test not completed is judged by nothing.
        Check(t.Completed || t.Verdict == TTestVerdict::None, "test not completed");
    }
}

void DecodeTests(const QStringList& messages, TReplyLayout layout) {
    for (int id : {0x01, 0x21}) {
        CheckTests(DecodeTestResults(messages, id, layout));
    }
    CheckTests(DecodeO2SensorTests(messages, 0x05,
                                   TO2Sensor{1, QStringLiteral("O2 Sensor Bank 1 - Sensor 1"), 0x14}));
    for (const QString& message : messages) {
        QStringList codes;
        DecodePermanentDtcs(message, layout, codes);
        CheckCodes(codes);
    }
    for (int id : DecodeSupportedIds(messages, QStringLiteral("4600"), 0x00)) {
        Check(id >= 0x01 && id <= 0x20, "supported ID");
    }
}

// A value kept metric (a freeze frame's) and shown later in US units reads
// as the value decoded in US units at once; in metric units it stays as it
// is. Each dial's number of it is a number, or the text itself, "Error" or
// "N/A".
void CheckKeptMetric(int pid, const QString& reply) {
    QString metric;
    {
        const TMetricValues keptMetric;
        metric = DecodePidValue(pid, reply, 5);
    }
    Check(ShownPidValue(pid, metric) == metric, "a metric value shown metric is itself");
    SetUnitSystem(TUnitSystem::Us);
    struct TBackToMetric {
        ~TBackToMetric() { SetUnitSystem(TUnitSystem::Metric); }
    } backToMetric;
    const QString us = DecodePidValue(pid, reply, 5);
    Check(ShownPidValue(pid, metric) == us, "a kept metric value shown in US units as decoded in them");
    const QLocale locale;
    for (const TDialChoice& choice : DialChoices()) {
        if (choice.Quantity.Pid != pid)
            continue;
        const QString number = DialText(choice.Quantity, metric);
        bool ok = false;
        locale.toDouble(number, &ok);
        Check(ok || number == metric || number == strNotAvailable || number == strError,
              "a dial's number is a number");
    }
}

void DecodeAll(const QString& reply) {
    for (const char* service : {"01", "02", "06", "08", "09"}) {
        Guarded([&] {
            TSupportedPids flags;
            DecodeSupportedPids(QString::fromLatin1(service), reply, flags);
        });
    }
    for (int base = 0x20; base <= 0xC0; base += 0x20) {
        Guarded([&] {
            TSupportedPids flags;
            QList<int> beyond;
            DecodeSupportedPidsAt(QStringLiteral("01"), base, reply, flags, &beyond);
            Check(beyond.size() <= 32, "PIDs past the last row");
        });
    }
    for (int pid = 0; pid <= kLastPid + 1; ++pid) {
        for (int pos : {5, 7}) {
            Guarded([&] { Check(!DecodePidValue(pid, reply, pos).isNull(), "value text"); });
        }
        Guarded([&] { CheckKeptMetric(pid, reply); });
    }
    Guarded([&] { Check(DecodeMonitorStatus(reply).DtcCount <= 127, "DTC count"); });
    Guarded([&] { CheckCodes(DecodeStoredDtcs(reply)); });
    Guarded([&] { CheckCodes(DecodePendingDtcs(reply)); });
    Guarded([&] { CheckCodes(DecodeFreezeFrameDtc(reply)); });
    Guarded([&] {
        QString vin = QStringLiteral("N/A");
        DecodeVin(reply, vin);
        Check(vin.size() <= 17, "VIN length");
    });
    Guarded([&] {
        QStringList ids;
        DecodeCalIds(reply, ids);
        for (const QString& id : ids) {
            Check(id.size() == 16, "calibration ID length");
        }
    });
    Guarded([&] {
        QStringList cvns;
        DecodeCvns(reply, cvns);
        for (const QString& cvn : cvns) {
            Check(cvn.size() <= 8, "CVN length");
        }
    });
    DecodeTests({reply}, TReplyLayout::Unknown);
    Guarded([&] { HexToInt(reply); });
    BinToInt(reply);
    const QString dtc = DecodeDtc(reply.left(4));
    Check(dtc.isEmpty() || dtc.size() == 5, "DecodeDtc");
}

// The reply's lines split into ECU messages as each layout reads them (also
// the one a chip that cannot name its protocol leaves to the replies), and
// the decoders that join several ECUs' answers.
void CheckCodeList(const TCodeList& list) {
    CheckCodes(list.Codes);
    Check(list.Read || list.Codes.isEmpty(), "no codes in a list not read");
    Check(!list.MayBeIncomplete || !list.Codes.isEmpty(), "an incomplete list holds codes");
}

void DecodeMessages(const TElmReply& reply) {
    const QStringList& lines = reply.Lines;
    for (const TReplyLayout layout : {TReplyLayout::KLine, TReplyLayout::Can, TReplyLayout::Unknown}) {
        const QStringList messages = SplitEcuMessages(lines, layout);
        for (const QString& message : messages) {
            Check(!message.isEmpty() && message.size() % 2 == 0, "message of whole bytes");
            Check(!message.contains(QLatin1Char(' ')), "message without blanks");
        }
        for (const char* service : {"01", "02", "09"}) {
            Guarded([&] {
                TSupportedPids flags;
                DecodeSupportedPids(QString::fromLatin1(service), messages, flags);
            });
        }
        Guarded([&] { Check(DecodeMonitorStatus(messages).DtcCount >= 0, "DTC count of all ECUs"); });
        // A code list never raises: every reply is one of its outcomes.
        CheckCodeList(StoredCodesOfReply(reply, layout));
        CheckCodeList(PendingCodesOfReply(reply, layout));
        ClearConfirmed(messages);
        DecodeTests(messages, layout);
        Guarded([&] {
            QString vin = QStringLiteral("N/A");
            DecodeVin(InfoReply(messages, QStringLiteral("4902"), layout), vin);
            Check(vin.size() <= 17, "VIN length of a split reply");
        });
    }
    // With headers, each form the ELM327 prints them in.
    for (const THeaderForm headers :
         {THeaderForm::Can11, THeaderForm::Can29, THeaderForm::J1850, THeaderForm::KLine}) {
        const bool can = headers == THeaderForm::Can11 || headers == THeaderForm::Can29;
        const TReplyLayout layout = can ? TReplyLayout::Can : TReplyLayout::KLine;
        const TEcuMessages split = SplitEcuReply(lines, layout, headers);
        Check(split.Senders.size() == split.Messages.size(), "a sender beside each message");
        for (qsizetype i = 0; i < split.Messages.size(); ++i) {
            Check(!split.Messages[i].isEmpty() && split.Messages[i].size() % 2 == 0,
                  "message of whole bytes");
            Check(!split.Senders[i].isEmpty(), "a known sender");
        }
        Check(split.Messages.size() + split.Unread <= lines.size(), "no more messages than lines");
        CheckCodeList(StoredCodesOfReply(reply, layout, headers));
        ValueAnswer(split, QStringLiteral("4105"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray raw(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString prefix = QString::fromLatin1(kPrefixes[data[0] % kPrefixes.size()]);
    // The text as it stands, and as the exchange would have cleaned it.
    DecodeAll(prefix + QString::fromLatin1(raw));
    DecodeAll(CleanReply(prefix.toLatin1() + raw + '>'));
    DecodeMessages(ParseElmReply(prefix.toLatin1() + raw + '>'));
    const TTroubleCodeEntry entry = ParseTroubleCodeLine(raw);
    Check(entry.Code.size() <= 5 && entry.Description.size() <= 127, "description entry");
    return 0;
}
