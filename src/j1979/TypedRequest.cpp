#include "j1979/TypedRequest.h"

#include "j1979/EcuMessages.h"
#include "link/OBD_ComPort.h"

bool IsObdFormRequest(const QString& command) {
    return !ExpectedAnswers(command).isEmpty();
}

TElmReply ExchangeTyped(const QString& command) {
    return IsObdFormRequest(command) ? ExchangeObd(command) : ExchangeElm(command);
}

bool TypedRequestFailed(const QString& command, const TElmReply& reply) {
    return reply.Status == TReplyStatus::NoPrompt && IsObdFormRequest(command);
}

QString TypedReplyLine(const QString& command, const TElmReply& reply) {
    if (!TypedRequestFailed(command, reply))
        return reply.Text;
    // No prompt in time: the exchange has nothing of this request's own,
    // also when only another request's late answer came.
    return command + QStringLiteral("  ") + reply.Text + QStringLiteral(" (no answer)");
}
