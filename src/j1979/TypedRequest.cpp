#include "j1979/TypedRequest.h"

#include "j1979/ChipFamily.h"
#include "j1979/EcuMessages.h"
#include "link/OBD_ComPort.h"

namespace {

// Whether the reply is command's own. A typed ATH1 or ATS0 changes what the
// chip prints behind the program's back, so the reply is read in every way
// the chip may print it, with or without headers, on any bus: it is thrown
// away only when some reading finds an answer to another request (a positive
// answer or a refusal) and none finds an answer to this one.
bool BelongsToTyped(const TElmReply& reply, const QString& command) {
    if (!reply.IsOk())
        return true;
    const QStringList expected = ExpectedAnswers(command);
    const QString refused = QStringLiteral("7F") + command.left(2);
    bool other = false;
    for (const TReplyLayout layout : {TReplyLayout::KLine, TReplyLayout::Can}) {
        for (const THeaderForm form : {THeaderForm::None, THeaderForm::Can11, THeaderForm::Can29,
                                       THeaderForm::J1850, THeaderForm::KLine}) {
            for (const QString& message : SplitEcuMessages(reply.Lines, layout, form)) {
                if (message.startsWith(refused))
                    return true;
                for (const QString& answer : expected)
                    if (message.startsWith(answer))
                        return true;
                other =
                    other || message.startsWith(QLatin1Char('4')) || message.startsWith(QStringLiteral("7F"));
            }
        }
    }
    return !other;
}

}  // namespace

bool IsObdFormRequest(const QString& command) {
    return !ExpectedAnswers(command).isEmpty();
}

TElmReply ExchangeTyped(const QString& command) {
    if (!IsObdFormRequest(command))
        return ExchangeElm(command);
    return ExchangeElm(command, [command](const TElmReply& reply) { return BelongsToTyped(reply, command); });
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
