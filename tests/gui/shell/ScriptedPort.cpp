/*
 * Plays a serial device from memory: write() hands each trimmed command to the script and queues
 * the reply, and read() empties that queue from the front. Writing before open() throws.
 */
#include "ScriptedPort.h"

#include "PortErrors.h"

void TScriptedPort::open(const QString&, const TLineSettings&) {
    open_ = true;
}

void TScriptedPort::write(const QByteArray& bytes, int) {
    if (!open_)
        throw EComPortError::write(6);
    pending_ += script_(QString::fromLatin1(bytes).trimmed());
}

QByteArray TScriptedPort::read(qint64 maxBytes) {
    // Reading 4 bytes of a queued "OK\r\r>" returns "OK\r\r" and leaves ">" for the next call.
    const QByteArray part = pending_.left(maxBytes);
    pending_.remove(0, part.size());
    return part;
}

TPortScript ChipScript(const QString& silentFrom) {
    auto silent = std::make_shared<bool>(false);
    return [silentFrom, silent](const QString& command) -> QByteArray {
        if (command == silentFrom)
            *silent = true;
        if (*silent)
            return {};
        if (command == QLatin1String("ATZ"))
            return "\r\rELM323 v1.1\r\r>";
        if (command == QLatin1String("ATI"))
            return "ELM323 v1.1\r\r>";
        if (command.startsWith(QLatin1String("AT")))
            return "OK\r\r>";
        return "NO DATA\r\r>";
    };
}
