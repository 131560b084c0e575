/*
 * Supplies fixed report data and reads finished PDF files back for the tests. The readings go
 * through BuildReportContent, so the content is built by the program's own code. The page count
 * comes from the raw bytes of the file, while text, words and fonts come from the pdftotext and
 * pdffonts programs, which have to be installed. A failure gives -1 or an empty result.
 */
#include "ReportFixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

TReportReadings FilledReadings() {
    TReportReadings r;
    r.VehicleRead = true;
    r.Status.MilOn = true;
    r.Status.DtcCount = 2;
    r.Status.ContinuousSupported = {true, true, true, false};
    // The second monitor is supported but not complete and the fourth is not supported, so the
    // different states all occur.
    r.Status.ContinuousComplete = {true, false, true, false};
    r.Status.NonContinuousSupported[0] = true;
    r.OBDType = QStringLiteral("EOBD (Europe)");
    r.StoredDtcs = {QStringLiteral("P0133"), QStringLiteral("P0300")};
    r.PendingDtcs = {QStringLiteral("P0171")};
    r.FreezeFrameDtc = QStringLiteral("P0133");
    r.FreezeFrameValues = {
        {QStringLiteral("05"), QStringLiteral("Engine Coolant Temperature"), QStringLiteral("90"),
         QStringLiteral("°C")},
        {QStringLiteral("0C"), QStringLiteral("Engine RPM"), QStringLiteral("1500"), QStringLiteral("rpm")}};
    r.VIN = QStringLiteral("WVWZZZ1JZXW000001");
    // The trailing blanks are part of the data: the report gets the identifiers padded.
    r.CalIDs = {QStringLiteral("CAL-A1          "), QStringLiteral("CAL-B2          ")};
    r.Customer = TReportCustomer{QStringLiteral("Erika Mustermann"), QStringLiteral("17"),
                                 QStringLiteral("21.12.2026")};
    r.Date = QDate(2026, 12, 22);
    return r;
}

TReportContent FilledContent() {
    return BuildReportContent(FilledReadings());
}

int PdfPageCount(const QString& file) {
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(pdf.readAll());
    if (!text.startsWith(QStringLiteral("%PDF-")))
        return -1;
    // The lookahead leaves out the page tree nodes: "/Type /Page" counts, "/Type /Pages" does not.
    // Only objects stored uncompressed can be found this way.
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

// The final "-" sends the text to standard output. An empty result can mean a failure or a PDF
// without text, so callers cannot tell the two apart.
QString PdfText(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitStatus() != QProcess::NormalExit ||
        pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Gives each word with its left and top edge, taken from the xMin and yMin of the -bbox output.
QList<TPdfWord> PdfWords(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QList<TPdfWord> words;
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    const QString out = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(3);
        // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing it
        // first would turn that into "<".
        text.replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({text, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

QStringList PdfFonts(const QString& file) {
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {file});
    QStringList fonts;
    if (!pdffonts.waitForFinished(30000) || pdffonts.exitStatus() != QProcess::NormalExit ||
        pdffonts.exitCode() != 0)
        return fonts;
    // Two lines of heading, then one line a font, its name first.
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        QString name = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty())
            continue;
        // An embedded subset carries six letters and a plus before its name: "ABCDEF+Tahoma"
        // becomes "Tahoma". Two subsets of one font then count once.
        if (name.size() > 7 && name.at(6) == QLatin1Char('+'))
            name = name.mid(7);
        if (!fonts.contains(name))
            fonts << name;
    }
    // Sorted so that a comparison does not depend on the order of the fonts in the file.
    fonts.sort();
    return fonts;
}
