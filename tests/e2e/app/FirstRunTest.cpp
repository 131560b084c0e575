// scripts/run where no window can open (a server, a container, a remote
// shell): one line that says so, then the companion's diagnosis of the
// simulated car, and exit status 0. With a desktop it opens the window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The tests run what is built; the script's own build step is skipped.
TRun RunScript(const QStringList& args, const QString& display, const QString& platform = {},
               const QString& configHome = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("TORQLYN_SKIP_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TORQLYN_BUILD_DIR"), QStringLiteral(TORQLYN_BUILD_DIR));
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"),
                 QStringList{QStringLiteral(TORQLYN_SOURCE_DIR "/scripts/run")} + args);
    EXPECT_TRUE(script.waitForStarted());
    script.closeWriteChannel();
    EXPECT_TRUE(script.waitForFinished(120000));
    return {script.exitCode(), QString::fromUtf8(script.readAllStandardOutput()),
            QString::fromUtf8(script.readAllStandardError())};
}

}  // namespace

TEST(FirstRun, WithoutADesktopTheCompanionShowsTheDiagnosis) {
    struct Case {
        const char* what;
        QStringList args;
        QString display;
        QString platform;
    };
    const Case cases[] = {
        // What a newcomer types, paced like a real line.
        {"no display at all", {}, {}, {}},
        // A display that is set but has no server behind it, as over ssh without X forwarding.
        {"a display that does not open", {QStringLiteral("--fast")}, QStringLiteral(":4711"), {}},
        // A platform that shows nothing would leave the window running unseen.
        {"the offscreen platform", {QStringLiteral("--fast")}, {}, QStringLiteral("offscreen")},
    };
    const QStringList expected = {
        "^MIL: On$",
        "^Stored trouble codes: 4$",
        "^Misfire:               Yes        Yes$",
        "^OBD type: EOBD$",
        "^Stored trouble codes \\(4\\):$",
        "^  P0420  Catalyst System Efficiency Below Threshold \\(Bank 1\\)$",
        "^Pending trouble codes \\(2\\):$",
        "^  P0171  System Too Lean \\(Bank 1\\)$",
        "^VIN: WVWZZZ1JZ3W386752$",
        "^Calibration IDs:\\n  \"06A906032HN 3579\"$",
        "^CVNs:\\n  5C1E7A93$",
        "^Freeze frame code: P0133  O2 Sensor Circuit Slow Response",
        "^  0C  Engine RPM: 2944 U/min$",
        // A few cycles of live values.
        "(^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Engine RPM: \\d+ U/min \\| Vehicle Speed: \\d+ km/h \\| .*\\n){5}",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRun run = RunScript(c.args, c.display, c.platform);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral(
            "No desktop session, so the window cannot open; the companion torqlyn-cli shows the same "
            "diagnosis here.\n")))
            << run.out.toStdString();
        for (const QString& pattern : expected) {
            const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
            ASSERT_TRUE(re.isValid()) << pattern.toStdString();
            EXPECT_TRUE(re.match(run.out).hasMatch()) << pattern.toStdString() << " in\n"
                                                      << run.out.toStdString();
        }
        // Nothing of Qt's failed attempt at a window reaches the user.
        EXPECT_FALSE(run.err.contains(QStringLiteral("platform plugin"))) << run.err.toStdString();
    }
}

TEST(FirstRun, WithoutADesktopAPortThatDoesNotOpenEndsAtTheFirstCommand) {
    const TRun run = RunScript({QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB9")}, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count(QStringLiteral("could not be opened")), 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("$ torqlyn-cli --port /nonexistent/ttyUSB9 status")))
        << run.out.toStdString();
}

// A real X server without a screen: the window opens on it, and what follows
// scripts/run goes to the window program as it stands.
TEST(FirstRun, WithADesktopTheWindowOpensWithTheArgumentsGiven) {
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    ASSERT_TRUE(xvfb.waitForStarted()) << "Xvfb is installed by scripts/setup";
    QByteArray number;
    while (!number.endsWith('\n')) {
        ASSERT_TRUE(xvfb.waitForReadyRead(30000)) << "Xvfb told no display";
        number += xvfb.readAllStandardOutput();
    }
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    QTemporaryDir config;  // the window stores its port settings there, not in the user's
    ASSERT_TRUE(config.isValid());
    const TRun run = RunScript({"--simulate", "--fast", "--exit-after-init"}, display, {}, config.path());
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("torqlyn: first initialisation finished: ok")))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("No desktop session"))) << run.out.toStdString();
}
