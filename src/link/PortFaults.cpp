#include "link/PortFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "link/PortTexts.h"
#include "link/RunOptions.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef Q_OS_UNIX
bool processLives(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString programOf(const QString& procFolder, qint64 pid) {
    QFile comm(QStringLiteral("%1/%2/comm").arg(procFolder, QString::number(pid)));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// A lock file holds the locker's process number: as ten digits of text (UUCP
// style, and Qt's lock files on their first line), or as a binary int (old
// Kermit style, four bytes).
qint64 lockPid(const QString& file) {
    QFile lock(file);
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = lock.read(64);
    bool ok = false;
    const qint64 pid = bytes.split('\n').value(0).trimmed().toLongLong(&ok);
    if (ok)
        return pid;
    if (bytes.size() == 4) {
        qint32 binary = 0;
        std::memcpy(&binary, bytes.constData(), sizeof binary);
        return binary;
    }
    return 0;
}

// A character device the kernel files as a terminal, told without opening it
// (an open raises the modem lines of a USB adapter, some of which reset on it).
bool knownTerminal(dev_t device) {
    const unsigned int major = major(device);
    if (major >= 136 && major <= 143)  // the pseudo-terminals' slaves
        return true;
    const QString sys =
        QStringLiteral("/sys/dev/char/%1:%2").arg(QString::number(major), QString::number(minor(device)));
    return QFileInfo(sys).canonicalFilePath().contains(QLatin1String("/tty/"));
}
#endif

}  // namespace

QString PortDevicePath(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return name;
#ifdef Q_OS_UNIX
    return QStringLiteral("/dev/") + name;
#else
    return name;
#endif
}

TPortPathKind PortPathKind(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TPortPathKind::Missing : TPortPathKind::Other;
    if (S_ISDIR(st.st_mode))
        return TPortPathKind::Folder;
    if (S_ISREG(st.st_mode))
        return TPortPathKind::File;
    if (S_ISCHR(st.st_mode))
        return TPortPathKind::Device;
    return TPortPathKind::Other;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return TPortPathKind::Missing;
    return info.isDir() ? TPortPathKind::Folder : TPortPathKind::Other;
#endif
}

bool IsTerminalDevice(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
#else
    (void)path;
    return true;
#endif
}

std::optional<TPortHolder> PortHolder(const QString& path, const QStringList& lockFolders,
                                      const QString& procFolder) {
#ifdef Q_OS_UNIX
    const qint64 self = ::getpid();
    const QString device = QFileInfo(path).canonicalFilePath();
    const QString shown = device.isEmpty() ? path : device;
    // "/dev/ttyUSB0" locks as "LCK..ttyUSB0", "/dev/pts/3" as "LCK..pts_3".
    QString lockName = shown.startsWith(QLatin1String("/dev/")) ? shown.mid(5) : QFileInfo(shown).fileName();
    lockName.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& folder : lockFolders) {
        for (const QString& name : {lockName, QFileInfo(shown).fileName()}) {
            const qint64 pid = lockPid(folder + QStringLiteral("/LCK..") + name);
            if (pid > 0 && pid != self && processLives(pid))
                return TPortHolder{pid, programOf(procFolder, pid)};
        }
    }
    if (device.isEmpty())
        return std::nullopt;
    const QStringList processes = QDir(procFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool ok = false;
        const qint64 pid = process.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString fds = procFolder + QLatin1Char('/') + process + QStringLiteral("/fd");
        for (const QString& fd :
             QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == device)
                return TPortHolder{pid, programOf(procFolder, pid)};
        }
    }
#else
    (void)path;
    (void)lockFolders;
    (void)procFolder;
#endif
    return std::nullopt;
}

QString DeviceGroupName(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Root's group gives no one access worth joining.
    if (st.st_gid == 0)
        return {};
    if (const group* g = ::getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
#else
    (void)path;
    return {};
#endif
}

EComPortError ExplainedOpenFailure(const QString& name, TOpenFailure failure, int code,
                                   const QString& systemText) {
    const EComPortError error = EComPortError::open(code, systemText);
#ifdef Q_OS_UNIX
    const QString path = PortDevicePath(name);
    switch (PortPathKind(path)) {
        case TPortPathKind::Missing:
            return EComPortError::explained(error, PortMissingText(ShownPortName(path)));
        case TPortPathKind::Folder:
            return EComPortError::explained(error, PortIsFolderText(ShownPortName(path)));
        case TPortPathKind::File:
            return EComPortError::explained(error, PortIsFileText(ShownPortName(path)));
        case TPortPathKind::Device:
        case TPortPathKind::Other:
            break;
    }
    if (failure == TOpenFailure::Permission || failure == TOpenFailure::Other) {
        // Qt says "permission" both for a node the user may not open and for
        // a port another program has locked: the node's mode tells which.
        const QByteArray file = QFile::encodeName(path);
        if (::access(file.constData(), R_OK | W_OK) != 0 && errno == EACCES)
            return EComPortError::explained(error,
                                            PortPermissionText(ShownPortName(path), DeviceGroupName(path)));
        if (const auto holder = PortHolder(path))
            return EComPortError::explained(error,
                                            PortInUseText(ShownPortName(path), holder->Pid, holder->Program));
        if (failure == TOpenFailure::Permission)
            return EComPortError::explained(error, PortInUseText(ShownPortName(path), 0, {}));
        if (!IsTerminalDevice(path))
            return EComPortError::explained(error, PortNotSerialText(ShownPortName(path)));
    }
#else
    (void)name;
    (void)failure;
#endif
    return error;
}

void RefuseNonSerialPath(const QString& name) {
#ifdef Q_OS_UNIX
    const QString path = PortDevicePath(name);
    switch (PortPathKind(path)) {
        case TPortPathKind::Folder:
            throw EComPortError::explained(EComPortError::open(EISDIR, QStringLiteral("Is a directory")),
                                           PortIsFolderText(ShownPortName(path)));
        case TPortPathKind::File:
            throw EComPortError::explained(
                EComPortError::open(ENOTTY, QStringLiteral("Inappropriate ioctl for device")),
                PortIsFileText(ShownPortName(path)));
        case TPortPathKind::Device: {
            // A character device that is no terminal (/dev/null, /dev/zero)
            // would be opened and then fail in a way that says nothing.
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || knownTerminal(st.st_rdev))
                break;
            if (QFileInfo(path).isReadable() && QFileInfo(path).isWritable() && !IsTerminalDevice(path))
                throw EComPortError::explained(
                    EComPortError::open(ENOTTY, QStringLiteral("Inappropriate ioctl for device")),
                    PortNotSerialText(ShownPortName(path)));
            break;
        }
        case TPortPathKind::Missing:
        case TPortPathKind::Other:
            break;
    }
#else
    (void)name;
#endif
}
