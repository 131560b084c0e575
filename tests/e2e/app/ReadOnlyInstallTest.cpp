// Installed where the user cannot write (`cmake --install` into a prefix that
// is then made read-only, as under /usr or /opt), or in the system's layout
// (bin/ beside share/torqlyn/) where the one who runs it could write (root):
// both programs run, and the log and the tables go to the user's data folder,
// the tables copied there from the delivered ones on first use. Nothing in the
// install changes, so a package removes cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>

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

// One way of installing: the system's layout (the default) or the portable
// folder, read-only for the user who runs the programs or not.
struct TLayout {
    const char* what;
    QStringList installArgs;
    QString programs;  // where the programs are, relative to the prefix
    QString tables;    // where the delivered tables are
    bool readOnly;
};

class ReadOnlyInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Root writes anywhere: its runs go as nobody, who needs to get in.
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        prefix = tmp.filePath(QStringLiteral("prefix"));
        home = tmp.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
    }

    // Installed as layout says; false when a read-only install stays
    // writable for this user, so that there is nothing to test.
    bool Install(const TLayout& layout) {
        const TRun install =
            Run(QStringLiteral(TORQLYN_CMAKE),
                QStringList{"--install", QStringLiteral(TORQLYN_BUILD_DIR), "--prefix", prefix} +
                    layout.installArgs,
                false);
        EXPECT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
        if (!layout.readOnly)
            return true;
        asUser = true;
        EXPECT_EQ(Run(QStringLiteral("chmod"), {"-R", "a-w", prefix}, false).exitCode, 0);
        if (geteuid() == 0) {
            EXPECT_EQ(Run(QStringLiteral("chown"), {"-R", "65534:65534", home}, false).exitCode, 0);
        }
        return Run(QStringLiteral("touch"), {QDir(prefix).filePath(QStringLiteral("probe"))}).exitCode != 0;
    }

    // Writable again, so that the temporary folder can go.
    void TearDown() override { Run(QStringLiteral("chmod"), {"-R", "u+w", prefix}, false); }

    // program as the user runs it: with a home of its own, as nobody when
    // the test runs as root and the install is read-only.
    TRun Run(const QString& program, const QStringList& args) const { return Run(program, args, asUser); }
    TRun Run(const QString& program, const QStringList& args, bool user) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        if (user && geteuid() == 0)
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
    bool asUser = false;
};

const TLayout kLayouts[] = {
    {"the system's layout, read-only as /usr", {}, "bin", "share/torqlyn/data", true},
    // Root in a package's postinst or a CI container could write there; the
    // package's files stay as they were delivered all the same.
    {"the system's layout, writable by the user", {}, "bin", "share/torqlyn/data", false},
    {"the portable folder, read-only as under /opt", {"--component", "portable"}, ".", "data", true},
};

}  // namespace

TEST_F(ReadOnlyInstallTest, BothProgramsKeepTheirFilesInTheUsersFolder) {
    for (const TLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        TearDown();
        QDir(prefix).removeRecursively();
        QDir(home).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        asUser = false;
        if (!Install(layout)) {
            std::cout << "skipped: " << layout.what << ": the install stays writable for this user\n";
            continue;
        }
        const QDir programs(QDir(prefix).filePath(layout.programs));
        const QDir tables(QDir(prefix).filePath(layout.tables));
        const QStringList installed = FilesOf(prefix);
        ASSERT_TRUE(QFileInfo(tables.filePath(QStringLiteral("customer.dbf"))).isFile())
            << installed.join('\n').toStdString();

        const TRun cli = Run(programs.filePath(QStringLiteral("torqlyn-cli")), {"--demo", "dtc"});
        // The demo's lists are both read.
        EXPECT_EQ(cli.exitCode, 0) << cli.out.toStdString() << cli.err.toStdString();
        EXPECT_TRUE(cli.out.contains(QStringLiteral("  P0125  "))) << cli.out.toStdString();
        EXPECT_FALSE(cli.err.contains(QStringLiteral("not available")))
            << "the descriptions come from the install";

        const TRun window =
            Run(programs.filePath(QStringLiteral("torqlyn")), {"--simulate", "--fast", "--exit-after-init"});
        EXPECT_EQ(window.exitCode, 0) << window.out.toStdString() << window.err.toStdString();
        EXPECT_TRUE(window.out.contains(QStringLiteral("first initialisation finished: ok")))
            << window.out.toStdString() << window.err.toStdString();

        EXPECT_EQ(FilesOf(prefix), installed) << "nothing in the install changed";
        const QDir user(UserFolder());
        for (const char* table : {"customer.dbf", "options.dbf", "dtcmain.dbf", "dtchead.dbf"}) {
            const QString copy = user.filePath(QStringLiteral("data/") + QLatin1String(table));
            EXPECT_TRUE(QFileInfo(copy).isFile()) << table;
            EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(tables.filePath(QLatin1String(table))).size())
                << table;
        }
        const QString log = ReadAll(user.filePath(QStringLiteral("LogFile.txt")));
        EXPECT_EQ(log.count(QStringLiteral(" - Programm start")), 2) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral(" - S: 0902"))) << "the window's initialisation";
        EXPECT_EQ(log.count(QStringLiteral(": the log, the tables and saved terminal logs are kept in ") +
                            UserFolder()),
                  1)
            << "said once, when the tables were copied\n"
            << log.toStdString();
    }
}
