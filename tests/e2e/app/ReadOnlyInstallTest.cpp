// Installed where the user cannot write (`cmake --install` into a prefix that
// is then made read-only, as under /opt): both programs run, and the log and
// the tables go to the user's data folder, the tables copied there from the
// delivered ones on first use. Nothing in the program folder changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Every file of folder with its size, to see that nothing in it changed.
QStringList FilesOf(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char(' ') +
                     QString::number(info.size());
    }
    files.sort();
    return files;
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class ReadOnlyInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Root writes anywhere: its runs go as nobody, who needs to get in.
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        prefix = tmp.filePath(QStringLiteral("opt/torqlyn"));
        home = tmp.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        const TRun install = Run(QStringLiteral(TORQLYN_CMAKE),
                                 {"--install", QStringLiteral(TORQLYN_BUILD_DIR), "--prefix", prefix}, false);
        ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
        ASSERT_EQ(Run(QStringLiteral("chmod"), {"-R", "a-w", prefix}, false).exitCode, 0);
        if (geteuid() == 0) {
            ASSERT_EQ(Run(QStringLiteral("chown"), {"-R", "65534:65534", home}, false).exitCode, 0);
        }
        // Where even that does not make the folder read-only, there is nothing to test.
        if (Run(QStringLiteral("touch"), {QDir(prefix).filePath(QStringLiteral("probe"))}).exitCode == 0)
            GTEST_SKIP() << "the installed folder stays writable for this user";
    }

    // Writable again, so that the temporary folder can go.
    void TearDown() override { Run(QStringLiteral("chmod"), {"-R", "u+w", prefix}, false); }

    // program as the user runs it: with a home of its own, as nobody when
    // the test runs as root.
    TRun Run(const QString& program, const QStringList& args, bool asUser = true) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        if (asUser && geteuid() == 0)
            process.start(
                QStringLiteral("setpriv"),
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program} + args);
        else
            process.start(program, args);
        EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString UserFolder() const {
        return QDir(home).filePath(QStringLiteral(".local/share/Vandrel/OBDTorqlyn"));
    }

    QTemporaryDir tmp;
    QString prefix;
    QString home;
};

}  // namespace

TEST_F(ReadOnlyInstallTest, BothProgramsKeepTheirFilesInTheUsersFolder) {
    const QStringList installed = FilesOf(prefix);
    ASSERT_FALSE(installed.filter(QStringLiteral("data/customer.dbf ")).isEmpty())
        << installed.join('\n').toStdString();

    const TRun cli = Run(QDir(prefix).filePath(QStringLiteral("torqlyn-cli")), {"--demo", "dtc"});
    // The demo's lists are both read.
    EXPECT_EQ(cli.exitCode, 0) << cli.out.toStdString() << cli.err.toStdString();
    EXPECT_TRUE(cli.out.contains(QStringLiteral("  P0125  "))) << cli.out.toStdString();
    EXPECT_FALSE(cli.err.contains(QStringLiteral("not available")))
        << "the descriptions come from the install";

    const TRun window =
        Run(QDir(prefix).filePath(QStringLiteral("torqlyn")), {"--simulate", "--fast", "--exit-after-init"});
    EXPECT_EQ(window.exitCode, 0) << window.out.toStdString() << window.err.toStdString();
    EXPECT_TRUE(window.out.contains(QStringLiteral("first initialisation finished: ok")))
        << window.out.toStdString() << window.err.toStdString();

    EXPECT_EQ(FilesOf(prefix), installed) << "nothing in the program folder changed";
    const QDir user(UserFolder());
    for (const char* table : {"customer.dbf", "options.dbf", "dtcmain.dbf", "dtchead.dbf"}) {
        const QString copy = user.filePath(QStringLiteral("data/") + QLatin1String(table));
        EXPECT_TRUE(QFileInfo(copy).isFile()) << table;
        EXPECT_EQ(QFileInfo(copy).size(),
                  QFileInfo(QDir(prefix).filePath(QStringLiteral("data/") + QLatin1String(table))).size())
            << table;
    }
    const QString log = ReadAll(user.filePath(QStringLiteral("LogFile.txt")));
    EXPECT_EQ(log.count(QStringLiteral(" - Programm start")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" - S: 0902"))) << "the window's initialisation";
    EXPECT_EQ(log.count(QStringLiteral(
                            " cannot be written: the log, the tables and saved terminal logs are kept in ") +
                        UserFolder()),
              1)
        << "said once, when the tables were copied\n"
        << log.toStdString();
}
