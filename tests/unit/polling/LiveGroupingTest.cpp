// How live polling groups PIDs on CAN: from what each ECU answers, not from
// what its bitmap lists; a PID no ECU answers left out but for a request every
// 10 s; an ECU that appears late, one that leaves a PID out once, one that
// stops answering; PIDs above $20 beside the others; the blanks off while
// polling. A chip model on a port with its own clock, so that the 10 s pass
// without waiting; every value of a learnt cycle is checked against what the
// plain requests give, so that no ECU's value passes for another's.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>

#include "j1979/ChipFamily.h"
#include "j1979/LivePolling.h"
#include "link/ActivityLog.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "support/AnsweringPort.h"
#include "support/LogFile.h"
#include "support/QtPrinters.h"

namespace {

struct TModelEcu {
    QString id;                        // "7E8"
    int answerMs;                      // the ECUs answer in this order
    std::map<int, QList<int>> values;  // what it answers: PID, data bytes
    bool silent = false;
    std::set<int> leftOut;  // PIDs it leaves out for now
};

// An ELM327 on CAN: the count digit (it stops after that many ECUs' messages,
// in the order they answer), several PIDs a request, headers or none, the
// blanks on or off (ATS0, ATS1; "?" to ATS0 when it refuses it).
struct TModelChip {
    std::vector<TModelEcu> ecus;
    bool headers = true;
    bool spaces = true;
    bool refusesS0 = false;
    QStringList requests;

    QString Hex(const QList<int>& bytes) const {
        QStringList hex;
        for (int b : bytes) hex << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        return hex.join(spaces ? QStringLiteral(" ") : QString());
    }
    // One ECU's message as the chip prints it: a single frame, or a first
    // frame and consecutive ones (without headers the byte count and 0:, 1:).
    QStringList Frames(const TModelEcu& ecu, const QList<int>& data) const {
        // A 29-bit identifier prints as four bytes, an 11-bit one as three digits.
        QString shownId = ecu.id;
        if (ecu.id.size() == 8 && spaces)
            for (int at = 6; at > 0; at -= 2) shownId.insert(at, QLatin1Char(' '));
        const QString id = headers ? shownId + (spaces ? QStringLiteral(" ") : QString()) : QString();
        if (data.size() <= 7)
            return {id + Hex(QList<int>{static_cast<int>(data.size())} + data)
                             .mid(headers  ? 0
                                  : spaces ? 3
                                           : 2)};
        QStringList lines;
        if (!headers)
            lines << QStringLiteral("%1").arg(data.size(), 3, 16, QLatin1Char('0')).toUpper();
        for (qsizetype at = 0, n = 0; at < data.size(); ++n) {
            const qsizetype take = n == 0 ? 6 : 7;
            QList<int> chunk = data.mid(at, take);
            while (chunk.size() < take) chunk << 0x55;
            at += take;
            const QList<int> pci = n == 0 ? QList<int>{0x10, static_cast<int>(data.size())}
                                          : QList<int>{0x20 | static_cast<int>(n % 16)};
            lines << (headers ? id + Hex(pci + chunk)
                              : QStringLiteral("%1:").arg(n % 16, 0, 16).toUpper() +
                                    (spaces ? QStringLiteral(" ") : QString()) + Hex(chunk));
        }
        return lines;
    }
    QByteArray Answer(const QString& command) {
        requests << command;
        QString reply;
        if (command == QLatin1String("ATS0")) {
            spaces = spaces && refusesS0;
            reply = refusesS0 ? QStringLiteral("?") : QStringLiteral("OK");
        } else if (command == QLatin1String("ATS1")) {
            spaces = true;
            reply = QStringLiteral("OK");
        } else if (command.startsWith(QLatin1String("AT"))) {
            reply = QStringLiteral("OK");
        } else {
            QString hex = command.mid(2);
            int expected = 0;
            if (hex.size() % 2 == 1) {
                expected = hex.right(1).toInt(nullptr, 16);
                hex.chop(1);
            }
            QList<int> pids;
            for (qsizetype at = 0; at + 2 <= hex.size(); at += 2) pids << hex.mid(at, 2).toInt(nullptr, 16);
            std::vector<const TModelEcu*> order;
            for (const TModelEcu& e : ecus) order.push_back(&e);
            std::stable_sort(order.begin(), order.end(), [](const TModelEcu* a, const TModelEcu* b) {
                return a->answerMs < b->answerMs;
            });
            QStringList lines;
            int shown = 0;
            for (const TModelEcu* e : order) {
                if (e->silent)
                    continue;
                QList<int> data{0x41};
                for (int pid : pids)
                    if (e->values.count(pid) && !e->leftOut.count(pid))
                        data += QList<int>{pid} + e->values.at(pid);
                if (data.size() == 1)
                    continue;
                lines += Frames(*e, data);
                if (++shown == expected)
                    break;
            }
            reply = lines.isEmpty() ? QStringLiteral("NO DATA") : lines.join(QLatin1Char('\r'));
        }
        return reply.toLatin1() + "\r\r>";
    }
};

// The engine answers all of these; the transmission (whose bitmap would list
// 04, 0C and 11 as well) answers 05 and 0D only, with values of its own, and
// sooner than the engine.
TModelEcu Engine() {
    return {"7E8",
            5,
            {{0x0C, {0x1A, 0xF8}},
             {0x0D, {0x32}},
             {0x05, {0x7B}},
             {0x04, {0x80}},
             {0x11, {0x40}},
             {0x0F, {0x45}},
             {0x0B, {0x21}},
             {0x10, {0x01, 0x10}},
             {0x0E, {0x90}},
             {0x06, {0x82}},
             {0x07, {0x7E}},
             {0x2F, {0x80}},
             {0x42, {0x31, 0x7A}},
             {0x46, {0x3C}},
             {0x5C, {0x82}}},
            false,
            {}};
}
TModelEcu Transmission() {
    return {"7E9", 2, {{0x05, {0x78}}, {0x0D, {0x33}}}, false, {}};
}

const QStringList kSix = {"0C", "0D", "05", "04", "11", "0F"};

class LiveGroupingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        CreateComPort(
            std::make_unique<TAnsweringPort>([chip = chip](const QString& c) { return chip->Answer(c); }));
        ComPort->Open();
        ResetLinkState();
        ExchangeTiming = {.waitMs = 1, .maxWaits = 2};
        savedFamily_ = ChipFamily;
        savedProtocol_ = ObdProtocol;
        savedHeaders_ = HeadersOn;
        ChipFamily = TChipFamily::Elm327;
        ObdProtocol = 6;
        HeadersOn = true;
        PollingClock = {[this] { return clockMs; }, [this](qint64 ms) { clockMs += ms; }};
        chip->ecus = {Engine(), Transmission()};
    }
    void TearDown() override {
        PollingClock = {};
        PollingSettings = {};
        ChipFamily = savedFamily_;
        ObdProtocol = savedProtocol_;
        HeadersOn = savedHeaders_;
        CloseComPort();
        CloseLogFile();
    }

    // One cycle's values, and why each that is "Error" is.
    QStringList Cycle(const QStringList& pids, QStringList* reasons = nullptr) {
        QStringList values(pids.size());
        QStringList why(pids.size());
        ReadLiveValues(
            pids, [&](qsizetype i, const QString& v) { values[i] = v.trimmed(); },
            [&](qsizetype i, const QString& r) { why[i] = r; });
        if (reasons)
            *reasons = why;
        return values;
    }
    // The values plain requests give: the engine's where it answers.
    QStringList PlainValues(const QStringList& pids) {
        PollingSettings.PlainPoll = true;
        BeginLivePolling();
        const QStringList values = Cycle(pids);
        EndLivePolling();
        PollingSettings.PlainPoll = false;
        chip->requests.clear();
        return values;
    }
    // The requests of the cycle just made, from those before.
    QStringList Since(qsizetype& from) {
        const QStringList part = chip->requests.mid(from);
        from = chip->requests.size();
        return part;
    }

    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
    std::shared_ptr<TModelChip> chip = std::make_shared<TModelChip>();
    qint64 clockMs = 1000;

  private:
    TChipFamily savedFamily_ = TChipFamily::Elm323;
    int savedProtocol_ = 0;
    bool savedHeaders_ = false;
};

// Once learnt, the PIDs go in the fewest requests whichever ECUs answer them,
// each with the number of ECUs that answer any of its PIDs; the values are the
// plain requests' in every cycle, with the headers or without, the blanks on
// or off.
TEST_F(LiveGroupingTest, PidsShareRequestsByWhatTheEcusAnswer) {
    struct TCase {
        const char* name;
        QStringList pids;
        bool headers;
        bool refusesS0;
        QStringList learnt;       // the requests of a cycle once learnt
        bool sameValues = false;  // the transmission's values the engine's
        bool can29 = false;       // 29-bit identifiers (18 DA F1 10, 18 DA F1 18)
    };
    const QStringList twelve = kSix + QStringList{"0B", "10", "0E", "06", "07", "2F"};
    const TCase cases[] = {
        {"the transmission's bitmap lists 04, 0C and 11: one request all the same",
         kSix,
         true,
         false,
         {"010C0D0504110F2"}},
        {"PIDs above $20 beside the others",
         {"2F", "0C", "42", "0D", "46", "5C"},
         true,
         false,
         {"012F0C420D465C2"}},
        // Those the transmission answers too go together, so the other waits for the engine alone.
        {"twelve PIDs in two requests", twelve, true, false, {"010C04110F0B101", "010D050E06072F2"}},
        {"a chip that refuses ATS0 keeps the blanks", kSix, true, true, {"010C0D0504110F2"}},
        // Without headers the count is the group's own, learnt from one request without it. (The
        // values agree, so that nothing is asked of the engine alone.)
        {"no headers", kSix, false, false, {"010C0D0504110F2"}, true},
        {"29-bit identifiers", kSix, true, false, {"010C0D0504110F2"}, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        chip->headers = c.headers;
        HeadersOn = c.headers;
        chip->refusesS0 = c.refusesS0;
        chip->ecus[1] = Transmission();
        chip->ecus[0].id = c.can29 ? "18DAF110" : "7E8";
        chip->ecus[1].id = c.can29 ? "18DAF118" : "7E9";
        ObdProtocol = c.can29 ? 7 : 6;
        if (c.sameValues)
            chip->ecus[1].values = {{0x05, {0x7B}}, {0x0D, {0x32}}};
        const QStringList plain = PlainValues(c.pids);
        EXPECT_FALSE(plain.contains(QStringLiteral("Error"))) << plain.join(' ').toStdString();
        BeginLivePolling();
        qsizetype from = 0;
        EXPECT_EQ(Cycle(c.pids), plain);
        QStringList first = Since(from);
        EXPECT_EQ(first.mid(0, 2), QStringList({"ATAT1", "ATS0"}));
        EXPECT_EQ(first.mid(2), QStringList(c.pids).replaceInStrings(QRegularExpression("^"), "01"));
        if (!c.headers) {
            QStringList uncounted = c.learnt;
            for (QString& r : uncounted) r.chop(1);
            EXPECT_EQ(Cycle(c.pids), plain);
            EXPECT_EQ(Since(from), uncounted);
        }
        for (int cycle = 0; cycle < 3; ++cycle) {
            EXPECT_EQ(Cycle(c.pids), plain) << "cycle " << cycle;
            EXPECT_EQ(Since(from), c.learnt) << "cycle " << cycle;
        }
        EXPECT_EQ(chip->spaces, c.refusesS0);
        EndLivePolling();
        EXPECT_EQ(Since(from), c.refusesS0 ? QStringList() : QStringList{"ATS1"});
        EXPECT_TRUE(chip->spaces);
    }
}

// An ECU that begins to answer a PID with fewer bytes than its layout has:
// beside other PIDs that shifts their bytes ("41 42 31 0D 32 2F 80" would read
// 42 as "31 0D", 12.557 V), so a shared answer that does not divide into the
// PIDs asked gives none of them, and the PID goes alone once its plain answer
// showed its length.
TEST_F(LiveGroupingTest, APidAnsweredWithTheWrongLengthGoesAloneAndShiftsNoOtherValue) {
    const QStringList pids{"42", "0D", "2F"};
    const QStringList whole = PlainValues(pids);
    ASSERT_EQ(whole, (QStringList{"12.666", "50", "50.2"}));
    chip->ecus[0].values[0x42] = {0x31};
    const QStringList plain = PlainValues(pids);
    ASSERT_EQ(plain, (QStringList{"Error", "50", "50.2"}));
    chip->ecus[0].values[0x42] = {0x31, 0x7A};
    BeginLivePolling();
    qsizetype from = 0;
    Cycle(pids);
    Since(from);
    EXPECT_EQ(Cycle(pids), whole);
    EXPECT_EQ(Since(from), QStringList{"01420D2F2"});

    chip->ecus[0].values[0x42] = {0x31};
    QStringList reasons;
    EXPECT_EQ(Cycle(pids, &reasons), plain);
    EXPECT_EQ(reasons[0], QStringLiteral("the answer carries 1 data bytes, PID 42 has 2"));
    EXPECT_EQ(Since(from), (QStringList{"01420D2F2", "0142", "010D", "012F"}));
    EXPECT_EQ(ReadLogEvents(dir.path())
                  .count(" - 01420D2F: the answer \"4142310D322F80\" does not divide into the PIDs "
                         "asked: not taken"),
              1)
        << ReadLogEvents(dir.path()).join('\n').toStdString();
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(Cycle(pids, &reasons), plain) << "cycle " << cycle;
        EXPECT_EQ(reasons[0], QStringLiteral("the answer carries 1 data bytes, PID 42 has 2"));
        EXPECT_EQ(Since(from), (QStringList{"01421", "010D2F2"})) << "cycle " << cycle;
    }
    EndLivePolling();
}

// What the ECUs answer changes while polling: each change costs plain
// requests in one or two cycles at most, and never shows a value the plain
// requests would not.
TEST_F(LiveGroupingTest, WhatTheEcusAnswerIsLearntAgainWhenItChanges) {
    const QStringList plain = PlainValues(kSix);
    BeginLivePolling();
    qsizetype from = 0;
    Cycle(kSix);
    Since(from);
    EXPECT_EQ(Cycle(kSix), plain);
    EXPECT_EQ(Since(from), QStringList{"010C0D0504110F2"});

    // The transmission leaves 0D out now and then: asked plainly, the value
    // the engine's; misses that are not in a row leave 0D in the group.
    for (int time = 0; time < 3; ++time) {
        chip->ecus[1].leftOut = {0x0D};
        EXPECT_EQ(Cycle(kSix), plain);
        EXPECT_EQ(Since(from), QStringList({"010C0D0504110F2", "010D"}));
        chip->ecus[1].leftOut.clear();
        EXPECT_EQ(Cycle(kSix), plain);
        EXPECT_EQ(Since(from), QStringList{"010C0D0504110F2"});
    }

    // The transmission stops answering: after a second miss in a row it is
    // no longer waited for.
    chip->ecus[1].silent = true;
    Cycle(kSix);
    EXPECT_EQ(Since(from), QStringList({"010C0D0504110F2", "010D", "0105"}));
    Cycle(kSix);
    EXPECT_EQ(Since(from), QStringList({"010C0D0504110F2", "010D", "0105"}));
    EXPECT_EQ(Cycle(kSix), plain) << "the engine's values, which the plain requests show too";
    EXPECT_EQ(Since(from), QStringList{"010C0D0504110F1"});

    // It comes back, answering sooner than the engine: the count digit of one
    // takes its message and the engine's is missing, so the engine's PIDs are
    // asked plainly and the transmission is learnt again.
    chip->ecus[1].silent = false;
    EXPECT_EQ(Cycle(kSix), plain);
    const QStringList back = Since(from);
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(back.front(), QStringLiteral("010C0D0504110F1"));
    EXPECT_EQ(back.mid(1), QStringList({"010C", "010D", "0105", "0104", "0111", "010F"}));
    EXPECT_EQ(Cycle(kSix), plain);
    EXPECT_EQ(Since(from), QStringList{"010C0D0504110F2"});
    EndLivePolling();
}

// The engine leaves out a PID the transmission answers too (or is silent):
// asked plainly, only the transmission answers it, and its answer is not the
// engine's. With headers the engine is known to answer it; without them one
// answer of two says nothing of whose it is (the values agree here, so that
// the engine's own is never asked for alone). The value is "Error" with its
// reason, and the next cycle reads it again.
TEST_F(LiveGroupingTest, AnAnswerWithoutTheEnginesIsNoValue) {
    struct TCase {
        const char* name;
        bool headers;
        bool silent;  // the engine answers nothing in that cycle
        const char* reason;
    };
    const TCase cases[] = {
        {"headers, 0D left out", true, false, "ECU 7E9's answer is not the engine's"},
        {"headers, the engine silent", true, true, "ECU 7E9's answer is not the engine's"},
        {"no headers, 0D left out", false, false, "1 of the 2 ECUs that answer it answered"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        chip->headers = c.headers;
        HeadersOn = c.headers;
        chip->ecus[0].leftOut.clear();
        chip->ecus[0].silent = false;
        chip->ecus[1] = Transmission();
        if (!c.headers)
            chip->ecus[1].values = {{0x05, {0x7B}}, {0x0D, {0x32}}};
        const QStringList plain = PlainValues(kSix);
        BeginLivePolling();
        for (int cycle = 0; cycle < 3; ++cycle) EXPECT_EQ(Cycle(kSix), plain);
        if (c.silent)
            chip->ecus[0].silent = true;
        else
            chip->ecus[0].leftOut = {0x0D};
        QStringList reasons;
        const QStringList values = Cycle(kSix, &reasons);
        EXPECT_EQ(values[1], QStringLiteral("Error"));
        EXPECT_TRUE(reasons[1].contains(QLatin1String(c.reason))) << reasons[1].toStdString();
        if (c.silent) {
            EXPECT_EQ(values[2], QStringLiteral("Error")) << "05, which the transmission answers too";
        }
        chip->ecus[0].leftOut.clear();
        chip->ecus[0].silent = false;
        EXPECT_EQ(Cycle(kSix), plain);
        EndLivePolling();
    }
}

// An ECU that appears after the first cycle and answers later than the
// engine: the count digit never lets its message in, so it is heard when the
// requests go without the digit, every 10 s.
TEST_F(LiveGroupingTest, AnEcuThatAppearsLateIsHeardAtTheNextCheck) {
    chip->ecus[1].silent = true;
    chip->ecus[1].answerMs = 15;
    const QStringList pids = {"0C", "0D"};
    BeginLivePolling();
    qsizetype from = 0;
    Cycle(pids);
    EXPECT_EQ(Since(from), QStringList({"ATAT1", "ATS0", "010C", "010D"}));
    EXPECT_EQ(Cycle(pids), QStringList({"1726", "50"}));
    EXPECT_EQ(Since(from), QStringList{"010C0D1"});
    chip->ecus[1].silent = false;
    Cycle(pids);
    EXPECT_EQ(Since(from), QStringList{"010C0D1"});
    clockMs += 10000;
    EXPECT_EQ(Cycle(pids), QStringList({"1726", "50"}));
    EXPECT_EQ(Since(from), QStringList{"010C0D"});
    EXPECT_EQ(Cycle(pids), QStringList({"1726", "50"}));
    EXPECT_EQ(Since(from), QStringList{"010C0D2"});
    EndLivePolling();
    const QStringList events = ReadLogEvents(dir.path());
    EXPECT_TRUE(events.contains(" - Live polling: ECU 7E9 answers for the first time; learning again"))
        << events.join('\n').toStdString();
}

// A PID no ECU answers is "Error" in every cycle, asked plainly once more in
// the next cycle (a single "NO DATA" may be a hiccup), then only every 10 s
// with the same reason, and read again once an ECU answers it.
TEST_F(LiveGroupingTest, APidNoEcuAnswersIsAskedEveryTenSeconds) {
    const QStringList pids = {"0C", "0A", "0D"};
    BeginLivePolling();
    qsizetype from = 0;
    QStringList reasons;
    EXPECT_EQ(Cycle(pids, &reasons), QStringList({"1726", "Error", "50"}));
    EXPECT_EQ(Since(from), QStringList({"ATAT1", "ATS0", "010C", "010A", "010D"}));
    EXPECT_FALSE(reasons[1].contains("every 10 s")) << reasons[1].toStdString();
    EXPECT_EQ(Cycle(pids, &reasons), QStringList({"1726", "Error", "50"}));
    EXPECT_EQ(Since(from), QStringList({"010A", "010C0D2"}));
    const QString why = reasons[1];
    EXPECT_TRUE(why.contains("asked again every 10 s")) << why.toStdString();
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(Cycle(pids, &reasons), QStringList({"1726", "Error", "50"}));
        EXPECT_EQ(reasons[1], why);
        EXPECT_EQ(Since(from), QStringList{"010C0D2"});
    }
    clockMs += 9000;
    Cycle(pids);
    EXPECT_EQ(Since(from), QStringList{"010C0D2"});
    clockMs += 1000;
    EXPECT_EQ(Cycle(pids, &reasons), QStringList({"1726", "Error", "50"}));
    EXPECT_EQ(reasons[1], why);
    EXPECT_EQ(Since(from), QStringList({"010A", "010C0D"}));
    // Now the engine answers it: the next time it is asked it is learnt and grouped.
    chip->ecus[0].values[0x0A] = {0x50};
    clockMs += 10000;
    EXPECT_EQ(Cycle(pids), QStringList({"1726", "240", "50"}));
    EXPECT_EQ(Since(from), QStringList({"010A", "010C0D"}));
    EXPECT_EQ(Cycle(pids), QStringList({"1726", "240", "50"}));
    EXPECT_EQ(Since(from), QStringList{"010C0A0D2"});
    EndLivePolling();
}

}  // namespace
