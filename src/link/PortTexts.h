// What the user reads when a port fails or is chosen: what happened and what
// to do, in plain words. Kept together so that they can be wrapped for
// translation in one go. The activity log keeps the port library's own texts.
#pragma once

#include <QString>

// What the user does to try the port again once the cause is mended, the
// last words of the texts below: in the companion its command run again; the
// window names its own button instead (SetPortRetryStep at start, before a
// port is opened).
inline QString& PortRetryStepStore() {
    static QString step = QStringLiteral("run the command again");
    return step;
}
inline void SetPortRetryStep(const QString& step) {
    PortRetryStepStore() = step;
}
inline QString PortRetryStep() {
    return PortRetryStepStore();
}

// The adapter's device went away under an open port.
inline QString PortGoneText(const QString& path) {
    return QStringLiteral("the adapter at %1 is gone: plug it in again, then %2").arg(path, PortRetryStep());
}

// No device of that name when the port was opened.
inline QString PortMissingText(const QString& path) {
    return QStringLiteral("there is no %1: plug the adapter in, or choose the port it is at").arg(path);
}

// The device is there, but the user may not open it; group is the device's.
inline QString PortPermissionText(const QString& path, const QString& group) {
    return group.isEmpty()
               ? QStringLiteral("your user may not open %1: ask for read and write access to it").arg(path)
               : QStringLiteral("your user may not open %1: add it to the group %2 and log in again")
                     .arg(path, group);
}

// Another program holds the port; pid 0: not known which.
inline QString PortInUseText(const QString& path, qint64 pid, const QString& program) {
    if (pid <= 0)
        return QStringLiteral("%1 is used by another program: close it, then %2").arg(path, PortRetryStep());
    return QStringLiteral("%1 is used by another program (process %2, %3)")
        .arg(path, QString::number(pid), program.isEmpty() ? QStringLiteral("name not known") : program);
}

inline QString PortIsFolderText(const QString& path) {
    return QStringLiteral("%1 is a folder, not a serial port").arg(path);
}
inline QString PortIsFileText(const QString& path) {
    return QStringLiteral("%1 is a file, not a serial port").arg(path);
}
inline QString PortNotSerialText(const QString& path) {
    return QStringLiteral("%1 is not a serial port").arg(path);
}

// A socket:// port: the address written wrong, why.
inline QString SocketMalformedText(const QString& address, const QString& why) {
    return QStringLiteral(
               "the address %1 is not one the program can use (%2): write it socket://HOST:PORT, "
               "for example socket://192.168.0.10:35000")
        .arg(address, why);
}
// Nobody answered at the address; why is the system's word.
inline QString SocketUnreachableText(const QString& address, const QString& why) {
    return QStringLiteral(
               "the adapter at %1 does not answer (%2): check that this computer is on the "
               "adapter's Wi-Fi and that the address is right, then %3")
        .arg(address, why, PortRetryStep());
}
// The adapter ended the connection.
inline QString SocketClosedText(const QString& address) {
    return QStringLiteral("the adapter at %1 closed the connection: check its power and Wi-Fi, then %2")
        .arg(address, PortRetryStep());
}

// The waits of the link were broken off (Ctrl+C, the window closing).
inline QString PortWaitAbortedText() {
    return QStringLiteral("interrupted: the interface was no longer waited for");
}

// A first start without a stored port: the one found, or that none was.
inline QString FirstPortChosenText(const QString& path) {
    return QStringLiteral("No port chosen yet: %1, the first serial adapter found, is used").arg(path);
}
