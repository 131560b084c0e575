#include "tools/TerminalPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <limits>

#include "j1979/TypedRequest.h"
#include "link/ActivityLog.h"
#include "link/CommandText.h"
#include "link/OBD_ComPort.h"
#include "tools/TerminalHistory.h"
#include "widgets/Dialogs.h"

namespace {

const QString kYellow = QStringLiteral("background: #FFF8B3;");

QLineEdit* edit(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    ed->setAccessibleName(accessibleName);
    return ed;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// A combo box that also takes typed text, sent as it stands: no completion
// that would lengthen "0" to "01", and Enter adds nothing to the items.
QComboBox* typedCombo(const QString& name, const QString& accessibleName, const QStringList& items,
                      QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(accessibleName);
    combo->setEditable(true);
    // The field typed into is a control of its own to a screen reader.
    combo->lineEdit()->setAccessibleName(accessibleName);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setCurrentIndex(0);
    combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    return combo;
}

// Adds line to the end of the history and leaves the caret on the fresh line
// below it, where the next line starts (a text the user typed there without a
// line break is ended first).
void appendLine(QPlainTextEdit* memo, const QString& line) {
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::End);
    const QString text = memo->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(line + QLatin1Char('\n'));
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
}

}  // namespace

TTerminalPage::TTerminalPage(QWidget* parent) : QWidget(parent), StartFolder(ProgramFolder()) {
    setObjectName(QStringLiteral("Terminal"));
    SaveDialog1.Title = QStringLiteral("Save LogData to...");
    SaveDialog1.DefaultExt = QStringLiteral("txt");
    SaveDialog1.Filters = {QStringLiteral("txt (*.txt)"), QStringLiteral("log (*.log)")};
    SaveDialog1.FilterIndex = 1;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(6);
    column->addWidget(BuildConverter());
    column->addWidget(BuildBoxes());
    column->addWidget(BuildUserCommand());
    column->addWidget(BuildRequestPanel(), 1);
}

QWidget* TTerminalPage::BuildUserCommand() {
    FlatGroupBox7 = new QGroupBox(QStringLiteral("User definable ELM command"), this);
    FlatGroupBox7->setObjectName(QStringLiteral("FlatGroupBox7"));
    auto* row = new QHBoxLayout(FlatGroupBox7);
    row->setContentsMargins(6, 2, 6, 4);
    FlatEdit1 = edit(QStringLiteral("FlatEdit1"), QStringLiteral("ELM command"), FlatGroupBox7);
    // Any command of any length goes out as typed.
    FlatEdit1->setMaxLength(std::numeric_limits<int>::max());
    FlatEdit1->setStyleSheet(QStringLiteral("background: white;"));
    FlatEdit2 = edit(QStringLiteral("FlatEdit2"), QStringLiteral("ELM command reply"), FlatGroupBox7);
    FlatEdit2->setEnabled(false);
    FlatEdit2->setStyleSheet(kYellow);
    dxButton2 = button(QStringLiteral("dxButton2"), QStringLiteral("Send"), FlatGroupBox7);
    row->addWidget(FlatEdit1, 1);
    row->addWidget(FlatEdit2, 1);
    row->addWidget(dxButton2);
    connect(dxButton2, &QPushButton::clicked, this, &TTerminalPage::SendenClick);
    // Enter in the command field sends it, as "Send" does.
    connect(FlatEdit1, &QLineEdit::returnPressed, dxButton2, &QPushButton::click);
    return FlatGroupBox7;
}

QWidget* TTerminalPage::BuildRequestPanel() {
    FlatPanel10 = new QWidget(this);
    FlatPanel10->setObjectName(QStringLiteral("FlatPanel10"));
    auto* column = new QVBoxLayout(FlatPanel10);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;

    QStringList modes;
    for (int mode = 1; mode <= 9; ++mode) modes << QStringLiteral("%1").arg(mode, 2, 10, QLatin1Char('0'));
    // Every PID of services $01 and $02 that the program knows, $00 to $C4;
    // others can still be typed.
    QStringList pids;
    for (int pid = 0; pid <= 0xC4; ++pid)
        pids << QStringLiteral("%1").arg(pid, 2, 16, QLatin1Char('0')).toUpper();
    FlatComboBox1 = typedCombo(QStringLiteral("FlatComboBox1"), QStringLiteral("Mode"), modes, FlatPanel10);
    FlatComboBox2 = typedCombo(QStringLiteral("FlatComboBox2"), QStringLiteral("PID"), pids, FlatPanel10);
    FlatEdit3 = edit(QStringLiteral("FlatEdit3"), QStringLiteral("Result"), FlatPanel10);
    FlatEdit3->setReadOnly(true);
    FlatEdit3->setStyleSheet(kYellow);
    dxButton3 = button(QStringLiteral("dxButton3"), QStringLiteral("Send"), FlatPanel10);
    dxButton5 = button(QStringLiteral("dxButton5"), QStringLiteral("Clear"), FlatPanel10);
    dxButton4 = button(QStringLiteral("dxButton4"), QStringLiteral("Save to File"), FlatPanel10);
    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("Mode"), FlatComboBox1},
        {QStringLiteral("PID"), FlatComboBox2},
        {QStringLiteral("Result"), FlatEdit3},
    };
    for (const auto& [caption, field] : fields) {
        auto* label = new QLabel(caption, FlatPanel10);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field, field == FlatEdit3 ? 1 : 0);
    }
    row->addWidget(dxButton3);
    row->addWidget(dxButton5);
    row->addWidget(dxButton4);
    column->addLayout(row);

    FlatMemo1 = new QPlainTextEdit(FlatPanel10);
    FlatMemo1->setObjectName(QStringLiteral("FlatMemo1"));
    FlatMemo1->setAccessibleName(QStringLiteral("History"));
    FlatMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FlatMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    FlatMemo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FFF8B3; }"));
    column->addWidget(FlatMemo1, 1);

    connect(dxButton3, &QPushButton::clicked, this, &TTerminalPage::FlatButton1Click);
    connect(dxButton5, &QPushButton::clicked, this, &TTerminalPage::FlatSpeedButton2Click);
    connect(dxButton4, &QPushButton::clicked, this, &TTerminalPage::FlatSpeedButton1Click);
    return FlatPanel10;
}

// Both send buttons go through the exchange, which holds the exchange lock for
// the whole pair: a request made right after a page change waits there until
// the polling thread's last request has its reply. A request in OBD form takes
// only its own answer; a late one to the request before is logged and dropped.
//
// A reply's control characters are shown as the log writes them ("\x1B"):
// what an adapter sends is data, and the history saved from the memo must
// hold the same text the page showed.
void TTerminalPage::SendenClick() {
    RunAction([this] { FlatEdit2->setText(EscapeControls(ExchangeTyped(FlatEdit1->text()).Text)); });
}

void TTerminalPage::FlatButton1Click() {
    RunAction([this] {
        FlatEdit3->setText(
            EscapeControls(ExchangeTyped(FlatComboBox1->currentText() + FlatComboBox2->currentText()).Text));
        appendLine(FlatMemo1, QStringLiteral("Mode: ") + FlatComboBox1->currentText() +
                                  QStringLiteral(" PID: ") + FlatComboBox2->currentText());
        appendLine(FlatMemo1, FlatEdit3->text());
        appendLine(FlatMemo1, QString());
    });
}

void TTerminalPage::FlatSpeedButton2Click() {
    RunAction([this] { FlatMemo1->clear(); });
}

void TTerminalPage::FlatSpeedButton1Click() {
    RunAction([this] {
        SaveDialog1.InitialDir = StartFolder;
        SaveDialog1.FileName = QStringLiteral("TL") + HistoryStamp(Clock());
        if (!SaveDialog1.Execute(this))
            return;
        SaveHistory(HistoryLines(FlatMemo1->toPlainText()), SaveDialog1.FileName);
    });
}
