#include "cli/JsonOutput.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include "j1979/CodeList.h"
#include "j1979/MonitorStatus.h"
#include "j1979/MonitorTests.h"
#include "j1979/TroubleCodes.h"
#include "j1979/const_str.h"
#include "link/LinkTexts.h"

namespace CliJson {

namespace {

// The numbers of a shown value ("83", "-4.5", "0.450 V 99.2 %"), in their order.
QJsonArray NumbersIn(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(?:\\.\\d+)?"));
    QJsonArray numbers;
    for (auto it = number.globalMatch(text); it.hasNext();) numbers.append(it.next().captured().toDouble());
    return numbers;
}

}  // namespace

QJsonObject Value(const QString& pid, const QString& name, const QString& value, const QString& unit,
                  const QString& text, const QString& reason) {
    QJsonObject o{{QStringLiteral("pid"), pid}, {QStringLiteral("name"), name}};
    const QString raw = value.trimmed();
    if (!reason.isEmpty() || raw == strError || raw.isEmpty()) {
        o.insert(QStringLiteral("state"), kNotRead);
        o.insert(QStringLiteral("reason"), reason.isEmpty() ? QStringLiteral("no value") : reason);
        o.insert(QStringLiteral("text"), text);
        return o;
    }
    if (raw == strNotAvailable) {
        o.insert(QStringLiteral("state"), kNotAvailable);
        o.insert(QStringLiteral("text"), text);
        return o;
    }
    o.insert(QStringLiteral("state"), kRead);
    bool whole = false;
    const double number = raw.toDouble(&whole);
    if (whole) {
        o.insert(QStringLiteral("value"), number);
    } else if (const QJsonArray numbers = NumbersIn(raw); !numbers.isEmpty()) {
        o.insert(QStringLiteral("values"), numbers);
    }
    if (!unit.isEmpty())
        o.insert(QStringLiteral("unit"), unit);
    o.insert(QStringLiteral("text"), text);
    return o;
}

QJsonObject CodeList(const QString& name, const TCodeList& list) {
    QJsonObject o{{QStringLiteral("name"), name}};
    if (!list.Read) {
        o.insert(QStringLiteral("state"), kNotRead);
        // "not read (no answer: NO DATA)": the reason is what the brackets hold.
        QString reason = NotReadText(list);
        if (reason.startsWith(strNotRead + QStringLiteral(" (")) && reason.endsWith(QLatin1Char(')')))
            reason = reason.mid(strNotRead.size() + 2).chopped(1);
        o.insert(QStringLiteral("reason"), reason);
        o.insert(QStringLiteral("codes"), QJsonArray());
        return o;
    }
    QJsonArray codes;
    for (const QString& code : list.Codes) {
        const QStringList descriptions = TroubleCodeDescriptions(code);
        codes.append(QJsonObject{{QStringLiteral("code"), code},
                                 {QStringLiteral("description"), descriptions.join(QLatin1Char(' '))},
                                 {QStringLiteral("descriptions"), QJsonArray::fromStringList(descriptions)}});
    }
    if (list.MayBeIncomplete) {
        o.insert(QStringLiteral("state"), kMayBeIncomplete);
        o.insert(QStringLiteral("reason"), CodeListRemark(list));
    } else {
        o.insert(QStringLiteral("state"), codes.isEmpty() ? kNone : kRead);
    }
    o.insert(QStringLiteral("codes"), codes);
    return o;
}

QJsonObject Status(const TMonitorStatus& s, bool answered, const QString& failure, const QString& obdType) {
    QJsonObject o;
    o.insert(QStringLiteral("obdType"), obdType);
    if (!answered) {
        o.insert(QStringLiteral("state"), kNotRead);
        o.insert(QStringLiteral("reason"),
                 failure.isEmpty() ? QStringLiteral("no answer to \"0101\"") : failure);
        return o;
    }
    if (failure.isEmpty()) {
        o.insert(QStringLiteral("state"), kRead);
    } else {
        // Those of the ECUs that answered: another's may be missing.
        o.insert(QStringLiteral("state"), kMayBeIncomplete);
        o.insert(QStringLiteral("reason"), failure);
    }
    o.insert(QStringLiteral("mil"), s.MilOn);
    o.insert(QStringLiteral("storedCodes"), s.DtcCount);
    QJsonArray monitors;
    const auto monitor = [&monitors](QString label, bool supported, bool complete) {
        label = label.trimmed();
        if (label.endsWith(QLatin1Char(':')))
            label.chop(1);
        monitors.append(QJsonObject{{QStringLiteral("name"), label},
                                    {QStringLiteral("supported"), supported},
                                    {QStringLiteral("completed"), complete}});
    };
    for (const TMonitorInfo& m : Monitors)
        monitor(QString::fromLatin1(m.Label), MonitorSupported(s, m), MonitorComplete(s, m));
    for (const TMoreMonitor& m : MoreMonitors(s)) monitor(m.Label, m.Supported, m.Complete);
    o.insert(QStringLiteral("monitors"), monitors);
    return o;
}

QJsonObject Tests(const TMonitorTests& tests) {
    QJsonObject o;
    if (!tests.Read) {
        o.insert(QStringLiteral("state"), kNotRead);
        o.insert(QStringLiteral("reason"), tests.Reason);
    } else {
        o.insert(QStringLiteral("state"), tests.Tests.isEmpty() ? kNone : kRead);
    }
    QJsonArray rows;
    for (const TMonitorTest& t : tests.Tests) {
        QJsonObject row{{QStringLiteral("service"), t.Service},
                        {QStringLiteral("monitor"), t.Monitor},
                        {QStringLiteral("test"), t.Test}};
        if (!t.Ecu.isEmpty())
            row.insert(QStringLiteral("ecu"), t.Ecu);
        if (!t.Read) {
            row.insert(QStringLiteral("state"), kNotRead);
            row.insert(QStringLiteral("reason"), t.Note);
            rows.append(row);
            continue;
        }
        row.insert(QStringLiteral("state"), kRead);
        const auto number = [&row](const char* key, const QString& text) {
            bool ok = false;
            const double n = text.toDouble(&ok);
            if (ok)
                row.insert(QLatin1String(key), n);
        };
        number("value", t.Value);
        number("minimum", t.Minimum);
        number("maximum", t.Maximum);
        if (!t.Unit.isEmpty())
            row.insert(QStringLiteral("unit"), t.Unit);
        row.insert(QStringLiteral("text"), t.Unit.isEmpty() ? t.Value : t.Value + QLatin1Char(' ') + t.Unit);
        row.insert(QStringLiteral("result"), ResultText(t));
        if (!t.Note.isEmpty())
            row.insert(QStringLiteral("note"), t.Note);
        rows.append(row);
    }
    o.insert(QStringLiteral("tests"), rows);
    return o;
}

QJsonObject VehicleInfo(const QStringList& texts, const QString& notRead, bool available) {
    if (!notRead.isEmpty())
        return {{QStringLiteral("state"), kNotRead}, {QStringLiteral("reason"), notRead}};
    if (!available)
        return {{QStringLiteral("state"), kNotAvailable}};
    return {{QStringLiteral("state"), kRead}, {QStringLiteral("texts"), QJsonArray::fromStringList(texts)}};
}

QString Line(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void Write(QTextStream& out, const QString& command, QJsonObject object) {
    object.insert(QStringLiteral("command"), command);
    out << Line(object) << Qt::endl;
}

}  // namespace CliJson
