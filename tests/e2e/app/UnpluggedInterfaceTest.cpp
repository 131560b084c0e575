// An interface that goes away while the companion polls it: the companion ends
// with plain words a user can act on, not the port library's call.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "sim/Simulator.h"

TEST(UnpluggedInterface, CompanionSaysTheInterfaceIsNoLongerThere) {
    elmsim::Options options;
    options.fast = true;
    options.disappearAfter = 12;  // the link's set-up, then a few cycles
    elmsim::Simulator sim(std::move(options));
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    const QString port = QString::fromStdString(sim.slavePath());

    QProcess cli;
    cli.start(QStringLiteral(TORQLYN_CLI_PATH),
              {QStringLiteral("--port"), port, QStringLiteral("--timeout"), QStringLiteral("2000"),
               QStringLiteral("watch"), QStringLiteral("0C"), QStringLiteral("0D")});
    ASSERT_TRUE(cli.waitForFinished(60000)) << "the companion goes on without its interface";
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Engine RPM: ")))
        << "it polled before the device went: " << out.toStdString();
    EXPECT_TRUE(!err.contains(QStringLiteral(" failed")) && !err.contains(QStringLiteral("win error code")) &&
                err.contains(QStringLiteral("the adapter at ") + port +
                             QStringLiteral(" is gone: plug it in again, then run the command again")))
        << err.toStdString();
}
