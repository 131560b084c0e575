#include "link/OBD_ELM.h"

#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

namespace {

// Per thread, as each thread has its own last command.
thread_local QString failureReason;

// Nothing goes out while the port is closed, not even in demo mode: the
// initialisation must see a port it can open before it trusts anything.
// An empty marker takes any reply the chip ends with its prompt.
QString atCommand(const QString& command, const QString& marker, bool returnReply) {
    failureReason.clear();
    if (!ComPort || !ComPort->Connected()) {
        failureReason = strPortNotOpen;
        return strError;
    }
    const QString reply = Exchange(command);
    if (reply == strError) {
        failureReason = QStringLiteral("no answer to \"%1\"").arg(command);
        return strError;
    }
    // Some clones answer in lower case ("ok", "elm327 v1.5").
    if (!reply.contains(marker, Qt::CaseInsensitive)) {
        failureReason = QStringLiteral("the interface answered \"%1\" to \"%2\"").arg(reply, command);
        return strError;
    }
    return returnReply ? reply : QStringLiteral("OK");
}

}  // namespace

QString ElmFailureReason() {
    return failureReason;
}

QString ElmReset() {
    return atCommand(QStringLiteral("ATZ"), QStringLiteral("ELM"), false);
}
QString ElmResetIdentity() {
    return atCommand(QStringLiteral("ATZ"), QStringLiteral("ELM"), true);
}
QString ElmVersion() {
    return atCommand(QStringLiteral("ATI"), QStringLiteral("ELM"), true);
}

QString ElmEcho(bool on) {
    return atCommand(on ? QStringLiteral("ATE1") : QStringLiteral("ATE0"), QStringLiteral("OK"), false);
}

QString ElmLinefeeds(bool on) {
    return atCommand(on ? QStringLiteral("ATL1") : QStringLiteral("ATL0"), QStringLiteral("OK"), false);
}

QString ElmAutoProtocol() {
    return atCommand(QStringLiteral("ATSP0"), QStringLiteral("OK"), false);
}

QString ElmProtocolNumber() {
    return atCommand(QStringLiteral("ATDPN"), QString(), true);
}

QString ElmHeadersOn() {
    return atCommand(QStringLiteral("ATH1"), QStringLiteral("OK"), false);
}
