// The terminal half of the "Terminal" page: requests by mode and PID with their
// history, the user definable ELM command, Clear and Save to File.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "ModalCloser.h"
#include "TerminalFixture.h"
#include "link/ActivityLog.h"
#include "link/OBD_ComPort.h"
#include "tools/TerminalHistory.h"

namespace {

// The marker text tells a file that cannot be opened from an empty one, which a saved empty
// history is expected to be.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

TEST_F(TerminalTest, StartsWithTheItemsAndEmptyFields) {
    QStringList modes;
    for (const char* m : {"01", "02", "03", "04", "05", "06", "07", "08", "09"}) modes << QLatin1String(m);
    EXPECT_EQ(comboItems(page_->FlatComboBox1), modes);
    const QStringList pids = comboItems(page_->FlatComboBox2);
    ASSERT_EQ(pids.size(), 0xC5);
    EXPECT_EQ(pids.first(), QStringLiteral("00"));
    EXPECT_EQ(pids.at(10), QStringLiteral("0A"));
    EXPECT_EQ(pids.at(0x1F), QStringLiteral("1F"));
    EXPECT_EQ(pids.at(0x20), QStringLiteral("20"));
    EXPECT_EQ(pids.at(0xA6), QStringLiteral("A6"));
    EXPECT_EQ(pids.last(), QStringLiteral("C4"));
    EXPECT_EQ(page_->FlatComboBox1->currentText(), QStringLiteral("01"));
    EXPECT_EQ(page_->FlatComboBox2->currentText(), QStringLiteral("00"));
    EXPECT_TRUE(page_->FlatComboBox1->isEditable());
    EXPECT_TRUE(page_->FlatComboBox2->isEditable());
    EXPECT_TRUE(page_->FlatEdit1->isEnabled());
    EXPECT_FALSE(page_->FlatEdit2->isEnabled());
    EXPECT_TRUE(page_->FlatEdit3->isReadOnly());
    EXPECT_FALSE(page_->FlatMemo1->isReadOnly());
    EXPECT_EQ(page_->FlatGroupBox7->title(), QStringLiteral("User definable ELM command"));
    EXPECT_EQ(page_->dxButton2->text(), QStringLiteral("Send"));
    EXPECT_EQ(page_->dxButton3->text(), QStringLiteral("Send"));
    EXPECT_EQ(page_->dxButton5->text(), QStringLiteral("Clear"));
    EXPECT_EQ(page_->dxButton4->text(), QStringLiteral("Save to File"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{page_->FlatEdit1, page_->FlatEdit2, page_->FlatEdit3,
                                         page_->FlatComboBox1, page_->FlatComboBox2, page_->FlatMemo1})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_TRUE(page_->FlatMemo1->toPlainText().isEmpty());
}

// One request: what is typed into the two boxes, the exact bytes expected on the line with their
// closing CR, and the first of the three lines the history gets.
struct TRequestCase {
    const char* name;
    QString mode;
    QString pid;
    QByteArray sent;
    QString heading;
};

TEST_F(TerminalTest, SendsModeAndPidAsTypedAndAppendsThreeLines) {
    const TRequestCase cases[] = {
        {"two digits each", QStringLiteral("01"), QStringLiteral("0C"), "010C\r",
         QStringLiteral("Mode: 01 PID: 0C")},
        {"one-digit mode", QStringLiteral("1"), QStringLiteral("0C"), "10C\r",
         QStringLiteral("Mode: 1 PID: 0C")},
        // Typed "0" is not completed to the item "01".
        {"a lone zero", QStringLiteral("0"), QStringLiteral("5"), "05\r", QStringLiteral("Mode: 0 PID: 5")},
        {"blanks", QStringLiteral("01 "), QStringLiteral(" 0C"), "01  0C\r",
         QStringLiteral("Mode: 01  PID:  0C")},
        {"empty boxes", QString(), QString(), "\r", QStringLiteral("Mode:  PID: ")},
        {"any text", QStringLiteral("AT"), QStringLiteral("I"), "ATI\r", QStringLiteral("Mode: AT PID: I")},
    };
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        page_->FlatSpeedButton2Click();
        chip_->written.clear();
        TypeInto(page_->FlatComboBox1, c.mode);
        TypeInto(page_->FlatComboBox2, c.pid);
        QTest::mouseClick(page_->dxButton3, Qt::LeftButton);
        EXPECT_EQ(Written(), c.sent);
        const QString reply = QStringLiteral("R ") + QString::fromLatin1(c.sent.chopped(1));
        EXPECT_EQ(page_->FlatEdit3->text(), reply.trimmed());
        EXPECT_EQ(MemoLines(), (QStringList{c.heading, reply.trimmed(), QString()}));
        // The boxes keep what was typed; nothing was added to their items.
        EXPECT_EQ(page_->FlatComboBox1->currentText(), c.mode);
        EXPECT_EQ(page_->FlatComboBox1->count(), 9);
        EXPECT_EQ(page_->FlatComboBox2->count(), 0xC5);
    }
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

// The blanks between hex bytes are dropped, so "41 0C 1A F8" becomes "410C1AF8", while "NO DATA"
// keeps the blank between its words. The reply field holds the last reply only; the history keeps
// both blocks in order.
TEST_F(TerminalTest, TwoRequestsAppendTwoBlocksWithTheReplyAsTheExchangeCleansIt) {
    chip_->answer = [](const QByteArray& command) -> QByteArray {
        return command == "010C" ? "41 0C 1A F8\r\r>" : "NO DATA\r\r>";
    };
    page_->FlatComboBox2->setCurrentIndex(0x0C);
    page_->dxButton3->click();
    page_->FlatComboBox2->setCurrentIndex(0x0D);
    page_->dxButton3->click();
    EXPECT_EQ(Written(), QByteArray("010C\r010D\r"));
    EXPECT_EQ(page_->FlatEdit3->text(), QStringLiteral("NO DATA"));
    EXPECT_EQ(MemoLines(),
              (QStringList{QStringLiteral("Mode: 01 PID: 0C"), QStringLiteral("410C1AF8"), QString(),
                           QStringLiteral("Mode: 01 PID: 0D"), QStringLiteral("NO DATA"), QString()}));
}

TEST_F(TerminalTest, ANoAnswerIsShownAndKeptAsError) {
    // With no bytes pending, waitForRx stays false and no prompt ever arrives. The page treats
    // that as a reply with the text "Error", not as a port failure, so no message box comes up.
    chip_->answer = [](const QByteArray&) { return QByteArray(); };
    page_->dxButton3->click();
    EXPECT_EQ(page_->FlatEdit3->text(), QStringLiteral("Error"));
    EXPECT_EQ(MemoLines(),
              (QStringList{QStringLiteral("Mode: 01 PID: 00"), QStringLiteral("Error"), QString()}));
    EXPECT_TRUE(DialogTexts().isEmpty());
}

// In demo mode both send buttons get their replies without the port, yet each request and reply is
// still logged as a pair of lines. Item 5 of the PID box makes the request "0105", answered with
// "410550".
TEST_F(TerminalTest, RequestsAreLoggedAndDemoModeAnswersThem) {
    DemoMode = true;
    page_->FlatComboBox2->setCurrentIndex(5);
    page_->dxButton3->click();
    EXPECT_EQ(page_->FlatEdit3->text(), QStringLiteral("410550"));
    TypeInto(page_->FlatEdit1, QStringLiteral("ATI"));
    page_->dxButton2->click();
    EXPECT_EQ(page_->FlatEdit2->text(), QStringLiteral("ELM323 v1.1"));
    // The chip has heard nothing, which shows that the answers did not come over the port.
    EXPECT_TRUE(Written().isEmpty());
    // The log is still open at this point, so its lines have to be in the file already and not
    // only after closing.
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    for (const char* line : {" - S: 0105\r\n", " - R: 410550\r\n", " - S: ATI\r\n", " - R: ELM323 v1.1\r\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
}

// The user command keeps its case, blanks and punctuation on the way to the line. Its reply goes
// to its own field and leaves the history and the reply field of the mode and PID request alone.
TEST_F(TerminalTest, AUserCommandGoesOutUnchangedAndItsReplyOnlyToFlatEdit2) {
    page_->FlatMemo1->setPlainText(QStringLiteral("kept"));
    // The empty command still sends a lone CR, and the last one, 304 characters long, shows that
    // nothing is cut off.
    const QString commands[] = {
        QStringLiteral("ATI"),
        QStringLiteral("  at z  "),
        QString(),
        QStringLiteral("01 0C;x=\"y\" !"),
        QString(300, QLatin1Char('A')) + QStringLiteral("1234"),
    };
    for (const QString& command : commands) {
        chip_->written.clear();
        TypeInto(page_->FlatEdit1, command);
        // Makes sure the field itself took the whole text; otherwise a shortened command could be
        // blamed on the sending.
        ASSERT_EQ(page_->FlatEdit1->text(), command);
        QTest::mouseClick(page_->dxButton2, Qt::LeftButton);
        EXPECT_EQ(Written(), command.toLatin1() + '\r');
        EXPECT_EQ(page_->FlatEdit2->text(), (QStringLiteral("R ") + command).trimmed());
    }
    // Beyond ASCII the line gets the command in the code page the log writes it in.
    chip_->written.clear();
    page_->FlatEdit1->setText(QStringLiteral("Grüße € 5"));
    page_->dxButton2->click();
    // In Windows-1252 the characters ü, ß and € are the bytes FC, DF and 80. The literal is split
    // after DF because the "e" that follows would be read as one more hex digit of the escape.
    EXPECT_EQ(Written(), QByteArray("Gr\xFC\xDF"
                                    "e \x80 5\r"));
    EXPECT_EQ(page_->FlatMemo1->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(page_->FlatEdit3->text().isEmpty());
}

// A pasted command that holds a line break would go out as two commands (a
// reset behind a harmless request): both send buttons refuse it with a box
// that says why, and nothing goes out or changes.
TEST_F(TerminalTest, ACommandWithALineBreakIsRefusedWithAMessageAndNothingSent) {
    page_->FlatMemo1->setPlainText(QStringLiteral("kept"));
    page_->FlatEdit2->setText(QStringLiteral("before"));
    page_->FlatEdit1->setText(QStringLiteral("ATI\rATZ"));
    page_->dxButton2->click();
    page_->FlatComboBox1->setEditText(QStringLiteral("01\n"));
    page_->FlatComboBox2->setEditText(QStringLiteral("00"));
    page_->dxButton3->click();
    // The second message quotes "01\n00", so the check looks at the joined command and not at each
    // box. The control character is shown as an escape, which keeps the message on one line.
    EXPECT_EQ(
        DialogTexts(),
        (QStringList{QStringLiteral("The command \"ATI\\rATZ\" holds the control character \\r: a command "
                                    "is one line of text without control characters, nothing was sent."),
                     QStringLiteral("The command \"01\\n00\" holds the control character \\n: a command "
                                    "is one line of text without control characters, nothing was sent.")}));
    for (const TRecordedDialog& d : dialogs_->Dialogs()) EXPECT_EQ(d.kind, TMsgKind::Error);
    EXPECT_EQ(Written(), QByteArray());
    EXPECT_EQ(page_->FlatEdit2->text(), QStringLiteral("before"));
    EXPECT_EQ(page_->FlatMemo1->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(page_->FlatEdit3->text().isEmpty());
}

// Unlike a missing answer, which is kept in the history as "Error", a failing port gives one error
// box for each click and leaves the history and both reply fields as they were.
TEST_F(TerminalTest, APortErrorIsShownAndChangesNothing) {
    page_->FlatMemo1->setPlainText(QStringLiteral("kept"));
    ComPort->Close();
    page_->dxButton3->click();
    page_->dxButton2->click();
    ASSERT_EQ(dialogs_->Dialogs().size(), 2);
    for (const TRecordedDialog& d : dialogs_->Dialogs()) EXPECT_EQ(d.kind, TMsgKind::Error);
    EXPECT_EQ(page_->FlatMemo1->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(page_->FlatEdit3->text().isEmpty());
    EXPECT_TRUE(page_->FlatEdit2->text().isEmpty());
}

// A request made while another thread (the polling thread finishing its last
// cycle) has its request on the line waits for that reply.
TEST_F(TerminalTest, ARequestWaitsForTheExchangeInProgress) {
    // Set on the polling thread and read on the test's thread, hence atomic.
    std::atomic<bool> pollerSent{false};
    chip_->answer = [&](const QByteArray& command) -> QByteArray {
        if (command == "0105") {
            // Raised before the sleep, so the test goes on while the first request is on the line
            // and its reply is still outstanding.
            pollerSent = true;
            // A slow ECU: long enough for the terminal's request to reach the
            // line if nothing kept it off.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return "41 05 50\r\r>";
        }
        return "41 00 BE 1F B8 10\r\r>";
    };
    QString pollerReply;
    std::thread poller([&] { pollerReply = Exchange(QStringLiteral("0105")); });
    // Waits for at most 5000 sleeps of a millisecond or more, so a poller that never sends makes
    // the test fail instead of hang.
    for (int i = 0; i < 5000 && !pollerSent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(pollerSent);
    page_->dxButton3->click();
    poller.join();
    // Each side must get the reply to its own command; with mixed up replies the two texts would
    // be swapped or run together.
    EXPECT_EQ(pollerReply, QStringLiteral("410550"));
    EXPECT_EQ(page_->FlatEdit3->text(), QStringLiteral("4100BE1FB810"));
    EXPECT_EQ(Written(), QByteArray("0105\r0100\r"));
    // The port sets this if the second write arrives before clear() has ended the first exchange.
    // The order of the written bytes alone would not show it, as they would look the same.
    EXPECT_FALSE(chip_->overlapped);
}

TEST_F(TerminalTest, ClearEmptiesOnlyTheHistory) {
    page_->dxButton3->click();
    ASSERT_FALSE(page_->FlatMemo1->toPlainText().isEmpty());
    QTest::mouseClick(page_->dxButton5, Qt::LeftButton);
    EXPECT_TRUE(page_->FlatMemo1->toPlainText().isEmpty());
    // The reply field still shows the answer to the start values, mode 01 and PID 00.
    EXPECT_EQ(page_->FlatEdit3->text(), QStringLiteral("R 0100"));
}

// A fixed time makes the proposed name predictable. Its one-digit minute and second show the
// padding with zeros: 21 December 2003, 14:05:09 becomes "21122003140509", with the day first.
const QDateTime kMoment(QDate(2003, 12, 21), QTime(14, 5, 9));

TEST_F(TerminalTest, SaveProposesTLAndTheStampInTheProgramFolder) {
    page_->Clock = [] { return kMoment; };
    // An answer without a value stands for a cancelled dialog.
    saves_->AddAnswer(std::nullopt);
    page_->FlatMemo1->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(page_->dxButton4, Qt::LeftButton);
    ASSERT_EQ(saves_->Dialogs().size(), 1);
    const TSaveDialog& d = saves_->Dialogs().first();
    EXPECT_EQ(d.Title, QStringLiteral("Save LogData to..."));
    EXPECT_EQ(d.InitialDir, dir_.path());
    EXPECT_EQ(d.FileName, QStringLiteral("TL21122003140509"));
    EXPECT_EQ(d.Filters, (QStringList{QStringLiteral("txt (*.txt)"), QStringLiteral("log (*.log)")}));
    EXPECT_EQ(d.FilterIndex, 1);
    EXPECT_EQ(d.DefaultExt, QStringLiteral("txt"));
    // Cancelled: nothing written, nothing shown.
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("TL*")}).isEmpty());
    EXPECT_TRUE(DialogTexts().isEmpty());

    // At midnight the stamp is the date's digits alone.
    page_->Clock = [] { return QDateTime(kMoment.date(), QTime(0, 0)); };
    // No answer is queued for this second save; the proposal is recorded all the same, and that is
    // all the check needs.
    page_->dxButton4->click();
    ASSERT_EQ(saves_->Dialogs().size(), 2);
    EXPECT_EQ(saves_->Dialogs().last().FileName, QStringLiteral("TL21122003"));
}

TEST_F(TerminalTest, SavedHistoryIsCrLfWindows1252AndReplacesTheSameName) {
    page_->Clock = [] { return kMoment; };
    chip_->answer = [](const QByteArray&) -> QByteArray { return "41 0C 1A F8\r\r>"; };
    page_->FlatComboBox2->setCurrentIndex(0x0C);
    page_->dxButton3->click();
    // Lines typed by hand are saved with the rest.
    QTextCursor end = page_->FlatMemo1->textCursor();
    // Typing goes in at the cursor, so it is moved behind the block of the request. The typed text
    // thus becomes the fourth line, after the empty line that ends the block.
    end.movePosition(QTextCursor::End);
    page_->FlatMemo1->setTextCursor(end);
    page_->FlatMemo1->setFocus();
    QTest::keyClicks(page_->FlatMemo1, QStringLiteral("typed "));
    page_->FlatMemo1->insertPlainText(QStringLiteral("Prüfung €"));

    // The proposed name, taken as it is, gets the default extension.
    saves_->AddAnswer(dir_.filePath(QStringLiteral("TL21122003140509")));
    page_->dxButton4->click();
    // The recorder keeps the name as it was proposed, so the path with the added extension is read
    // from the page's own SaveDialog1. If no dialog came up, the name stays empty and the checks
    // below fail.
    const QString saved = saves_->Dialogs().isEmpty() ? QString() : page_->SaveDialog1.FileName;
    EXPECT_EQ(QFileInfo(saved).suffix(), QStringLiteral("txt"));
    // The last line gets a line break in the file although the memo has none after it. The literal
    // is split after FC because the "f" of the next letters would count as a hex digit.
    EXPECT_EQ(fileBytes(saved), QByteArray("Mode: 01 PID: 0C\r\n410C1AF8\r\n\r\ntyped Pr\xFC"
                                           "fung \x80\r\n"));
    // The next request starts on a line of its own.
    page_->dxButton3->click();
    // Skips the three lines of the first block. The typed line had no line break at its end, so
    // the heading must not be joined to it.
    EXPECT_EQ(MemoLines().mid(3),
              (QStringList{QStringLiteral("typed Prüfung €"), QStringLiteral("Mode: 01 PID: 0C"),
                           QStringLiteral("410C1AF8"), QString()}));

    // Within the same second the same name comes again; taking it replaces the
    // file without a question.
    page_->FlatSpeedButton2Click();
    saves_->AddAnswer(saved);
    page_->dxButton4->click();
    ASSERT_EQ(saves_->Dialogs().size(), 2);
    EXPECT_EQ(saves_->Dialogs().at(1).FileName, saves_->Dialogs().at(0).FileName);
    // The history was emptied before this save, so the old content must be gone completely. An
    // empty history gives a file of no bytes, not one with a single line break.
    EXPECT_EQ(fileBytes(saved), QByteArray());
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();

    // A name with an extension of its own keeps it.
    saves_->AddAnswer(dir_.filePath(QStringLiteral("history.log")));
    page_->dxButton4->click();
    // The default extension "txt" is not added behind "log".
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("history.log"))));
}

TEST_F(TerminalTest, AFileThatCannotBeCreatedShowsTheErrorAndKeepsTheMemo) {
    page_->dxButton3->click();
    const QString before = page_->FlatMemo1->toPlainText();
    // The folder "missing" does not exist in the test's folder, so the file cannot be created
    // there.
    const QString target = dir_.filePath(QStringLiteral("missing/TL1.txt"));
    saves_->AddAnswer(target);
    page_->dxButton4->click();
    ASSERT_EQ(dialogs_->Dialogs().size(), 1);
    const TRecordedDialog& box = dialogs_->Dialogs().first();
    EXPECT_EQ(box.kind, TMsgKind::Error);
    EXPECT_EQ(box.text,
              QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(QDir::toNativeSeparators(target)));
    EXPECT_EQ(box.buttons, QList<TMsgButton>{TMsgButton::Ok});
    EXPECT_EQ(page_->FlatMemo1->toPlainText(), before);
    EXPECT_FALSE(QFile::exists(target));
}

// Without the test hook the page opens Qt's own save dialog.
TEST_F(TerminalTest, TheRealDialogProposesTheNameAndAddsTheExtension) {
    saves_.reset();
    page_->Clock = [] { return kMoment; };
    page_->FlatMemo1->setPlainText(QStringLiteral("one"));
    QString proposed;
    QStringList filters;
    QString filter;
    QString suffix;
    QString folder;
    // Starts with the value the check at the end rejects, so the test passes only if the dialog
    // was really looked at.
    bool confirmsOverwrite = true;
    // Has to exist before the button is clicked, because the click returns only after the modal
    // dialog is closed. The first function reads the dialog's settings while it is open, the
    // second chooses a name and accepts it.
    TModalCloser closer(
        [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            proposed = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            filter = dialog->selectedNameFilter();
            suffix = dialog->defaultSuffix();
            folder = dialog->directory().absolutePath();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        },
        [&](QWidget* window) {
            auto* dialog = static_cast<QFileDialog*>(window);
            // Chosen without an extension; the default suffix of the dialog turns it into
            // "typed.txt", the file read at the end.
            dialog->selectFile(dir_.filePath(QStringLiteral("typed")));
            // QFileDialog declares accept() protected while QDialog has it public. The call is
            // virtual, so going through the base class still runs the version of QFileDialog,
            // which handles the chosen file.
            static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its Save button
        });
    page_->dxButton4->click();
    ASSERT_TRUE(closer.Seen());
    EXPECT_EQ(closer.Title(), QStringLiteral("Save LogData to..."));
    // The dialog itself shows the default extension on the proposed name.
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("TL21122003140509.txt"));
    EXPECT_EQ(folder, QDir(dir_.path()).absolutePath());
    EXPECT_EQ(filters, (QStringList{QStringLiteral("txt (*.txt)"), QStringLiteral("log (*.log)")}));
    EXPECT_EQ(filter, QStringLiteral("txt (*.txt)"));
    EXPECT_EQ(suffix, QStringLiteral("txt"));
    EXPECT_FALSE(confirmsOverwrite);
    EXPECT_EQ(fileBytes(dir_.filePath(QStringLiteral("typed.txt"))), QByteArray("one\r\n"));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

// An adapter's escape sequence in a reply is shown, kept in the history and
// saved as the log writes it, never handed on as a control character.
TEST_F(TerminalTest, ControlCharactersOfAReplyAreShownAsTheirEscapes) {
    chip_->answer = [](const QByteArray&) -> QByteArray { return "AB\x1B[2JC\aD\r\r>"; };
    const QString shown = QStringLiteral("AB\\x1B[2JC\\x07D");
    page_->FlatEdit1->setText(QStringLiteral("ATI"));
    page_->dxButton2->click();
    EXPECT_EQ(page_->FlatEdit2->text(), shown);
    page_->dxButton3->click();
    EXPECT_EQ(page_->FlatEdit3->text(), shown);
    EXPECT_EQ(MemoLines(), (QStringList{QStringLiteral("Mode: 01 PID: 00"), shown, QString()}));
    EXPECT_TRUE(DialogTexts().isEmpty()) << DialogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
