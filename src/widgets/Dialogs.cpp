#include "widgets/Dialogs.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

#include "text/Language.h"
#include "text/Windows1252.h"

namespace {

QString& TitleStore() {
    static QString title = QStringLiteral("OBD-II Torqlyn");
    return title;
}

TDialogTestHook& HookStore() {
    static TDialogTestHook hook;
    return hook;
}

std::atomic<bool> unattended{false};

// "[Fehler] COM1 could not be opened!", later lines of the text indented under
// the first, so that a script sees where one box ends.
void WriteUnattended(const TRecordedDialog& dialog) {
    QString text = QString(dialog.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    const QByteArray line = (QLatin1Char('[') + dialog.caption + QLatin1String("] ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

QMessageBox::Icon KindIcon(TMsgKind kind) {
    switch (kind) {
        case TMsgKind::Warning:
            return QMessageBox::Warning;
        case TMsgKind::Information:
            return QMessageBox::Information;
        case TMsgKind::Error:
            return QMessageBox::Critical;
        case TMsgKind::Confirmation:
            return QMessageBox::Question;
        case TMsgKind::Plain:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole ButtonRole(TMsgButton button) {
    switch (button) {
        case TMsgButton::Yes:
            return QMessageBox::YesRole;
        case TMsgButton::No:
            return QMessageBox::NoRole;
        case TMsgButton::Ok:
            return QMessageBox::AcceptRole;
        case TMsgButton::Cancel:
            break;
    }
    return QMessageBox::RejectRole;
}

// The button that Escape and the close box stand for.
TMsgButton EscapeButton(const QList<TMsgButton>& buttons) {
    for (const TMsgButton b : {TMsgButton::Cancel, TMsgButton::No, TMsgButton::Ok}) {
        if (buttons.contains(b)) {
            return b;
        }
    }
    return buttons.first();
}

QList<TMsgButton> Normalised(const QList<TMsgButton>& buttons) {
    QList<TMsgButton> result;
    for (const TMsgButton b : buttons) {
        if (!result.contains(b)) {
            result.append(b);
        }
    }
    if (result.isEmpty()) {
        result.append(TMsgButton::Ok);
    }
    return result;
}

// Qt places a box by the frame of its parent, which the main window does not
// have; the box then opens off centre. Its size is final only once shown.
class TCentredBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            CentreOver(this, parentWidget() != nullptr ? parentWidget() : QApplication::activeWindow());
    }
};

TMsgButton ShowBox(const TRecordedDialog& dialog, QWidget* parent) {
    if (const TDialogTestHook& hook = HookStore()) {
        return hook(dialog);
    }
    if (unattended) {
        WriteUnattended(dialog);
        return dialog.defaultButton;
    }
    TCentredBox box(KindIcon(dialog.kind), dialog.caption, QString(), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The program's texts break lines with CR LF; the label wants a bare LF.
    box.setText(QString(dialog.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    QList<QPair<QAbstractButton*, TMsgButton>> pushButtons;
    for (const TMsgButton b : dialog.buttons) {
        QPushButton* pushButton = box.addButton(ButtonText(b), ButtonRole(b));
        pushButtons.append({pushButton, b});
        if (b == dialog.defaultButton) {
            box.setDefaultButton(pushButton);
        }
        if (b == EscapeButton(dialog.buttons)) {
            box.setEscapeButton(pushButton);
        }
    }
    box.exec();
    for (const auto& [pushButton, b] : pushButtons) {
        if (box.clickedButton() == pushButton) {
            return b;
        }
    }
    return EscapeButton(dialog.buttons);
}

}  // namespace

QString KindCaption(TMsgKind kind) {
    switch (kind) {
        case TMsgKind::Warning:
            return QCoreApplication::translate("Dialogs", "Warnung");
        case TMsgKind::Information:
            return QCoreApplication::translate("Dialogs", "Information");
        case TMsgKind::Error:
            return QCoreApplication::translate("Dialogs", "Fehler");
        case TMsgKind::Confirmation:
            return QCoreApplication::translate("Dialogs", "Bestätigung");
        case TMsgKind::Plain:
            break;
    }
    return ProgramTitle();
}

QString ButtonText(TMsgButton button) {
    switch (button) {
        case TMsgButton::Yes:
            return QCoreApplication::translate("Dialogs", "&Ja");
        case TMsgButton::No:
            return QCoreApplication::translate("Dialogs", "&Nein");
        case TMsgButton::Ok:
            return QCoreApplication::translate("Dialogs", "OK");
        case TMsgButton::Cancel:
            break;
    }
    return QCoreApplication::translate("Dialogs", "Abbrechen");
}

TMsgButton DefaultButton(const QList<TMsgButton>& buttons) {
    if (buttons.contains(TMsgButton::Ok) || buttons.isEmpty()) {
        return TMsgButton::Ok;
    }
    if (buttons.contains(TMsgButton::Yes)) {
        return TMsgButton::Yes;
    }
    return buttons.first();
}

QString ProgramTitle() {
    return TitleStore();
}

void SetProgramTitle(const QString& title) {
    TitleStore() = title;
}

QString StandardErrorText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

TMsgButton MessageDlg(const QString& text, TMsgKind kind, QList<TMsgButton> buttons, QWidget* parent) {
    const QList<TMsgButton> offered = Normalised(buttons);
    return MessageDlg(text, kind, offered, DefaultButton(offered), parent);
}

TMsgButton MessageDlg(const QString& text, TMsgKind kind, QList<TMsgButton> buttons, TMsgButton defaultButton,
                      QWidget* parent) {
    const QList<TMsgButton> offered = Normalised(buttons);
    const TRecordedDialog dialog{kind, Windows1252::safe(KindCaption(kind)),
                                 Windows1252::safe(ShownText(text)), offered,
                                 offered.contains(defaultButton) ? defaultButton : DefaultButton(offered)};
    return ShowBox(dialog, parent);
}

void ShowMessage(const QString& text, QWidget* parent) {
    MessageDlg(text, TMsgKind::Plain, {TMsgButton::Ok}, parent);
}

void ShowStandardError(const QString& message) {
    const TRecordedDialog dialog{TMsgKind::Error,
                                 Windows1252::safe(ProgramTitle()),
                                 Windows1252::safe(StandardErrorText(ShownText(message))),
                                 {TMsgButton::Ok},
                                 TMsgButton::Ok};
    ShowBox(dialog, QApplication::activeWindow());
}

void SetUnattended(bool on) {
    unattended = on;
}

bool Unattended() {
    return unattended;
}

TDialogTestHook SetDialogTestHook(TDialogTestHook hook) {
    return std::exchange(HookStore(), std::move(hook));
}

TDialogRecorder::TDialogRecorder(QList<TMsgButton> answers) : answers_(std::move(answers)) {
    previous_ = SetDialogTestHook([this](const TRecordedDialog& dialog) {
        dialogs_.append(dialog);
        return answers_.isEmpty() ? dialog.defaultButton : answers_.takeFirst();
    });
}

TDialogRecorder::~TDialogRecorder() {
    SetDialogTestHook(std::move(previous_));
}

namespace dialogs_detail {

void ShowCaughtError(const char* what) noexcept {
    try {
        ShowStandardError(what ? QString::fromUtf8(what) : QStringLiteral("Unknown error"));
    } catch (...) {
        // Nothing is left to tell the user with; the action is over either way.
    }
}

}  // namespace dialogs_detail
