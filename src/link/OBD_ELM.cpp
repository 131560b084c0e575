#include "link/OBD_ELM.h"

#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"

namespace {

// Nothing goes out while the port is closed, not even in demo mode: the
// initialisation must see a port it can open before it trusts anything.
QString atCommand(const QString& command, const QString& marker, bool returnReply) {
    if (!ComPort || !ComPort->Connected())
        return strError;
    const QString reply = Exchange(command);
    if (!reply.contains(marker))
        return strError;
    return returnReply ? reply : QStringLiteral("OK");
}

}  // namespace

QString ElmReset() {
    return atCommand(QStringLiteral("ATZ"), QStringLiteral("ELM"), false);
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
