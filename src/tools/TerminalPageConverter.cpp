// The number converter half of the terminal page: its fields, key filters and
// change handlers. The conversions themselves are in NumberConverter.
#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "tools/NumberConverter.h"
#include "tools/TerminalPage.h"
#include "widgets/Dialogs.h"

namespace {

// The type a binary output is made with, before a wide value shrinks it.
const char* const kBaseFont = "torqlynBaseFont";

QLineEdit* input(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    ed->setAccessibleName(accessibleName);
    ed->setStyleSheet(QStringLiteral("background: white;"));
    return ed;
}

QLineEdit* output(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* ed = new QLineEdit(QStringLiteral("0"), parent);
    ed->setObjectName(name);
    ed->setAccessibleName(accessibleName);
    ed->setEnabled(false);
    ed->setStyleSheet(QStringLiteral("background: #FFF8B3;"));
    return ed;
}

// The keys that edit or move rather than type: they reach the field as they
// are (pasted text is not filtered), and Tab still leaves the field.
bool isEditingKey(const QKeyEvent* event) {
    static const QKeySequence::StandardKey kEditing[] = {
        QKeySequence::Copy, QKeySequence::Cut,  QKeySequence::Paste,
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
    };
    for (const QKeySequence::StandardKey key : kEditing)
        if (event->matches(key))
            return true;
    const int key = event->key();
    return key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab || event->text().isEmpty();
}

}  // namespace

QWidget* TTerminalPage::BuildConverter() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ConverterRows"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    struct TRow {
        const char* caption;
        QLineEdit*& in;
        const char* inName;
        QLabel*& error;
        const char* out1Caption;
        QLineEdit*& out1;
        const char* out1Name;
        const char* out2Caption;
        QLineEdit*& out2;
        const char* out2Name;
    };
    const TRow rows[] = {
        {"Bin to ->", Edit1, "Edit1", Edit1Error, "Integer", Edit2, "Edit2", "Hex", FlatEdit4, "FlatEdit4"},
        {"Integer to ->", FlatEdit7, "FlatEdit7", FlatEdit7Error, "Hex", FlatEdit6, "FlatEdit6", "Binary",
         FlatEdit5, "FlatEdit5"},
        {"Hex to ->", Edit3, "Edit3", Edit3Error, "Integer", Edit5, "Edit5", "Binary", Edit4, "Edit4"},
    };
    int r = 0;
    for (const TRow& row : rows) {
        const QString caption = QLatin1String(row.caption);
        row.in = input(QLatin1String(row.inName), caption, panel);
        row.out1 = output(QLatin1String(row.out1Name),
                          caption + QLatin1Char(' ') + QLatin1String(row.out1Caption), panel);
        row.out2 = output(QLatin1String(row.out2Name),
                          caption + QLatin1Char(' ') + QLatin1String(row.out2Caption), panel);
        row.in->installEventFilter(this);
        // Digits need no input method, and one would hand over typed text
        // past the key filter.
        row.in->setAttribute(Qt::WA_InputMethodEnabled, false);
        auto* label = new QLabel(caption, panel);
        label->setBuddy(row.in);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.in, r, 1);
        grid->addWidget(new QLabel(QLatin1String(row.out1Caption), panel), r, 2);
        grid->addWidget(row.out1, r, 3);
        grid->addWidget(new QLabel(QLatin1String(row.out2Caption), panel), r, 4);
        grid->addWidget(row.out2, r, 5);
        ++r;
        // Right under the field it speaks of; a box would stand between the
        // user and the text to put right.
        row.error = new QLabel(panel);
        row.error->setObjectName(QLatin1String(row.inName) + QStringLiteral("Error"));
        row.error->setAccessibleName(caption + QStringLiteral(" error"));
        // One line that may be cut at a narrow window's edge rather than a
        // wrapped one that pushes the rows apart; the field's accessible
        // description has it whole.
        row.error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row.error->setStyleSheet(QStringLiteral("color: #B00000;"));
        row.error->hide();
        grid->addWidget(row.error, r, 1, 1, 5);
        ++r;
    }
    // The binary outputs show all 32 digits; the other fields share what is
    // left (an input longer than its field scrolls).
    // A point smaller, so that they fit beside the rest on the page's width.
    QFont small = FlatEdit5->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    for (QLineEdit* binary : {FlatEdit4, FlatEdit5, Edit4}) {
        binary->setFont(small);
        binary->setMinimumWidth(binary->fontMetrics().horizontalAdvance(QString(32, QLatin1Char('0'))) + 8);
    }
    for (QLineEdit* out : {Edit2, FlatEdit6, Edit5}) {
        out->setMinimumWidth(out->fontMetrics().horizontalAdvance(QStringLiteral("4294967295")) + 8);
        out->setMaximumWidth(out->minimumWidth());
    }
    for (QLineEdit* out : {Edit2, FlatEdit4, FlatEdit6, FlatEdit5, Edit5, Edit4})
        out->setProperty(kBaseFont, out->font());
    grid->setColumnStretch(1, 1);
    connect(Edit1, &QLineEdit::textChanged, this, &TTerminalPage::Edit1Change);
    connect(FlatEdit7, &QLineEdit::textChanged, this, &TTerminalPage::FlatEdit7Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TTerminalPage::Edit3Change);
    return panel;
}

QWidget* TTerminalPage::BuildBoxes() {
    FlatGroupBox6 = new QGroupBox(QStringLiteral("Byte 1-4"), this);
    FlatGroupBox6->setObjectName(QStringLiteral("FlatGroupBox6"));
    auto* grid = new QGridLayout(FlatGroupBox6);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(0);
    for (int line = 0; line < 4; ++line) {
        const QString byte = QStringLiteral("Byte %1").arg(line + 1);
        grid->addWidget(new QLabel(byte, FlatGroupBox6), line, 0);
        for (int column = 0; column < 8; ++column) {
            const int box = line * 8 + column + 1;
            const QString caption = QStringLiteral("Bit%1").arg(7 - column);
            auto* cb = new QCheckBox(caption, FlatGroupBox6);
            cb->setObjectName(QStringLiteral("cb%1").arg(box));
            cb->setAccessibleName(byte + QLatin1Char(' ') + caption);
            Boxes[static_cast<std::size_t>(box - 1)] = cb;
            grid->addWidget(cb, line, column + 1);
        }
    }
    return FlatGroupBox6;
}

void TTerminalPage::Edit1KeyPress(QChar& Key) {
    Key = ConverterKey(TConverterField::Binary, Key, Edit1->text().size());
}

void TTerminalPage::FlatEdit7KeyPress(QChar& Key) {
    Key = ConverterKey(TConverterField::Integer, Key, FlatEdit7->text().size());
}

void TTerminalPage::Edit3KeyPress(QChar& Key) {
    Key = ConverterKey(TConverterField::Hex, Key, Edit3->text().size());
}

bool TTerminalPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != Edit1 && watched != FlatEdit7 && watched != Edit3))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace || isEditingKey(key))
        return false;
    auto* field = static_cast<QLineEdit*>(watched);
    bool handled = false;
    RunAction([&] {
        const QString text = key->text();
        // One key may type several characters (a compose sequence); each is
        // filtered against the field as it stands by then.
        for (const QChar typed : text) {
            QChar c = typed;
            if (field == Edit1)
                Edit1KeyPress(c);
            else if (field == FlatEdit7)
                FlatEdit7KeyPress(c);
            else
                Edit3KeyPress(c);
            if (text.size() == 1 && c == typed)
                return;  // the field takes the key itself
            handled = true;
            if (!c.isNull())
                field->insert(QString(c));
        }
    });
    return handled;
}

namespace {

// A value wider than 32 bits has more digits than an output was made for:
// they are all shown, in a type made smaller until they fit, and the tooltip
// has them too. Cutting them, or showing the low 32 bits only, would show
// another value (2^32 as 32 zeros).
void showDigits(QLineEdit* out, const QString& digits) {
    const QFont base = out->property(kBaseFont).value<QFont>();
    const QFontMetricsF metrics(base);
    const qreal room = std::max(out->minimumWidth(), out->contentsRect().width()) - 8;
    const qreal needed = metrics.horizontalAdvance(digits);
    // A pixel of rounding is no reason to change the type.
    const bool wide = needed > room + 1;
    QFont font = base;
    if (wide)
        font.setPointSizeF(base.pointSizeF() * room / needed);
    out->setFont(font);
    out->setText(digits);
    out->setCursorPosition(0);
    out->setToolTip(wide ? digits : QString());
}

// The error under a field, and the field's description for a screen reader.
void showError(QLineEdit* field, QLabel* label, const QString& error) {
    label->setText(error);
    label->setVisible(!error.isEmpty());
    field->setAccessibleDescription(error);
}

}  // namespace

void TTerminalPage::Edit1Change() {
    RunAction([this] {
        const TBinaryRow row = ConvertBinary(Edit1->text());
        showDigits(Edit2, row.integer);
        showDigits(FlatEdit4, row.hex);
        showError(Edit1, Edit1Error, row.error);
    });
}

void TTerminalPage::FlatEdit7Change() {
    RunAction([this] {
        const TIntegerRow row = ConvertInteger(FlatEdit7->text());
        showDigits(FlatEdit6, row.hex);
        showDigits(FlatEdit5, row.binary);
        showError(FlatEdit7, FlatEdit7Error, row.error);
    });
}

// A text that is no number clears the boxes too.
void TTerminalPage::Edit3Change() {
    RunAction([this] {
        const THexRow row = ConvertHex(Edit3->text());
        showDigits(Edit5, row.integer);
        showDigits(Edit4, row.binary);
        showError(Edit3, Edit3Error, row.error);
        for (int box = 1; box <= 32; ++box)
            Boxes[static_cast<std::size_t>(box - 1)]->setChecked((row.boxes >> ConverterBoxBit(box)) & 1u);
    });
}
