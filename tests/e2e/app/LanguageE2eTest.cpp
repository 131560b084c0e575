// The companion's and the window program's words in the user's language, as a
// shell starts them: the locale's language (English unless German), or
// --language; a value that names no language is a usage error. What the log
// file records is the same in both.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/LogFile.h"
#include "support/ProgramRun.h"

namespace {

// The environment of a user whose locale says language (the test mains pin
// LANGUAGE for every other test).
QProcessEnvironment Locale(const char* lang, const char* language = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    if (language != nullptr)
        env.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

class LanguageE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cli = dir.filePath(QStringLiteral("torqlyn-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), cli));
    }

    QTemporaryDir dir;
    QString cli;
};

TEST_F(LanguageE2eTest, TheCompanionSpeaksTheLocalesLanguageOrTheOneAskedFor) {
    struct TCase {
        const char* what;
        QProcessEnvironment env;
        QStringList options;
        bool english;
    };
    const TCase cases[] = {
        {"C locale", Locale("C.UTF-8"), {}, true},
        {"French locale", Locale("fr_FR.UTF-8"), {}, true},
        {"German LANG", Locale("de_DE.UTF-8"), {}, false},
        {"Austrian LANG", Locale("de_AT.UTF-8"), {}, false},
        {"LANGUAGE before LANG", Locale("de_DE.UTF-8", "en_GB:de"), {}, true},
        {"--language en over a German locale", Locale("de_DE.UTF-8"), {"--language", "en"}, true},
        {"--language=de over an English locale", Locale("en_US.UTF-8"), {"--language=de"}, false},
        {"--language DE", Locale("C.UTF-8"), {"--language", "DE"}, false},
        // The first "--language" is the capture file's name; the second names the language.
        {"--language en after an option that takes the first as its value",
         Locale("de_DE.UTF-8"),
         {"--capture", "--language", "--language", "en"},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TRun read = RunProgram(cli, c.options + QStringList{"--demo", "read", "0C"}, dir.path(), c.env);
        ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
        EXPECT_TRUE(read.out.contains(c.english ? QStringLiteral(" rpm\n") : QStringLiteral(" U/min\n")))
            << read.out.toStdString();
        // The clear's warning, answered no: nothing is cleared.
        const TRun clear =
            RunProgram(cli, c.options + QStringList{"--demo", "clear"}, dir.path(), c.env, QByteArray("n\n"));
        EXPECT_TRUE(
            clear.out.contains(c.english ? QStringLiteral("Are you sure?") : QStringLiteral("You are sure?")))
            << clear.out.toStdString();
        // A German message of the records, in English outside German.
        const QString pdf = dir.filePath(QStringLiteral("no-such-folder/report.pdf"));
        const TRun report =
            RunProgram(cli, c.options + QStringList{"--demo", "report", "--pdf", pdf}, dir.path(), c.env);
        EXPECT_NE(report.exitCode, 0);
        EXPECT_TRUE(report.err.contains(c.english
                                            ? QStringLiteral("The file %1 cannot be created").arg(pdf)
                                            : QStringLiteral("Datei %1 kann nicht erstellt werden").arg(pdf)))
            << report.err.toStdString();
    }
}

TEST_F(LanguageE2eTest, ALanguageThatIsNoneIsAUsageErrorOfOneLine) {
    struct TCase {
        QStringList options;
        const char* line;
    };
    const TCase cases[] = {
        {{"--language", "fr"}, "torqlyn-cli: --language is en or de, not \"fr\"\n"},
        {{"--language="}, "torqlyn-cli: --language is en or de, not \"\"\n"},
        {{"--language", "d\u00e9"}, "torqlyn-cli: --language is en or de, not \"d\u00e9\"\n"},
        {{"--language"}, "torqlyn-cli: Missing value after '--language'.\n"},
    };
    for (const TCase& c : cases) {
        const TRun run =
            RunProgram(cli, QStringList{"--demo", "status"} + c.options, dir.path(), Locale("C.UTF-8"));
        EXPECT_EQ(run.exitCode, 2) << c.options.join(' ').toStdString();
        EXPECT_TRUE(run.err.endsWith(QString::fromUtf8(c.line))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // The window program the same, a missing value too, and nothing opens.
    const TCase windowCases[] = {
        {{"--language", "english"}, "torqlyn: --language is en or de, not \"english\"\n"},
        {{"--language"}, "torqlyn: Missing value after '--language'.\n"},
    };
    for (const TCase& c : windowCases) {
        const TRun window =
            RunProgram(QStringLiteral(TORQLYN_PROGRAM_PATH), c.options, dir.path(), Locale("C.UTF-8"));
        EXPECT_EQ(window.exitCode, 2) << c.options.join(' ').toStdString();
        EXPECT_TRUE(window.err.endsWith(QString::fromUtf8(c.line))) << window.err.toStdString();
    }
}

TEST_F(LanguageE2eTest, TheLogFileIsTheSameInBothLanguages) {
    QStringList logs[2];
    for (int i = 0; i < 2; ++i) {
        QTemporaryDir run;
        ASSERT_TRUE(run.isValid());
        const QString program = run.filePath(QStringLiteral("torqlyn-cli"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORQLYN_CLI_PATH), program));
        for (const QStringList& args :
             {QStringList{"--demo", "status"}, QStringList{"--demo", "read", "0C", "05"},
              QStringList{"--demo", "dtc"}})
            ASSERT_EQ(RunProgram(program, QStringList{"--language", i == 0 ? "en" : "de"} + args, run.path(),
                                 Locale("C.UTF-8"))
                          .exitCode,
                      0);
        // The demo's values differ from run to run; the lines around them not.
        for (const QString& event : ReadLogEvents(run.path()))
            logs[i] << (event.startsWith(QStringLiteral(" - R: 41")) ? event.left(10) : event);
    }
    EXPECT_FALSE(logs[0].isEmpty());
    EXPECT_EQ(logs[0].join('\n').toStdString(), logs[1].join('\n').toStdString());
}

// The window program's boxes, told on standard error when nobody waits for
// them: the caption in the window's language.
TEST_F(LanguageE2eTest, TheWindowsBoxesSpeakItsLanguage) {
    for (const bool english : {true, false}) {
        const TRun run = RunProgram(QStringLiteral(TORQLYN_PROGRAM_PATH),
                                    {"--language", english ? "en" : "de", "--exit-after-init", "--port",
                                     dir.filePath(QStringLiteral("no-such-port"))},
                                    dir.path(), Locale(english ? "de_DE.UTF-8" : "C.UTF-8"));
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(english ? QStringLiteral("[Error] ") : QStringLiteral("[Fehler] ")))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(english ? QStringLiteral("[Fehler] ") : QStringLiteral("[Error] ")))
            << run.err.toStdString();
    }
}

}  // namespace
