// The exchange: how raw chip output becomes an ELM reply text, the limits of
// its waits, and what reaches the log.
#include <QRegularExpression>
#include <thread>

#include "LinkFixture.h"
#include "link/CommandText.h"
#include "link/LinkTexts.h"

namespace {

struct TCleanCase {
    const char* name;
    QList<QByteArray> chunks;
    QString reply;
};

const TCleanCase kCleanCases[] = {
    {"positive reply loses its blanks", {"41 00 BE 1F E8 11\r\r>"}, "4100BE1FE811"},
    {"banner keeps its blanks", {"ELM323 v1.1\r\r>"}, "ELM323 v1.1"},
    {"negative response keeps its blanks", {"7F 01 12\r\r>"}, "7F 01 12"},
    {"letters keep their blanks", {"NO DATA\r\r>"}, "NO DATA"},
    {"echo first keeps the blanks", {"0100\r41 00 BE 1F E8 11\r\r>"}, "0100 41 00 BE 1F E8 11"},
    {"two ECUs become one run", {"41 00 BE 1F E8 11\r41 00 80 00 00 01\r\r>"}, "4100BE1FE811410080000001"},
    {"bare prompt is empty, not an error", {">"}, ""},
    {"chunks are joined", {"41 14", " 07 80\r>"}, "41140780"},
    {"chunk per byte", {"4", "1", " ", "0", "D", " ", "0", "0", "\r", ">"}, "410D00"},
    {"line feeds count as blanks", {"\r\nOK\r\n\r\n>"}, "OK"},
    {"leading blank line of a reset", {"\r\rELM323 v1.1\r\r>"}, "ELM323 v1.1"},
    {"bytes after the prompt in the same read stay", {"41 0D 00\r>41 0D"}, "410D00410D"},
    {"a second prompt stays", {"OK\r>>"}, "OK  >"},
    {"bytes after the prompt in a later read are dropped", {"OK\r>", "junk"}, "OK"},
    {"NUL bytes inside stay, at the ends go", {QByteArray("\0OK\0X\r>", 7)}, QString("OK") + QChar(0) + "X"},
    {"no prompt at all", {"41 00 BE 1F"}, "Error"},
};

}  // namespace

TEST_F(LinkTest, CleanUpRules) {
    for (const TCleanCase& c : kCleanCases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray& bytes : c.chunks) port->script << chunk(bytes);
        EXPECT_EQ(Exchange("0100"), c.reply);
    }
}

// A clone that keeps echoing after it took ATE0: the echo of the command sent
// is no part of the reply; a line that is another command stays. After a
// reset the echo is the chip's own again and stays in the reply.
TEST_F(LinkTest, AnEchoAfterATE0WasTakenIsNoPartOfTheReply) {
    const TCleanCase cases[] = {
        {"the command's echo goes", {"0100\r41 00 BE 1F E8 11\r\r>"}, "4100BE1FE811"},
        {"an echo in blanks goes", {"01 0 0\r41 00 BE 1F E8 11\r\r>"}, "4100BE1FE811"},
        {"the echo in a chunk of its own goes", {"010", "0\r", "41 00 BE 1F E8 11\r\r>"}, "4100BE1FE811"},
        {"a status word after the echo", {"0100\rNO DATA\r\r>"}, "NO DATA"},
        {"another command's echo keeps the blanks",
         {"0105\r41 00 BE 1F E8 11\r\r>"},
         "0105 41 00 BE 1F E8 11"},
        {"a reply the prompt ends is no echo", {"0100>"}, "0100"},
    };
    port->script << chunk("ATE0\rOK\r\r>");
    EXPECT_EQ(Exchange("ATE0"), "ATE0 OK");
    for (const TCleanCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray& bytes : c.chunks) port->script << chunk(bytes);
        EXPECT_EQ(Exchange("0100"), c.reply);
    }
    port->script << chunk("ATI\rELM327 v1.5\r\r>");
    EXPECT_EQ(Exchange("ATI"), "ELM327 v1.5");
    port->script << chunk("ATZ\r\r\rELM327 v1.5\r\r>");
    EXPECT_EQ(Exchange("ATZ"), "ELM327 v1.5");
    port->script << chunk("0100\r41 00 BE 1F E8 11\r\r>");
    EXPECT_EQ(Exchange("0100"), "0100 41 00 BE 1F E8 11");
    // The log says it once, and every reply as read.
    const QStringList log = logLines();
    EXPECT_EQ(log.filter("echoes commands although it took \"ATE0\"").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(" - R: 4100BE1FE811")) << log.join('\n').toStdString();
}

TEST_F(LinkTest, CommandGoesOutWithOneCarriageReturn) {
    port->script << chunk("OK\r>");
    Exchange("ATE0");
    EXPECT_EQ(record->written, QByteArray("ATE0\r"));
}

// The chip ends a command at its carriage return: a command holding any
// control character is refused before anything is logged or sent, in demo
// mode too, and the link stays as it was.
TEST_F(LinkTest, CommandWithAControlCharacterIsRefusedAndNothingIsSent) {
    const struct {
        QString command;
        QString shown;
    } cases[] = {
        {QStringLiteral("ATI\rATZ"), QStringLiteral("\"ATI\\rATZ\" holds the control character \\r")},
        {QStringLiteral("0100\n"), QStringLiteral("\"0100\\n\" holds the control character \\n")},
        {QString::fromLatin1("01\0"
                             "00",
                             5),
         QStringLiteral("\"01\\000\" holds the control character \\0")},
        {QStringLiteral("\tATZ"), QStringLiteral("holds the control character \\t")},
        {QStringLiteral("AT\x1b"
                        "Z"),
         QStringLiteral("holds the control character \\x1B")},
        {QStringLiteral("AT\x7f"), QStringLiteral("holds the control character \\x7F")},
        {QStringLiteral("AT\u0085Z"), QStringLiteral("holds the control character \\x85")},
        {QStringLiteral("ATI") + QString(100000, QLatin1Char('0')) + QStringLiteral("\r"),
         QStringLiteral("\"ATI") + QString(57, QLatin1Char('0')) + QStringLiteral("...\" holds")},
    };
    LinkFailed = false;
    for (const bool demo : {false, true}) {
        DemoMode = demo;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown.toStdString());
            try {
                Exchange(c.command);
                ADD_FAILURE() << "sent";
            } catch (const ECommandError& e) {
                const QString message = QString::fromStdString(e.what());
                EXPECT_TRUE(message.contains(c.shown)) << e.what();
                EXPECT_TRUE(
                    message.endsWith(QStringLiteral("a command is one line of text without control "
                                                    "characters, nothing was sent")))
                    << e.what();
            }
        }
    }
    EXPECT_EQ(record->written, QByteArray());
    EXPECT_EQ(logLines(), QStringList());
    EXPECT_FALSE(LinkFailed) << "a refused command says nothing about the link";
}

// The waits bound the silence, not the bytes: a reply that keeps trickling is
// read whole, however many chunks it takes.
TEST_F(LinkTest, TrickledReplyIsReadWholeInAnyNumberOfChunks) {
    const QByteArray reply = "49 02 01 00 00 00 57\r49 02 02 56 57 5A 5A\r\r>";
    for (char c : reply) port->script << chunk(QByteArray(1, c), 4);
    EXPECT_EQ(Exchange("0902"), "4902010000005749020256575A5A");
    EXPECT_GT(record->waits, 20);
}

TEST_F(LinkTest, OneWaitWithNothingReceivedEndsTheReply) {
    port->script << chunk("41 00 BE", 9) << chunk(" 1F\r>", 11);
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_EQ(record->clockMs, 19);
}

TEST_F(LinkTest, ReplyWithoutPromptEndsAtTwentyTimesTheWait) {
    port->endless = [] { return chunk("x", 4); };
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_GE(record->clockMs, 200);
    EXPECT_LE(record->clockMs, 204);
    EXPECT_EQ(record->clears, 1);
}

TEST_F(LinkTest, WaitCountIsAParameter) {
    ExchangeTiming.maxWaits = 3;
    port->endless = [] { return chunk("41 00", 4); };
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_GE(record->clockMs, 30);
    EXPECT_LE(record->clockMs, 34);
}

TEST_F(LinkTest, PromptOnTheLastAllowedWaitStillCounts) {
    for (int i = 0; i < 19; ++i) port->script << chunk("4", 10);
    port->script << chunk(">", 10);
    EXPECT_EQ(Exchange("0100"), QString(19, '4'));
}

TEST_F(LinkTest, SilentChipGivesErrorAndBothLogLines) {
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_EQ(record->waits, 1);
    EXPECT_EQ(logLines(), QStringList({" - S: 0100", " - R: Error"}));
}

TEST_F(LinkTest, PartialAnswerThenSilenceIsDropped) {
    port->script << chunk("41 00 BE") << silence();
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_EQ(logLines().last(), " - R: Error");
}

TEST_F(LinkTest, FloodWithoutPromptEndsAsError) {
    QByteArray garbage(64 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 37) % 256 == '>' ? 0 : (i * 37) % 256);
    port->script << chunk(garbage);
    port->endless = [&] { return chunk(garbage); };
    EXPECT_EQ(Exchange("0100"), strError);
    EXPECT_LT(record->waits, 100) << "the reply ends once it is longer than any chip's";
}

TEST_F(LinkTest, PortErrorPropagatesWithItsTextAndNoReceiveLine) {
    port->script << chunk("41 0") << failure();
    try {
        Exchange("0100");
        FAIL() << "no error raised";
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), EComPortError::wait(31, QStringLiteral("Input/output error")).what());
    }
    EXPECT_EQ(logLines(), QStringList({" - S: 0100"}));
}

TEST_F(LinkTest, WritingToAClosedPortRaisesAfterTheSendLine) {
    ComPort->Close();
    try {
        SendCommand("0100");
        FAIL() << "no error raised";
    } catch (const EComPortError& e) {
        EXPECT_STREQ(e.what(), EComPortError::write(6, QStringLiteral("Bad file descriptor")).what());
    }
    EXPECT_EQ(logLines(), QStringList({" - S: 0100"}));
}

TEST_F(LinkTest, LogHoldsCleanedReplies) {
    port->script << chunk("41 05 50\r\r>");
    Exchange("0105");
    EXPECT_EQ(logLines(), QStringList({" - S: 0105", " - R: 410550"}));
}

TEST_F(LinkTest, PairsFromTwoThreadsNeverInterleave) {
    // Each peer answer echoes the command it got, so a reply that belongs to
    // another thread's command shows up at once.
    port->endless = [this] {
        const QByteArray last = record->written.split('\r').value(record->written.count('\r') - 1);
        return chunk(last + ">");
    };
    std::atomic<int> mismatches = 0;
    auto worker = [&](const QString& command) {
        for (int i = 0; i < 200; ++i)
            if (Exchange(command) != command)
                ++mismatches;
    };
    std::thread a(worker, QStringLiteral("AAAA"));
    std::thread b(worker, QStringLiteral("BBBB"));
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(LinkTest, LinkLostTellsTheUserOnlyWhileTheLinkIsDown) {
    QStringList shown;
    SetLinkLostNotifier([&](const QString& text) { shown << text; });
    EXPECT_TRUE(LinkLost());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QString::fromUtf8("Kommunikation mit dem Fahrzeug ist nicht möglich.\r\n"
                                               "Initialisieren Sie das Interface neu."));
    EXPECT_TRUE(LinkFailed) << "the guard never clears the flag";
    LinkFailed = false;
    EXPECT_FALSE(LinkLost());
    EXPECT_EQ(shown.size(), 1);
    SetLinkLostNotifier(nullptr);
}
