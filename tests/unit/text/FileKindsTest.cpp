// What stands at a path, as the settings file, the log and the tables ask
// before they touch one of their files: through the real file system.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/FileKinds.h"

#ifndef _WIN32
TEST(FileKinds, EachKindIsNamedAndOnlyTheUsersOwnRegularFilesPass) {
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    {
        QFile file(at("plain.dbf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.dbf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.dbf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("plain.dbf"), at("own-link.dbf")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), at("null.ini")));
    ASSERT_TRUE(QFile::link(at("folder.dbf"), at("folder-link.dbf")));
    ASSERT_TRUE(QFile::link(at("gone"), at("dangling.txt")));

    struct Case {
        const char* name;
        FileKinds::TKind kind;
        bool link;
        QString refusal;
    };
    const Case cases[] = {
        {"plain.dbf", FileKinds::TKind::Regular, false, {}},
        {"nothing.dbf", FileKinds::TKind::Missing, false, {}},
        {"own-link.dbf", FileKinds::TKind::Regular, true, {}},
        {"folder.dbf", FileKinds::TKind::Directory, false, QStringLiteral("folder.dbf is a directory")},
        {"pipe.dbf", FileKinds::TKind::Fifo, false, QStringLiteral("pipe.dbf is a FIFO (named pipe)")},
        {"null.ini", FileKinds::TKind::Device, true,
         QStringLiteral("null.ini is a link to /dev/null, a device")},
        {"folder-link.dbf", FileKinds::TKind::Directory, true,
         QStringLiteral("folder-link.dbf is a link to ") + at("folder.dbf") +
             QStringLiteral(", a directory")},
        {"dangling.txt", FileKinds::TKind::Missing, true,
         QStringLiteral("dangling.txt is a link to ") + at("gone") +
             QStringLiteral(", which does not exist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileKinds::TPathKind kind = FileKinds::classify(at(c.name));
        EXPECT_EQ(kind.kind, c.kind);
        EXPECT_EQ(kind.link, c.link);
        EXPECT_EQ(FileKinds::refusal(at(c.name)), c.refusal);
    }
}

// A link to somebody else's file is not the program's to write, whatever its
// permissions say. Root gives a file of its own away to make one.
TEST(FileKinds, ALinkToAnotherUsersFileIsRefused) {
    QTemporaryDir dir;
    QString target = QStringLiteral("/etc/passwd");
    if (::geteuid() == 0) {
        target = dir.filePath(QStringLiteral("elsewhere.ini"));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    }
    const QString link = dir.filePath(QStringLiteral("OBDTorqlyn.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(FileKinds::classify(link).ownedByUser);
    EXPECT_EQ(FileKinds::refusal(link),
              QStringLiteral("OBDTorqlyn.ini is a link to %1, a file of another user").arg(target));
    EXPECT_EQ(FileKinds::refusal(target), QString()) << "the file itself is no link to elsewhere";
}
#endif
