// The portable package as a workshop PC gets it: made by CPack from this
// build, unpacked into a folder of its own and run from there, with its log
// and tables in that folder. (The Debian package is installed and removed by
// scripts/package-check.) The bash completion an install brings, tried on the
// program it completes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/ProgramRun.h"

namespace {

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class PackageTest : public ::testing::Test {
  protected:
    // Made once: the archive is the same for every test of the suite.
    static void SetUpTestSuite() {
        tmp_ = new QTemporaryDir;
        ASSERT_TRUE(tmp_->isValid());
        const QString out = tmp_->filePath(QStringLiteral("out"));
        const TRun cpack = RunProgram(
            QStringLiteral(TORQLYN_CPACK),
            {"-G", "TGZ", "--config", QStringLiteral(TORQLYN_BUILD_DIR "/CPackConfig.cmake"), "-B", out},
            tmp_->path());
        ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
        const QStringList archives = QDir(out).entryList({QStringLiteral("torqlyn-*.tar.gz")}, QDir::Files);
        ASSERT_EQ(archives.size(), 1) << cpack.out.toStdString();

        // Unpacked where no build ever was, as a user would.
        const QString unpacked = tmp_->filePath(QStringLiteral("somewhere/else"));
        ASSERT_TRUE(QDir().mkpath(unpacked));
        const TRun tar =
            RunProgram(QStringLiteral("tar"), {"-xzf", QDir(out).filePath(archives.first())}, unpacked);
        ASSERT_EQ(tar.exitCode, 0) << tar.err.toStdString();
        const QStringList top = QDir(unpacked).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        ASSERT_EQ(top.size(), 1) << "one folder in the archive: " << top.join(' ').toStdString();
        folder_ = new QString(QDir(unpacked).filePath(top.first()));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete tmp_;
        folder_ = nullptr;
        tmp_ = nullptr;
    }
    void SetUp() override {
        if (folder_ == nullptr)
            GTEST_SKIP() << "the package was not made";
    }

    static QString InPackage(const QString& name) { return QDir(*folder_).filePath(name); }

    static QTemporaryDir* tmp_;
    static QString* folder_;
};

QTemporaryDir* PackageTest::tmp_ = nullptr;
QString* PackageTest::folder_ = nullptr;

TEST_F(PackageTest, HoldsTheProgramsFolderAsTheProgramRunsIt) {
    for (const char* program : {"torqlyn", "torqlyn-cli", "elm323-sim"}) {
        const QFileInfo info(InPackage(QString::fromLatin1(program)));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }
    for (const char* file : {"dtc-gb.dat", "data/customer.dbf", "data/options.dbf", "data/dtcmain.dbf",
                             "data/dtchead.dbf", "README.md", "LICENSE"}) {
        EXPECT_TRUE(QFileInfo(InPackage(QString::fromLatin1(file))).isFile()) << file;
    }
    EXPECT_TRUE(ReadAll(InPackage(QStringLiteral("LICENSE"))).startsWith(QStringLiteral("MIT License")));
    // A run from the build tree leaves its log there; the package starts clean.
    EXPECT_FALSE(QFileInfo::exists(InPackage(QStringLiteral("LogFile.txt"))));
}

// The build tree's own tables are the ones its runs edit; the package's are
// read back by an independent reader to show they carry nobody's records.
TEST_F(PackageTest, TablesAreDeliveredEmptyWithTheTroubleCodeList) {
    const TRun read =
        RunProgram(QStringLiteral(TORQLYN_PYTHON),
                   {"-c",
                    "import sys, dbfread\n"
                    "for name in sys.argv[1:]:\n"
                    "    print(name, len(list(dbfread.DBF('data/' + name + '.dbf', encoding='cp1252'))))\n",
                    "customer", "dtchead", "dtcmain"},
                   *folder_);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("customer 0\n"))) << read.out.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("dtchead 0\n"))) << read.out.toStdString();
    EXPECT_FALSE(read.out.contains(QStringLiteral("dtcmain 0\n"))) << read.out.toStdString();
}

TEST_F(PackageTest, UnpackedItRunsFromItsOwnFolder) {
    const QString elsewhere = tmp_->path();  // started from another folder, by its path
    const QString log = InPackage(QStringLiteral("LogFile.txt"));

    const TRun demo = RunProgram(InPackage(QStringLiteral("torqlyn-cli")), {"--demo", "status"}, elsewhere);
    EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    EXPECT_TRUE(demo.out.contains(QStringLiteral("OBD type: OBD II (California ARB)")))
        << demo.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(log)) << "the companion's log beside it";

    // The descriptions come from the package's own dtc-gb.dat.
    const TRun dtc =
        RunProgram(InPackage(QStringLiteral("torqlyn-cli")), {"--simulate", "--fast", "dtc"}, elsewhere);
    EXPECT_EQ(dtc.exitCode, 0) << dtc.err.toStdString();
    EXPECT_TRUE(
        dtc.out.contains(QStringLiteral("  P0133  O2 Sensor Circuit Slow Response (Bank 1 Sensor 1)")))
        << dtc.out.toStdString() << dtc.err.toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its port settings go to a config folder of the test's, not the user's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp_->filePath(QStringLiteral("config")));
    const TRun window = RunProgram(InPackage(QStringLiteral("torqlyn")),
                                   {"--simulate", "--fast", "--exit-after-init"}, elsewhere, env);
    EXPECT_EQ(window.exitCode, 0) << window.out.toStdString() << window.err.toStdString();
    EXPECT_TRUE(window.out.contains(QStringLiteral("first initialisation finished: ok")))
        << window.out.toStdString();

    const QString lines = ReadAll(log);
    EXPECT_EQ(lines.count(QStringLiteral(" - Programm start")), 3) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" - S: 0902"))) << "the window's initialisation";
    EXPECT_TRUE(lines.trimmed().endsWith(QStringLiteral("*"))) << "closed with its closing lines";
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("LogFile.txt"))));
}

}  // namespace

namespace {

// What the completion offers at the end of a command line, as bash asks it:
// the words of COMPREPLY.
QStringList Completions(const QStringList& words) {
    QStringList quoted;
    for (const QString& w : words) quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    const QString script =
        QStringLiteral(
            "source '%1'; COMP_WORDS=('%2' %3); COMP_CWORD=%4; _torqlyn_cli; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(QStringLiteral(TORQLYN_SOURCE_DIR "/resources/desktop/torqlyn-cli.bash-completion"),
                 QStringLiteral(TORQLYN_CLI_PATH), quoted.join(QLatin1Char(' ')),
                 QString::number(words.size()));
    const TRun bash = RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"), script}, {});
    EXPECT_EQ(bash.exitCode, 0) << bash.err.toStdString();
    QStringList offered = bash.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

}  // namespace

TEST(BashCompletion, OffersTheProgramsCommandsOptionsAndTheirValues) {
    const struct {
        QStringList words;
        QStringList offered;
    } cases[] = {
        {{"st"}, {"status"}},
        {{"--simulate", "wa"}, {"watch"}},
        {{"--lang"}, {"--language"}},
        {{"--js"}, {"--json"}},
        {{"--language", ""}, {"de", "en"}},
        {{"--language", "d"}, {"de"}},
        {{"--units", ""}, {"metric", "us"}},
        // A value the program cannot know: nothing offered.
        {{"--timeout", ""}, {}},
        // Once the command is there, no second one.
        {{"status", "d"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        EXPECT_EQ(Completions(c.words), c.offered);
    }
}
