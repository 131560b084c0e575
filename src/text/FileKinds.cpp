#include "text/FileKinds.h"

#include <QDir>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileKinds {

namespace {

#ifndef _WIN32
TKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return TKind::Regular;
    if (S_ISDIR(st.st_mode))
        return TKind::Directory;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return TKind::Device;
    if (S_ISFIFO(st.st_mode))
        return TKind::Fifo;
    if (S_ISSOCK(st.st_mode))
        return TKind::Socket;
    return TKind::Other;
}
#endif

}  // namespace

TPathKind classify(const QString& path) {
    TPathKind result;
    const QFileInfo info(path);
    result.link = info.isSymLink();
    if (result.link)
        result.target = info.symLinkTarget();
#ifndef _WIN32
    // stat follows the link: the kind and the owner are the target's.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return result;
    result.kind = KindOf(st);
    result.ownedByUser = st.st_uid == ::geteuid();
#else
    if (!info.exists())
        return result;
    result.kind = info.isFile() ? TKind::Regular : info.isDir() ? TKind::Directory : TKind::Other;
    result.ownedByUser = true;
#endif
    return result;
}

QString kindName(TKind kind) {
    switch (kind) {
        case TKind::Missing:
            return QStringLiteral("nothing");
        case TKind::Regular:
            return QStringLiteral("a file");
        case TKind::Directory:
            return QStringLiteral("a directory");
        case TKind::Device:
            return QStringLiteral("a device");
        case TKind::Fifo:
            return QStringLiteral("a FIFO (named pipe)");
        case TKind::Socket:
            return QStringLiteral("a socket");
        case TKind::Other:
            break;
    }
    return QStringLiteral("no regular file");
}

QString refusal(const QString& path) {
    const TPathKind kind = classify(path);
    const QString name = QFileInfo(path).fileName();
    if (!kind.link) {
        if (kind.kind == TKind::Missing || kind.kind == TKind::Regular)
            return {};
        return QStringLiteral("%1 is %2").arg(name, kindName(kind.kind));
    }
    const QString target = QDir::toNativeSeparators(kind.target);
    if (kind.kind == TKind::Missing)
        return QStringLiteral("%1 is a link to %2, which does not exist").arg(name, target);
    if (kind.kind != TKind::Regular)
        return QStringLiteral("%1 is a link to %2, %3").arg(name, target, kindName(kind.kind));
    if (!kind.ownedByUser)
        return QStringLiteral("%1 is a link to %2, a file of another user").arg(name, target);
    return {};
}

}  // namespace FileKinds
