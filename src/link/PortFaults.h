// What a failed port means on this machine: a device node gone, one the user
// may not open, one another program holds, a path that is no serial port. The
// answers go into the words of link/PortTexts.h; the port library's own text
// stays the error's detail, for the record.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "link/PortErrors.h"

// The device path a port name stands for: "ttyUSB0" is "/dev/ttyUSB0"; a path
// or a socket:// address stays as it is.
QString PortDevicePath(const QString& name);

enum class TPortPathKind { Missing, Folder, File, Device, Other };
TPortPathKind PortPathKind(const QString& path);

// Whether an open device is a terminal (a serial port, a pty); false for one
// that cannot be looked at.
bool IsTerminalDevice(const QString& path);

// The program holding a device: from a lock file of its name ("LCK..ttyUSB0"
// in one of lockFolders) whose process lives, else from the open files of the
// processes under procFolder. This process is never its holder.
struct TPortHolder {
    qint64 Pid = 0;
    QString Program;
};
std::optional<TPortHolder> PortHolder(const QString& path,
                                      const QStringList& lockFolders = {QStringLiteral("/var/lock"),
                                                                        QStringLiteral("/run/lock")},
                                      const QString& procFolder = QStringLiteral("/proc"));

// The name of the group owning the device node ("dialout"); empty when none.
QString DeviceGroupName(const QString& path);

// What the open of a port of that name failed with, in plain words where the
// machine says why: the port library's failure (QSerialPort::SerialPortError)
// and text. Without a reason found the error is the library's as before.
enum class TOpenFailure { NotFound, Permission, Other };
EComPortError ExplainedOpenFailure(const QString& name, TOpenFailure failure, int code,
                                   const QString& systemText);

// Raises the plain error for a path that can be no serial port (a folder, a
// regular file), before anything tries to open it as one.
void RefuseNonSerialPath(const QString& name);
