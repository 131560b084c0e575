// The printed report: its page layout, what is drawn where in millimetres, a
// PDF of one page, and the print preview.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include "ModalCloser.h"
#include "PaintRecorder.h"
#include "ReportFixtures.h"
#include "report/ReportSheet.h"
#include "tools/Report.h"
#include "widgets/Dialogs.h"

namespace {

// Expected places are given in millimetres and multiplied by this to compare with the recorder's
// dots; SectionOf divides by it to go the other way.
constexpr double kMm = TPaintRecorder::kDotsPerMm;
// Half a millimetre: well below the gap between any two elements.
constexpr double kTolerance = 0.5 * kMm;
// The white band's width and height in millimetres; at the 10 dots per millimetre of the pixel
// test they make 1802 by 1791 pixels.
constexpr double kBandWidth = 180.2;
constexpr double kBandHeight = 179.1;

// Each test starts with the bare form already drawn into page_, and then reads back only what the
// recorder took down.
class ReportSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        // The painter ends with SetUp, so painting on page_ is finished before a test looks at it
        // or builds font metrics for it.
        QPainter painter(&page_);
        TfReport::DrawPage(painter);
    }

    // Matches the whole text exactly and returns the first hit. The pointer leads into
    // page_.texts, so it is good only until the page is drawn again.
    const TRecordedText* Find(const QString& text) const {
        for (const TRecordedText& t : page_.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    // Text is recorded at its baseline while the form is specified by top edges, so the ascent is
    // taken off. The metrics are made for page_ because a size in points depends on the device's
    // resolution.
    double Top(const TRecordedText& t) const {
        return t.baseline.y() - QFontMetricsF(t.font, &page_).ascent();
    }

    TPaintRecorder page_;
};

TEST_F(ReportSheet, TitleIsCentredInItsBoxInTahoma14Bold) {
    const TRecordedText* title = Find(QStringLiteral("OBD-II VEHICLE DIAGNOSTIC REPORT"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(title->font.pointSize(), 14);
    EXPECT_TRUE(title->font.bold());
    EXPECT_NEAR(Top(*title), 0.3 * kMm, kTolerance);
    const double width = QFontMetricsF(title->font, &page_).horizontalAdvance(title->text);
    // The title's box starts at 0.3 mm and is 179.7 mm wide, which puts its centre at 90.15 mm.
    EXPECT_NEAR(title->baseline.x() + width / 2, (0.3 + 179.7 / 2) * kMm, kTolerance);
}

TEST_F(ReportSheet, HeadingsStandAtTheirHeightsAtTheLeftInTahoma10) {
    for (const TReportHeading& h : ReportHeadings()) {
        SCOPED_TRACE(h.text);
        const TRecordedText* t = Find(QLatin1String(h.text));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->font.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(t->font.pointSize(), 10);
        EXPECT_FALSE(t->font.bold());
        EXPECT_NEAR(t->baseline.x(), 0, kTolerance);
        EXPECT_NEAR(Top(*t), h.top * kMm, kTolerance);
    }
    // Nothing else is written on the page: every copy looks the same.
    EXPECT_EQ(page_.texts.size(), ReportHeadings().size() + 1);
}

TEST_F(ReportSheet, RulesCrossTheWholeBandUnderTheFirstSixSections) {
    // Must stop the test on a mismatch, since the loop uses one index for both lists. Rules are
    // therefore also expected in the order of ReportRuleTops().
    ASSERT_EQ(page_.lines.size(), qsizetype(ReportRuleTops().size()));
    for (qsizetype i = 0; i < page_.lines.size(); ++i) {
        SCOPED_TRACE(i);
        const QLineF line = page_.lines[i].line;
        const double y = (ReportRuleTops()[i] + 1.2) * kMm;
        EXPECT_NEAR(line.y1(), y, kTolerance);
        EXPECT_NEAR(line.y2(), y, kTolerance);
        // Taking the smaller and larger end lets a rule be drawn in either direction.
        EXPECT_NEAR(std::min(line.x1(), line.x2()), 0, kTolerance);
        EXPECT_NEAR(std::max(line.x1(), line.x2()), kBandWidth * kMm, kTolerance);
        EXPECT_EQ(page_.lines[i].colour, QColor(Qt::black));
        EXPECT_GT(page_.lines[i].penWidth, 0);
    }
}

TEST_F(ReportSheet, WhiteBandComesFirstAndEverythingElseOnIt) {
    // first() may not be called on an empty list, hence the assertion ahead of it.
    ASSERT_FALSE(page_.order.isEmpty());
    ASSERT_EQ(page_.order.first().kind, TRecordedOp::Rect);
    const TRecordedRect& band = page_.rects.first();
    EXPECT_EQ(band.fill, QColor(Qt::white));
    EXPECT_NEAR(band.rect.left(), 0, kTolerance);
    EXPECT_NEAR(band.rect.top(), 0, kTolerance);
    EXPECT_NEAR(band.rect.width(), kBandWidth * kMm, kTolerance);
    EXPECT_NEAR(band.rect.height(), kBandHeight * kMm, kTolerance);
    // Only the start of each baseline is checked here, not how far the text runs to the right.
    for (const TRecordedText& t : page_.texts)
        EXPECT_TRUE(band.rect.contains(t.baseline)) << t.text.toStdString();
}

TEST(ReportPixels, RulesShowBlackOnTheWhiteBand) {
    // 10 dots per millimetre, a little wider and higher than the band.
    QImage image(1850, 1850, QImage::Format_RGB32);
    // 10000 dots per metre are 10 per millimetre, so every expected pixel below is a millimetre
    // value times 10.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        TfReport::DrawPage(painter);
    }
    // A rule need not be pure black: any grey below 64 of 255 counts, which leaves room for
    // blended edges.
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 64; };
    for (double top : ReportRuleTops()) {
        const int y = int((top + 1.2) * 10);
        SCOPED_TRACE(top);
        // Near the left edge, in the middle and near the right edge of the 1802 pixel wide band,
        // so a rule that stops short is noticed.
        for (int x : {2, 900, 1799}) {
            EXPECT_TRUE(dark(x, y)) << x;
            // 0.6 mm further down the band must be white again, which keeps the rule thin.
            EXPECT_EQ(image.pixel(x, y + 6), qRgb(255, 255, 255)) << x;
        }
    }
    // This pixel lies just inside the band's lower right corner. The next two lie right of 1802
    // and below 1791, where the grey fill must have survived.
    EXPECT_EQ(image.pixel(1799, 1789), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1810, 500), QColor(Qt::gray).rgb());
    EXPECT_EQ(image.pixel(500, 1800), QColor(Qt::gray).rgb());
}

TEST(ReportPrinter, ComesWithA4PortraitItsMarginsAndOneCopy) {
    QPrinter printer;
    TfReport::SetupPrinter(printer);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(layout.margins(QPageLayout::Millimeter), QMarginsF(20.0, 10.0, 10.0, 10.0));
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_EQ(printer.duplex(), QPrinter::DuplexNone);
    EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
}

TEST(ReportPrinter, PdfHasOneA4Page) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    // Format and file name are set before SetupPrinter, so the file read below also shows that the
    // setup leaves both alone.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    TfReport::SetupPrinter(printer);
    TfReport::Print(printer);

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
    // search.
    const QString text = QString::fromLatin1(pdf.readAll());
    ASSERT_TRUE(text.startsWith(QStringLiteral("%PDF-")));
    // The lookahead keeps "/Type /Pages", the node of the page tree, from being counted as a page.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))), 1);
    // Captures the page's width and height. A4 is 210 by 297 mm, and at 72 points per 25.4 mm that
    // is about 595.3 by 841.9.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"))
            .match(text);
    ASSERT_TRUE(box.hasMatch());
    // A4 in points.
    EXPECT_NEAR(box.captured(1).toDouble(), 595, 1);
    EXPECT_NEAR(box.captured(2).toDouble(), 842, 1);
}

TEST(ReportPreview, StaysOpenBesideTheWindowWithOnePageAndComesBackToTheFront) {
    TfReport report;
    report.Preview();
    // The call has returned with the preview open: nothing waits for it.
    QPrintPreviewDialog* preview = report.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print Preview"));
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->pageCount(), 1);

    // Printing again shows the new content in the same preview.
    report.Preview(nullptr, FilledContent());
    // The dialog has to be the same object, not merely an equal one: the pages pointer found in it
    // above is used again below.
    EXPECT_EQ(report.PreviewWindow(), preview);
    EXPECT_EQ(report.Content().Stored.Columns, FilledContent().Stored.Columns);
    EXPECT_EQ(pages->pageCount(), 1);

    // Its own button closes it, as the frame's close box would.
    auto* close = preview->findChild<QPushButton*>(QStringLiteral("btnClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    // The pointer may be reset only once events have run, so this keeps processing them until it
    // is null or the wait times out.
    QTRY_COMPARE(report.PreviewWindow(), nullptr);
}

TEST(ReportPreview, SavesThePageAsPdfFromItsToolBar) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDialogRecorder dialogs;
    TfReport report;
    QStringList asked;
    QString answer = dir.filePath(QStringLiteral("saved.pdf"));
    // Stands in for the question about the file name. It captures answer by reference, so changing
    // that variable decides what the next trigger gets.
    report.AskPdfFileName = [&](QWidget*, const QString& proposed) {
        asked << proposed;
        return answer;
    };
    report.Preview(nullptr, FilledContent());
    ASSERT_NE(report.PreviewWindow(), nullptr);
    auto* save = report.PreviewWindow()->findChild<QAction*>(QStringLiteral("actSavePdf"));
    ASSERT_NE(save, nullptr);
    auto* bar = report.PreviewWindow()->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(save));

    save->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(PdfPageCount(answer), 1);
    EXPECT_TRUE(PdfText(answer).contains(QStringLiteral("P0133")));

    // No answer saves nothing; a file that cannot be made names itself.
    answer.clear();
    // The empty answer must raise no dialog either: the single dialog counted at the end has to
    // come from the trigger after this one.
    save->trigger();
    answer = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
    save->trigger();
    ASSERT_EQ(dialogs.Dialogs().size(), 1);
    EXPECT_EQ(dialogs.Dialogs().first().kind, TMsgKind::Error);
    EXPECT_TRUE(dialogs.Dialogs().first().text.contains(QStringLiteral("x.pdf")));
    EXPECT_FALSE(QFile::exists(answer));
}

}  // namespace

namespace {

// The headings that have a section of readings under them; the oxygen sensor
// results and the notes stay empty.
const char* const kSectionHeadings[] = {
    "Customer Information", "MIL Status",      "Stored DTC's",  "Pending DTC's",
    "Freeze Frame Data",    "Tasts Supported", "Snapshot Data",
};

// Where a section's lines must stay, in mm from the band's top: under its
// heading's line, above the rule or heading that follows on the form.
struct TSectionBounds {
    // The short name from kSectionHeadings, not the form's full heading text; TextsIn looks
    // sections up by it.
    const char* heading;
    double top;
    double bottom;
};

QList<TSectionBounds> SectionBounds() {
    QList<TSectionBounds> bounds;
    for (const char* name : kSectionHeadings)
        for (const TReportHeading& h : ReportHeadings()) {
            // Compared by prefix, so a form heading may go on after the short name. A name without
            // a matching heading yields no section at all.
            if (!QLatin1String(h.text).startsWith(QLatin1String(name)))
                continue;
            // Starts at the band's lower edge and shrinks to the nearest rule or heading below.
            // With a heading at 20, rules at 10 and 35 and the next heading at 37, the result is
            // 35. The last section keeps the band's edge if nothing follows.
            double bottom = kBandHeight;
            for (double rule : ReportRuleTops())
                if (rule > h.top)
                    bottom = std::min(bottom, rule);
            for (const TReportHeading& next : ReportHeadings())
                if (next.top > h.top)
                    bottom = std::min(bottom, next.top);
            // The name is a string literal, so the stored pointer stays valid after this function
            // returns.
            bounds.append({name, h.top, bottom});
        }
    return bounds;
}

class FilledReportSheet : public ReportSheet {
  protected:
    // Replaces the recorded page with one showing this content and can be called several times in
    // a test. Without the clearing, texts and rules of both drawings would be counted together.
    // Pointers from Find do not outlive it.
    void Draw(const TReportContent& content) {
        // The fixture drew the bare form already.
        page_.texts.clear();
        page_.lines.clear();
        page_.rects.clear();
        page_.order.clear();
        QPainter painter(&page_);
        TfReport::DrawPage(painter, content);
    }
    // The texts that are not the form's own.
    QList<TRecordedText> Contents() const {
        QList<TRecordedText> contents;
        for (const TRecordedText& t : page_.texts) {
            // The form's own texts are told apart by wording alone, so a reading worded exactly
            // like a heading would be left out too.
            bool form = t.text == QLatin1String("OBD-II VEHICLE DIAGNOSTIC REPORT");
            for (const TReportHeading& h : ReportHeadings()) form = form || t.text == QLatin1String(h.text);
            if (!form)
                contents << t;
        }
        return contents;
    }
    // The section a text stands in; nullptr when it stands between them.
    const TSectionBounds* SectionOf(const TRecordedText& t) const {
        const QFontMetricsF metrics(t.font, &page_);
        const double top = (t.baseline.y() - metrics.ascent()) / kMm;
        const double bottom = (t.baseline.y() + metrics.descent()) / kMm;
        // The text's whole height has to fit, with 4 mm kept free for the heading's line: in a
        // section from 30 to 50 mm it must lie between 34 and 50. The pointer returned leads into
        // sections_ and lives as long as the fixture.
        for (const TSectionBounds& s : sections_)
            if (top >= s.top + 4.0 && bottom <= s.bottom)
                return &s;
        return nullptr;
    }
    // Keeps the order of drawing, which the tests rely on when they take the first or last text. A
    // heading not spelled as in kSectionHeadings gives an empty list.
    QStringList TextsIn(const char* heading) const {
        QStringList texts;
        for (const TRecordedText& t : Contents())
            if (const TSectionBounds* s = SectionOf(t); s != nullptr && QLatin1String(s->heading) == heading)
                texts << t.text;
        return texts;
    }
    // Depends only on the form's tables, not on what was drawn, so one copy serves every Draw of a
    // test.
    const QList<TSectionBounds> sections_ = SectionBounds();
};

TEST_F(FilledReportSheet, EachReadingStandsInItsSectionAndTheFormStaysAsItIs) {
    Draw(FilledContent());
    for (const TRecordedText& t : Contents()) {
        EXPECT_NE(SectionOf(t), nullptr) << t.text.toStdString() << " at y " << t.baseline.y() / kMm;
        EXPECT_GE(t.baseline.x(), -kTolerance);
        EXPECT_LE(t.baseline.x() + QFontMetricsF(t.font, &page_).horizontalAdvance(t.text),
                  kBandWidth * kMm + kTolerance)
            << t.text.toStdString();
    }
    // Joined into one string so that the checks do not depend on the line or column an entry
    // stands in.
    const QString customer = TextsIn("Customer Information").join(QLatin1Char('|'));
    EXPECT_TRUE(customer.contains(QStringLiteral("Name: Erika Mustermann"))) << customer.toStdString();
    EXPECT_TRUE(customer.contains(QStringLiteral("Customer-Nr.: 17")));
    EXPECT_TRUE(customer.contains(QStringLiteral("VIN: WVWZZZ1JZXW000001")));
    EXPECT_TRUE(customer.contains(QStringLiteral("Calibration IDs: CAL-A1, CAL-B2")));
    EXPECT_EQ(TextsIn("MIL Status"), QStringList{QStringLiteral("MIL: On, 2 stored trouble code(s)")});
    EXPECT_EQ(TextsIn("Stored DTC's").size(), 2);
    EXPECT_TRUE(TextsIn("Stored DTC's").first().startsWith(QStringLiteral("P0133")));
    EXPECT_EQ(TextsIn("Pending DTC's"), QStringList{QStringLiteral("P0171")});
    EXPECT_TRUE(TextsIn("Freeze Frame Data").contains(QStringLiteral("Engine RPM: 1500 rpm")));
    // These lines cover the three states a test can be in: complete, not complete and not
    // supported.
    EXPECT_TRUE(TextsIn("Tasts Supported").contains(QStringLiteral("Misfire: complete")));
    EXPECT_TRUE(TextsIn("Tasts Supported").contains(QStringLiteral("Fuel system: not complete")));
    EXPECT_TRUE(TextsIn("Tasts Supported").contains(QStringLiteral("Catalyst: not complete")));
    EXPECT_TRUE(TextsIn("Tasts Supported").contains(QStringLiteral("Oxygen sensor: not supported")));

    // Title, headings and rules where the bare form has them.
    for (const TReportHeading& h : ReportHeadings()) {
        const TRecordedText* t = Find(QLatin1String(h.text));
        ASSERT_NE(t, nullptr) << h.text;
        EXPECT_NEAR(Top(*t), h.top * kMm, kTolerance) << h.text;
    }
    ASSERT_EQ(page_.lines.size(), qsizetype(ReportRuleTops().size()));
    for (qsizetype i = 0; i < page_.lines.size(); ++i)
        EXPECT_NEAR(page_.lines[i].line.y1(), (ReportRuleTops()[i] + 1.2) * kMm, kTolerance);
}

TEST_F(FilledReportSheet, LongListsEndInACountAndNeverRunIntoTheNextSection) {
    TReportReadings readings = FilledReadings();
    readings.StoredDtcs.clear();
    // Padded to four digits, this gives P0100 to P0139.
    for (int i = 0; i < 40; ++i)
        readings.StoredDtcs << QStringLiteral("P%1").arg(100 + i, 4, 10, QLatin1Char('0'));
    // A run of 300 wide letters cannot fit its column in one line. The fixture's customer has to
    // be set for this access.
    readings.Customer->Name = QString(300, QLatin1Char('W'));
    Draw(BuildReportContent(readings));
    for (const TRecordedText& t : Contents()) EXPECT_NE(SectionOf(t), nullptr) << t.text.toStdString();
    // Too many for their descriptions: every code is still there.
    const QStringList stored = TextsIn("Stored DTC's");
    ASSERT_FALSE(stored.isEmpty());
    // A line may hold several codes parted by commas. Joining the lines the same way and splitting
    // again gives one flat list, which must match in order as well; a description left in would
    // break the match.
    EXPECT_EQ(stored.join(QStringLiteral(", ")).split(QStringLiteral(", ")), readings.StoredDtcs);
    // A list longer than its space ends in what it had to leave out.
    readings.PendingDtcs.clear();
    // 72 codes, P0000 to P0071, which fill six lines of twelve.
    for (int i = 0; i < 12 * 6; ++i)
        readings.PendingDtcs << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
    // The 40 stored codes and the long name are still in the readings, so all the crowded sections
    // are drawn at once.
    Draw(BuildReportContent(readings));
    for (const TRecordedText& t : Contents()) EXPECT_NE(SectionOf(t), nullptr) << t.text.toStdString();
    const QStringList pending = TextsIn("Pending DTC's");
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_TRUE(pending.last().startsWith(QStringLiteral("... and "))) << pending.last().toStdString();
    // The third word is the number, and it counts lines, not codes. If four texts are shown, three
    // are lines of codes and the last is the count, which must then say 6 - 3 = 3.
    EXPECT_EQ(pending.last().section(QLatin1Char(' '), 2, 2).toInt(), 6 - (pending.size() - 1));
    // A name too long for its column is cut, not run over the other column.
    const QString name = TextsIn("Customer Information").first();
    // U+2026 is the ellipsis that marks the cut. The name is expected to be the first text drawn
    // in its section.
    EXPECT_TRUE(name.contains(QChar(0x2026))) << name.toStdString();
}

TEST_F(FilledReportSheet, FrozenValuesWithoutRoomGoOnUnderSnapshotData) {
    TReportReadings readings = FilledReadings();
    readings.FreezeFrameValues.clear();
    // Fourteen values with the identifiers 2 to f in hexadecimal, each with its own name so that a
    // lost or doubled one shows.
    for (int i = 0; i < 14; ++i)
        readings.FreezeFrameValues.append({QString::number(i + 2, 16), QStringLiteral("Value %1").arg(i),
                                           QString::number(i), QStringLiteral("%")});
    Draw(BuildReportContent(readings));
    for (const TRecordedText& t : Contents()) EXPECT_NE(SectionOf(t), nullptr) << t.text.toStdString();
    // The first line of the freeze frame is its trouble code, checked separately below. What
    // remains there and the lines under Snapshot Data must together be the fourteen values.
    QStringList shown = TextsIn("Freeze Frame Data").mid(1) + TextsIn("Snapshot Data");
    // Both lists are sorted, so how values are spread over columns does not matter. Text order
    // puts "Value 10" before "Value 2", but it does so on both sides.
    shown.sort();
    QStringList expected;
    // arg() fills both places marked %1 and leaves the lone percent sign as the unit: "Value 3: 3
    // %".
    for (int i = 0; i < 14; ++i) expected << QStringLiteral("Value %1: %1 %").arg(i);
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(TextsIn("Freeze Frame Data").first().startsWith(QStringLiteral("Trouble code: P0133")));
}

TEST(ReportContent, NothingReadGivesTheEmptyFormWhateverElseIsKnown) {
    TReportReadings readings = FilledReadings();
    // Codes, freeze frame and customer are all still filled in; this flag alone has to empty the
    // content.
    readings.VehicleRead = false;
    EXPECT_TRUE(BuildReportContent(readings).isEmpty());
    EXPECT_FALSE(FilledContent().isEmpty());
    // No codes and no customer: said so, and the customer's column stays blank.
    readings = FilledReadings();
    readings.StoredDtcs.clear();
    readings.Customer.reset();
    const TReportContent content = BuildReportContent(readings);
    EXPECT_EQ(content.Stored.Columns, QList<QStringList>{{QStringLiteral("None")}});
    ASSERT_EQ(content.Customer.Columns.size(), 2);
    EXPECT_TRUE(content.Customer.Columns.first().isEmpty());
}

TEST(ReportContent, ACodeListNotReadSaysSoInsteadOfNone) {
    TReportReadings readings = FilledReadings();
    // An empty list by itself would read "None", as in the test above; the remark set next has to
    // take its place.
    readings.StoredDtcs.clear();
    readings.StoredRemark = QStringLiteral("not read (no answer: NO DATA)");
    readings.PendingRemark = QStringLiteral("may be incomplete (interface error: STOPPED)");
    const TReportContent content = BuildReportContent(readings);
    // The remark goes into the block's lead with its first letter made a capital.
    EXPECT_EQ(content.Stored.Lead, QStringList{QStringLiteral("Not read (no answer: NO DATA)")});
    EXPECT_TRUE(content.Stored.Columns.isEmpty());
    // The codes read before the failure stay, under the warning.
    EXPECT_EQ(content.Pending.Lead.value(0), QStringLiteral("May be incomplete (interface error: STOPPED)"));
    // Unlike the stored list, the pending one was not cleared, so it must keep its column below
    // the remark.
    EXPECT_FALSE(content.Pending.Columns.isEmpty());
}

}  // namespace
