// scripts/a11y-check as CI runs it: the window program on an X server without
// a screen, looked at over AT-SPI the way a screen reader sees it, every page
// and both secondary windows shown, and no control a user can act on without
// a name; the Demo-Mode box toggled by its own action logs each change.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Bounds each wait of the check (the window, a page, a tab), not the whole run.
constexpr int kWaitSeconds = 60;
constexpr int kRunDeadlineMs = 4 * 60 * 1000;

}  // namespace

TEST(AccessibilityCheck, EveryPageAndWindowIsLookedAtAndEveryControlHasAName) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORQLYN_SKIP_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TORQLYN_BUILD_DIR"), QStringLiteral(TORQLYN_BUILD_DIR));
    // The check brings its own display; the test environment's platform is not for it.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess check;
    check.setProcessEnvironment(env);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("bash"), {QStringLiteral(TORQLYN_SOURCE_DIR "/scripts/a11y-check"),
                                         QStringLiteral("--timeout"), QString::number(kWaitSeconds)});
    ASSERT_TRUE(check.waitForStarted());
    const bool finished = check.waitForFinished(kRunDeadlineMs);
    if (!finished) {
        check.kill();
        check.waitForFinished();
    }
    const QString out = QString::fromUtf8(check.readAll());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(check.exitCode(), 0) << out.toStdString();
    // Each place was reached and had controls to look at: a walk that saw
    // nothing would find nothing unnamed either.
    for (const char* place :
         {"page 'Start'", "page 'DTCs'", "page 'Sensor Data'", "tab 'Dashboard'", "page 'Freeze Frames'",
          "page 'O2 Sensors'", "page 'Terminal'", "page 'General'", "page 'Customer'", "page 'Vehicle'",
          "page 'DTC's'", "window 'Info'", "window 'Print Preview'"}) {
        EXPECT_TRUE(out.contains(QLatin1String(place) + QLatin1String(": ")) &&
                    !out.contains(QLatin1String(place) + QLatin1String(": 0 controls")))
            << place << "\n"
            << out.toStdString();
    }
    EXPECT_TRUE(out.contains(QStringLiteral("every control shown has a name"))) << out.toStdString();
    for (const char* line : {"'- Demo-Mode ON' logged", "'- Demo-Mode OFF' logged"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.toStdString();
}
