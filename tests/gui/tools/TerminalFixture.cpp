/*
 * Runs the terminal page against an in-memory chip: a port object hands each written command to
 * the answer function of the test, keeps the returned bytes until they are read, and shares a
 * locked record of what was sent with the test. Set-up installs that port before the page exists,
 * and tear-down takes things apart in the opposite order. The other helpers type into fields and
 * read back the sent bytes, the history lines and the recorded message texts.
 */
#include "TerminalFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "link/ActivityLog.h"
#include "link/DemoResponder.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "link/PortDevice.h"
#include "link/PortErrors.h"
#include "tools/TerminalHistory.h"

namespace {

class TChipPort : public IPortDevice {
  public:
    explicit TChipPort(std::shared_ptr<TChipLine> chip) : chip_(std::move(chip)) {}

    void open(const QString&, const TLineSettings&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void write(const QByteArray& bytes, int) override {
        if (!open_)
            throw EComPortError::write(6);
        QByteArray answer;
        {
            std::lock_guard guard(chip_->lock);
            // busy_ stays set from a write until the next clear(), so a second write in between
            // marks the overlap.
            if (busy_)
                chip_->overlapped = true;
            busy_ = true;
            chip_->written += bytes;
        }
        // Runs without the lock, so an answer that sleeps does not hold up a write from another
        // thread, which can then be caught as an overlap.
        if (chip_->answer)
            answer = chip_->answer(bytes.endsWith('\r') ? bytes.chopped(1) : bytes);
        std::lock_guard guard(chip_->lock);
        pending_ += answer;
    }
    bool waitForRx(int) override {
        std::lock_guard guard(chip_->lock);
        return !pending_.isEmpty();
    }
    qint64 bytesWaiting() override {
        std::lock_guard guard(chip_->lock);
        return pending_.size();
    }
    QByteArray read(qint64 maxBytes) override {
        std::lock_guard guard(chip_->lock);
        const QByteArray part = pending_.left(maxBytes);
        pending_.remove(0, part.size());
        return part;
    }
    // The exchange clears the buffers once it has its reply.
    void clear() override {
        std::lock_guard guard(chip_->lock);
        pending_.clear();
        busy_ = false;
    }

  private:
    std::shared_ptr<TChipLine> chip_;
    QByteArray pending_;
    bool busy_ = false;
    bool open_ = false;
};

}  // namespace

void TerminalTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    OpenLogFile(dir_.path());
    chip_->answer = [](const QByteArray& command) { return "R " + command + "\r\r>"; };
    CreateComPort(std::make_unique<TChipPort>(chip_));
    ComPort->Open();
    ResetLinkState();
    DemoDelayMs = 0;
    ExchangeTiming = TExchangeTiming{20, 3};
    dialogs_ = std::make_unique<TDialogRecorder>();
    saves_ = std::make_unique<TSaveDialogRecorder>();
    page_ = std::make_unique<TTerminalPage>();
    page_->StartFolder = dir_.path();
    page_->resize(538, 470);
    page_->show();
}

void TerminalTest::TearDown() {
    page_.reset();
    saves_.reset();
    dialogs_.reset();
    CloseComPort();
    CloseLogFile();
}

void TerminalTest::TypeInto(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    // A combo box is no line edit itself; its inner one is found as a child.
    if (edit == nullptr)
        edit = field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text presses no key, so only this Backspace removes the old content then.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QByteArray TerminalTest::Written() {
    std::lock_guard guard(chip_->lock);
    return chip_->written;
}

QStringList TerminalTest::MemoLines() const {
    return HistoryLines(page_->FlatMemo1->toPlainText());
}

QStringList TerminalTest::DialogTexts() const {
    QStringList texts;
    for (const TRecordedDialog& d : dialogs_->Dialogs()) texts << d.text;
    return texts;
}
