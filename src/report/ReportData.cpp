#include "report/ReportData.h"

#include <QCoreApplication>

#include "j1979/CodeList.h"
#include "j1979/TroubleCodes.h"
#include "j1979/Units.h"
#include "j1979/const_str.h"
#include "records/DbfDates.h"

namespace {

QString codeLine(const QString& code) {
    const QStringList descriptions = TroubleCodeDescriptions(code);
    return descriptions.isEmpty() ? code : code + QStringLiteral("  ") + descriptions.first();
}

// Codes one a line with their first description, in two columns once there
// are more than a column holds on the page; more than both columns hold are
// listed without descriptions, a dozen a line, so that none is left out.
TReportBlock codeBlock(const QStringList& codes, const QString& remark, int perColumn) {
    // A list that could not be read is said to be so, never "None"; one that
    // may be incomplete says so above its codes.
    if (!remark.isEmpty()) {
        TReportBlock block = codes.isEmpty() ? TReportBlock{} : codeBlock(codes, QString(), perColumn);
        block.Lead.prepend(remark.left(1).toUpper() + remark.mid(1));
        return block;
    }
    constexpr int kCodesPerLine = 12;
    TReportBlock block;
    if (codes.isEmpty()) {
        block.Columns = {{QStringLiteral("None")}};
        return block;
    }
    if (codes.size() > 2 * perColumn) {
        for (qsizetype i = 0; i < codes.size(); i += kCodesPerLine)
            block.Lead << codes.mid(i, kCodesPerLine).join(QStringLiteral(", "));
        return block;
    }
    QStringList lines;
    for (const QString& code : codes) lines << codeLine(code);
    if (lines.size() <= perColumn) {
        block.Columns = {lines};
        return block;
    }
    const qsizetype half = (lines.size() + 1) / 2;
    block.Columns = {lines.mid(0, half), lines.mid(half)};
    return block;
}

// The freeze frame's room on the page: three columns of two lines under its
// heading and the code, three more under "Snapshot Data".
constexpr int kFrameColumns = 3;
constexpr int kFrameLines = 2;
constexpr int kSnapshotLines = 3;

// Column by column, perColumn lines each, at most kFrameColumns columns; the
// last one takes the rest (the page cuts it with a count).
QList<QStringList> inColumns(const QStringList& lines, int perColumn) {
    QList<QStringList> columns;
    for (qsizetype i = 0; i < lines.size(); i += perColumn) {
        if (columns.size() == kFrameColumns) {
            columns.last() << lines.mid(i);
            break;
        }
        columns << lines.mid(i, perColumn);
    }
    if (!columns.isEmpty())
        while (columns.size() < kFrameColumns) columns << QStringList();
    return columns;
}

QString withUnit(const TReportValue& value) {
    const QString text = value.Value.trimmed();
    if (value.Unit.isEmpty() || text.isEmpty() || text == strError || text == strNotAvailable)
        return text;
    return text + QLatin1Char(' ') + UnitText(value.Unit);
}

QString monitorState(const TMonitorStatus& status, const TMonitorInfo& monitor) {
    if (!MonitorSupported(status, monitor))
        return QStringLiteral("not supported");
    return MonitorComplete(status, monitor) ? QStringLiteral("complete") : QStringLiteral("not complete");
}

}  // namespace

bool TReportContent::isEmpty() const {
    return Customer.isEmpty() && Mil.isEmpty() && Stored.isEmpty() && Pending.isEmpty() &&
           FreezeFrame.isEmpty() && Readiness.isEmpty() && Tests.isEmpty() && Snapshot.isEmpty();
}

TReportContent BuildReportContent(const TReportReadings& r) {
    TReportContent content;
    if (!r.VehicleRead)
        return content;

    QStringList customer;
    if (r.Customer) {
        customer << QStringLiteral("Name: ") + r.Customer->Name
                 << QCoreApplication::translate("ReportData", "Customer-Nr.: ") + r.Customer->Number
                 << QStringLiteral("Date: ") + r.Customer->Date;
    }
    QStringList vehicle;
    vehicle << QStringLiteral("Report date: ") + TDbfDates::toText(r.Date) << QStringLiteral("VIN: ") + r.VIN
            << QStringLiteral("OBD type: ") + r.OBDType;
    QStringList ids;
    for (const QString& id : r.CalIDs) ids << id.trimmed();
    vehicle << QStringLiteral("Calibration IDs: ") +
                   (ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(", ")));
    content.Customer.Columns = {customer, vehicle};

    if (!r.StatusNotRead.isEmpty())
        content.Mil.Columns = {{QStringLiteral("MIL: ") + r.StatusNotRead}};
    else
        content.Mil.Columns = {{QStringLiteral("MIL: %1, %2 stored trouble code(s)")
                                    .arg(r.Status.MilOn ? QStringLiteral("On") : QStringLiteral("Off"))
                                    .arg(r.Status.DtcCount)}};
    content.Stored = codeBlock(r.StoredDtcs, r.StoredRemark, 3);
    content.Pending = codeBlock(r.PendingDtcs, r.PendingRemark, 2);

    // The frozen values in small type, three columns under the code that froze
    // them; what finds no room there goes on under "Snapshot Data".
    content.FreezeFrame.Points = 7;
    content.Snapshot.Points = 7;
    content.FreezeFrame.Lead = {
        !r.FreezeFrameDtcNotRead.isEmpty() ? QStringLiteral("Trouble code: ") + r.FreezeFrameDtcNotRead
        : r.FreezeFrameDtc.isEmpty()       ? QStringLiteral("Trouble code: none")
                                           : QStringLiteral("Trouble code: ") + codeLine(r.FreezeFrameDtc)};
    if (r.FreezeFrameValues.isEmpty())
        content.FreezeFrame.Lead << QStringLiteral("No freeze frame values");
    QStringList values;
    for (const TReportValue& v : r.FreezeFrameValues) values << v.Name + QStringLiteral(": ") + withUnit(v);
    const qsizetype here = kFrameColumns * kFrameLines;
    content.FreezeFrame.Columns = inColumns(values.mid(0, here), kFrameLines);
    content.Snapshot.Columns = inColumns(values.mid(here), kSnapshotLines);

    QStringList monitors;
    for (const TMonitorInfo& m : Monitors)
        monitors << QString::fromLatin1(m.Label) + QLatin1Char(' ') +
                        (r.StatusNotRead.isEmpty() ? monitorState(r.Status, m) : strNotRead);
    for (const TMoreMonitor& m : MoreMonitors(r.Status))
        monitors << m.Label + QLatin1Char(' ') +
                        (!r.StatusNotRead.isEmpty() ? strNotRead
                         : !m.Supported             ? QStringLiteral("not supported")
                         : m.Complete               ? QStringLiteral("complete")
                                                    : QStringLiteral("not complete"));
    // Four lines a column, as the seven have always stood: the monitors past
    // them take a column more rather than lines the section has no room for.
    constexpr qsizetype perColumn = 4;
    content.Readiness.Columns.clear();
    for (qsizetype at = 0; at < monitors.size(); at += perColumn)
        content.Readiness.Columns << monitors.mid(at, perColumn);

    // The section's two lines: what the monitors found, and the codes they keep
    // until they find the fault gone, which no clear takes.
    QStringList results;
    // Beside them the tests that need a look, each with its ECU: a failure
    // with its value and limits, a test not read with the reason.
    QStringList named;
    if (!r.MonitorTestsNotRead.isEmpty())
        results << QStringLiteral("Monitor tests: ") + r.MonitorTestsNotRead;
    if (r.MonitorTests) {
        results << MonitorTestsLine(*r.MonitorTests);
        for (const TMonitorTest& t : r.MonitorTests->Tests) {
            const QString ecu = t.Ecu.isEmpty() ? QString() : QLatin1Char(' ') + t.Ecu;
            if (!t.Read) {
                named << QStringLiteral("Not read%1: %2: %3").arg(ecu, t.Name(), t.Note);
            } else if (t.Completed && t.Verdict == TTestVerdict::Fail) {
                named << QStringLiteral("FAIL%1: %2: %3%4 (%5 to %6)")
                             .arg(ecu, t.Name(), t.Value,
                                  t.Unit.isEmpty() ? QString() : QStringLiteral(" ") + UnitText(t.Unit),
                                  t.Minimum.isEmpty() ? QStringLiteral("-") : t.Minimum,
                                  t.Maximum.isEmpty() ? QStringLiteral("-") : t.Maximum);
            }
        }
    }
    if (const auto& permanent = r.PermanentDtcs; permanent && ShowPermanentDtcs(*permanent)) {
        QString codes = !permanent->Read             ? NotReadText(*permanent)
                        : permanent->Codes.isEmpty() ? QStringLiteral("none")
                                                     : permanent->Codes.join(QStringLiteral(", "));
        if (permanent->Read && permanent->MayBeIncomplete)
            codes += QStringLiteral(", ") + CodeListRemark(*permanent);
        results << QStringLiteral("Permanent trouble codes: ") + codes;
    }
    if (!results.isEmpty())
        content.Tests.Columns = {results};
    if (!named.isEmpty()) {
        // Two columns in a smaller type, so that a test's name and its value fit.
        content.Tests.Columns.append(named);
        content.Tests.Points = 7;
    }
    return content;
}
