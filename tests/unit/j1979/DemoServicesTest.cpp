// The services against the demo responder, as the initialisation runs them,
// without any port.
#include <gtest/gtest.h>

#include "EcuFixture.h"
#include "link/LinkState.h"

class DemoServices : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        OpenLogFile(dir.path());
        CreateServiceObjects();
        ResetLinkState();
        DemoMode = true;
        DemoDelayMs = 0;
    }
    void TearDown() override {
        ReleaseServiceObjects();
        CloseLogFile();
    }
    TRestoreLinkState restoreLink;
    QTemporaryDir dir;
};

TEST_F(DemoServices, InitialisationReadsWhatTheDemoTableHolds) {
    ASSERT_TRUE(CheckEcuPresent());
    ASSERT_TRUE(Mode01->Init());
    QString supported;
    for (int i = 0; i < 32; ++i) {
        if (Mode01->SupportedPids[i]) {
            supported += QStringLiteral("%1 ").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    EXPECT_EQ(supported, "01 03 04 05 06 07 0C 0D 0E 0F 10 11 12 13 15 1C 20 ");
    EXPECT_FALSE(Mode01->Status.MilOn);
    EXPECT_EQ(Mode01->Status.DtcCount, 0);
    EXPECT_EQ(Mode01->OBDType, "OBD II (California ARB)");

    EXPECT_TRUE(Mode02->Init());
    // Frame 0 holds the PIDs of the bitmap "0200" answers and the code P0125.
    QString frozen;
    for (int i = 0; i < 32; ++i)
        if (Mode02->SupportedPids[i])
            frozen += QStringLiteral("%1 ").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(frozen, "02 03 04 05 06 07 0C 0D ");
    EXPECT_EQ(Mode02->ReadFreezeFrameDtc().Codes, QStringList{"P0125"});

    EXPECT_EQ(Mode03->ReadStoredDtcs().Codes,
              QStringList({"P0125", "P0736", "P0455", "P1107", "P1299", "P1198", "B1491", "B1992", "B2427",
                           "B1390", "U1451", "U2500", "C1141", "C1184", "C1954"}));
    EXPECT_TRUE(Mode06->Init());
    EXPECT_EQ(Mode06->SupportedPids, TSupportedPids{});
    EXPECT_EQ(Mode07->ReadPendingDtcs().Codes, QStringList{"P0171"});
    EXPECT_TRUE(Mode08->Init());
    EXPECT_EQ(Mode08->SupportedPids, TSupportedPids{});

    ASSERT_TRUE(Mode09->Init());
    EXPECT_EQ(Mode09->VIN, "1G1JC5444R7252367");
    EXPECT_EQ(Mode09->CalIDs, QStringList({"JMB*36761500    ", "JMB*47872611    "}));
    EXPECT_EQ(Mode09->CVNs, QStringList({"1791BC82", "16E062BE"}));
}

TEST_F(DemoServices, CurrentDataOfTheDemoTable) {
    struct Case {
        const char* pid;
        const char* value;
    };
    const Case cases[] = {{"03", "closed loop"},
                          {"04", " 0.0"},
                          {"05", "40"},
                          {"06", "-3.9"},
                          {"07", "-29.7"},
                          {"09", "Error"},
                          {"0D", "0"},
                          {"0E", "11"},
                          {"0F", "18"},
                          {"10", "0.00"},
                          {"11", "0.0"},
                          {"12", "Error"},
                          {"13", "O2 location 1-2"},
                          {"14", "0.035V - 0.0%"},
                          {"15", "0.040V - not used"},
                          {"1C", "OBD II (California ARB)"},
                          {"16", "Error"}};
    for (const Case& c : cases) {
        QString value;
        Mode01->ReadCurrentData("01", c.pid, value);
        EXPECT_EQ(value, c.value) << c.pid;
    }
    const QStringList speeds{" 1123", " 2246", " 3369", " 4492", " 5615", " 6738"};
    for (int i = 0; i < 10; ++i) {
        QString value;
        Mode01->ReadCurrentData("01", "0C", value);
        EXPECT_TRUE(speeds.contains(value)) << value.toStdString();
    }
}

TEST_F(DemoServices, ClearingIsConfirmed) {
    EXPECT_TRUE(ClearDtcs());
}
