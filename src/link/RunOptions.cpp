#include "link/RunOptions.h"

#include <QSerialPortInfo>
#include <QStringList>

#include "link/CommandText.h"

namespace {

// Longer than any device path a port is opened by.
constexpr qsizetype kShownPortChars = 80;

}  // namespace

QString ShownPortName(const QString& name) {
    return ShownText(name, kShownPortChars);
}

std::optional<qint32> ReadBaudOption(const QString& text, QString& why) {
    const QList<qint32> offered = QSerialPortInfo::standardBaudRates();
    bool ok = false;
    const qint32 baud = text.trimmed().toInt(&ok);
    if (ok && offered.contains(baud))
        return baud;
    QStringList speeds;
    for (const qint32 speed : offered) speeds << QString::number(speed);
    why = QStringLiteral("--baud %1 is not a speed a serial port offers; give one of %2")
              .arg(ShownText(text, 20), speeds.join(QStringLiteral(", ")));
    return std::nullopt;
}
