// A file made read-only for the length of a test, as a user marks it. Root
// writes a file whose write permissions are off all the same, so where that
// happens on Linux the file is also made immutable, which stops root too.
// Holds() says whether writes to the file are now refused.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

class TReadOnlyFile {
  public:
    explicit TReadOnlyFile(const QString& path) : path_(path), permissions_(QFile::permissions(path)) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
#ifdef __linux__
        if (QFileInfo(path).isWritable())
            immutable_ = SetImmutable(true);
#endif
    }
    ~TReadOnlyFile() {
#ifdef __linux__
        if (immutable_)
            SetImmutable(false);
#endif
        QFile::setPermissions(path_, permissions_);
    }
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    bool Holds() const {
        return !QFileInfo(path_).isWritable();
    }

  private:
#ifdef __linux__
    bool SetImmutable(bool on) const {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    bool immutable_ = false;
#endif

    QString path_;
    QFileDevice::Permissions permissions_;
};
