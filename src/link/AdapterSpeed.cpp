#include "link/AdapterSpeed.h"

#include <algorithm>

#include "link/LinkTexts.h"
#include "link/OBD_ComPort.h"
#include "link/OBD_ELM.h"

namespace {

// A chip at the right speed answers "ATI" at once; a shorter wait keeps a
// search over every speed from taking minutes.
constexpr int kProbeWaitMs = 1000;

// At the right speed the chip understood the bytes: its identity, or "?" for
// what the tries at other speeds left in its line buffer.
bool answered(const TElmReply& reply) {
    return reply.Text.contains(QLatin1String("ELM"), Qt::CaseInsensitive) ||
           reply.Status == TReplyStatus::NotUnderstood;
}

// The exchange's timing as it was, put back however the scope is left.
class TTimingKept {
  public:
    TTimingKept() : saved_(ExchangeTiming) {}
    ~TTimingKept() { ExchangeTiming = saved_; }
    TTimingKept(const TTimingKept&) = delete;
    TTimingKept& operator=(const TTimingKept&) = delete;
    const TExchangeTiming& Saved() const { return saved_; }

  private:
    TExchangeTiming saved_;
};

// The reset with its own wait.
QString resetWaited(QString (*reset)()) {
    const TTimingKept kept;
    ExchangeTiming.waitMs = std::max(kept.Saved().waitMs, kResetWaitMs);
    return reset();
}

// Bytes at a wrong speed come through garbled, some by chance as themselves,
// and a reply still on its way from another speed can stand in for the one
// asked for: the speed holds only when one more command gets a whole,
// printable reply ended by the prompt.
bool confirmed() {
    const TElmReply reply = ExchangeElm(QStringLiteral("ATI"));
    return reply.IsOk() && !reply.Text.isEmpty() &&
           std::all_of(reply.Text.cbegin(), reply.Text.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

void reopenAt(qint32 baud) {
    ComPort->Close();
    ComPort->FoundBaudRate = baud;
    ComPort->Open();
    ComPort->ClearBuffer();
}

}  // namespace

QList<qint32> UsualBaudRates() {
    return {38400, 9600, 115200, 57600, 19200};
}

QString ElmResetAtAnySpeed(TSpeedSearch& search, QString (*reset)()) {
    if (reset == nullptr)
        reset = &ElmReset;
    search = {};
    const QString reply = resetWaited(reset);
    if (reply != strError || !ComPort || !ComPort->Connected() || DemoMode || ComPort->RunBaudRate > 0)
        return reply;

    search.Searched = true;
    const qint32 tried = ComPort->EffectiveBaudRate();
    const TTimingKept kept;
    const TExchangeTiming& timing = kept.Saved();
    for (const qint32 baud : UsualBaudRates()) {
        if (baud == tried)
            continue;
        reopenAt(baud);
        ExchangeTiming.waitMs = std::min(timing.waitMs, kProbeWaitMs);
        if (!answered(ExchangeElm(QStringLiteral("ATI"))))
            continue;
        ExchangeTiming = timing;
        const QString again = resetWaited(reset);
        if (again != strError && confirmed()) {
            search.Found = baud;
            return again;
        }
    }
    reopenAt(0);
    return reply;
}

QString SpeedFoundText(qint32 baud) {
    return QStringLiteral("Port speed: %1 baud").arg(baud);
}

QString NoUsualSpeedText() {
    QStringList speeds;
    for (const qint32 baud : UsualBaudRates()) speeds << QString::number(baud);
    return QStringLiteral("The interface answers at none of the usual speeds (%1 baud)")
        .arg(speeds.join(QStringLiteral(", ")));
}
