// The demo responder seen through the exchange, and the AT commands on it.
#include <QElapsedTimer>
#include <QSet>

#include "LinkFixture.h"
#include "link/OBD_ELM.h"

TEST_F(LinkTest, DemoRepliesAfterCleanUp) {
    DemoMode = true;
    const struct {
        QString command, reply;
    } cases[] = {
        {"0105", "410550"},
        {"ATI", "ELM323 v1.1"},
        {"ATZ", "ATZ  ELM323 v1.1"},
        {"0101", "410100076D00"},
        {"0109", "7F 01 12"},
        {"010A", "7F 01 12"},
        {"0112", "7F 01 12"},
        {"0200", "4200007E180000"},
        {"03", "43012507360455431107129911984394919992A427439390D451E50043514151845954"},
        {"0902", "4902013147314A43353434345237323532333637"},
        {"XYZ", "DEMO"},
        {"", "DEMO"},
        {"atz", "DEMO"},
        {"AT Z", "DEMO"},
        {"ATE1", "DEMO"},
        {"020000", "4200007E180000"},
        {"07", "47017100000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        EXPECT_EQ(Exchange(c.command), c.reply);
    }
    EXPECT_EQ(record->written, QByteArray()) << "demo mode never writes to the port";
    EXPECT_EQ(record->clears, 0);
}

TEST_F(LinkTest, DemoWithoutAnyCommandAnswersDemo) {
    DemoMode = true;
    EXPECT_EQ(ReceiveElmReply().Text, "DEMO");
}

TEST_F(LinkTest, DemoEngineSpeedIsOneOfSix) {
    DemoMode = true;
    const QSet<QString> allowed{"410C118C", "410C2318", "410C34A4", "410C4630", "410C57BC", "410C6948"};
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        const QString reply = Exchange("010C");
        EXPECT_TRUE(allowed.contains(reply)) << reply.toStdString();
        seen << reply;
    }
    EXPECT_GT(seen.size(), 1) << "the engine speed should change";
}

TEST_F(LinkTest, DemoDelayIsAParameter) {
    DemoDelayMs = 20;
    QElapsedTimer timer;
    timer.start();
    DemoReply("ATI");
    // Only a lower bound: the pause must happen; how much longer it took
    // depends on the machine.
    EXPECT_GE(timer.elapsed(), 19);
}

TEST_F(LinkTest, AtCommandsInDemoMode) {
    DemoMode = true;
    EXPECT_EQ(ElmReset(), "OK");
    EXPECT_EQ(ElmEcho(false), "OK");
    EXPECT_EQ(ElmLinefeeds(false), "OK");
    EXPECT_EQ(ElmVersion(), "ELM323 v1.1");
    EXPECT_EQ(ElmEcho(true), "Error");
    EXPECT_EQ(ElmLinefeeds(true), "Error");
}

TEST_F(LinkTest, AtCommandsNeedAnOpenPortEvenInDemoMode) {
    DemoMode = true;
    ComPort->Close();
    EXPECT_EQ(ElmReset(), "Error");
    EXPECT_EQ(ElmVersion(), "Error");
    EXPECT_EQ(ElmEcho(false), "Error");
    EXPECT_EQ(ElmLinefeeds(false), "Error");
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(LinkTest, AtCommandMarkersAnywhereInTheReply) {
    const struct {
        QByteArray answer;
        QString (*operation)();
        QString result;
    } cases[] = {
        {"ATZ\r\rELM323 v1.1\r\r>", [] { return ElmReset(); }, "OK"},
        {"ATE0 OK\r\r>", [] { return ElmEcho(false); }, "OK"},
        {"?\r\r>", [] { return ElmLinefeeds(false); }, "Error"},
        {"ok\r>", [] { return ElmEcho(false); }, "OK"},  // a clone that answers in lower case
        {"ELM323 v1.1\r>", [] { return ElmVersion(); }, "ELM323 v1.1"},
        {"", [] { return ElmReset(); }, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        if (!c.answer.isEmpty())
            port->script << chunk(c.answer);
        EXPECT_EQ(c.operation(), c.result);
    }
    EXPECT_EQ(record->written, QByteArray("ATZ\rATE0\rATL0\rATE0\rATI\rATZ\r"));
}
