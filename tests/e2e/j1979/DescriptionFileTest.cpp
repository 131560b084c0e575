// The description file delivered beside the program, read by the loader and
// shown by the companion's dtc command.
#include <gtest/gtest.h>

#include <QProcess>

#include "j1979/OBD_J1979.h"

TEST(DeliveredDescriptionFile, DescribesTheDemoCodes) {
    CreateServiceObjects();
    LoadTroubleCodeFile(QStringLiteral(TORQLYN_DTC_FILE));
    EXPECT_GT(TroubleCodeTexts->size(), 3);
    for (const char* code : {"P0125", "P0736", "P0455"}) {
        const QStringList descriptions = TroubleCodeDescriptions(QString::fromLatin1(code));
        ASSERT_FALSE(descriptions.isEmpty()) << code;
        EXPECT_FALSE(descriptions.first().isEmpty()) << code;
    }
    for (const TTroubleCodeEntry& entry : *TroubleCodeTexts) {
        EXPECT_LE(entry.Code.size(), 5);
        EXPECT_LE(entry.Description.size(), 127);
    }
    ReleaseServiceObjects();
}

TEST(DeliveredDescriptionFile, CompanionShowsTheDescriptions) {
    QProcess cli;
    cli.start(QStringLiteral(TORQLYN_CLI_PATH), {"--demo", "dtc"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    // Both of the demo's lists are read.
    EXPECT_EQ(cli.exitCode(), 0);
    for (const char* code : {"P0125", "P0736", "P0455"}) {
        const qsizetype at = out.indexOf(QString::fromLatin1(code));
        ASSERT_GE(at, 0) << code;
        EXPECT_FALSE(out.mid(at, out.indexOf('\n', at) - at).contains("(no description)"))
            << out.toStdString();
    }
}
