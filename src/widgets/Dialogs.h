// Every message box of the program, the standard error box, and the wrapper that
// keeps exceptions of user actions and timer slots out of the Qt event loop.
#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

enum class TMsgKind {
    Warning,       // caption "Warnung", warning icon
    Information,   // caption "Information", information icon
    Error,         // caption "Fehler", error icon
    Confirmation,  // caption "Bestätigung", question icon
    Plain,         // the program's title as caption, no icon
};

enum class TMsgButton { Yes, No, Ok, Cancel };

// One box as it was asked for, after its text was made Windows-1252-safe.
struct TRecordedDialog {
    TMsgKind kind;
    QString caption;
    QString text;
    QList<TMsgButton> buttons;
    // What Enter presses, what an unattended run and a recorder with no
    // scripted answer left reply; always one of the buttons.
    TMsgButton defaultButton;
};

// Shows a modal box and returns the button the user chose. An empty button list
// means a single OK. Closing the box without a button (Escape, the close box)
// counts as Cancel, else No, else OK, whichever the box offers first.
TMsgButton MessageDlg(const QString& text, TMsgKind kind, QList<TMsgButton> buttons,
                      QWidget* parent = nullptr);
// The same with the default button chosen by the caller, for a box whose usual
// default would be the dangerous answer. A button the box does not offer falls
// back to the usual default.
TMsgButton MessageDlg(const QString& text, TMsgKind kind, QList<TMsgButton> buttons, TMsgButton defaultButton,
                      QWidget* parent = nullptr);

// A plain notice: the program's title as caption, no icon, one OK.
void ShowMessage(const QString& text, QWidget* parent = nullptr);

// The application's standard error box: the message with a full stop added
// (StandardErrorText), the program's title as caption, the error icon, one OK.
void ShowStandardError(const QString& message);

// The message as the standard error box shows it: a full stop is added unless the
// last character already sorts at or below '.' (control characters, space and
// !"#$%&'()*+,-. stay as they are). An empty message stays empty.
QString StandardErrorText(const QString& message);

// The German caption of a kind ("Warnung", ...; Plain has the program's title)
// and the text of a button ("&Ja", "&Nein", "OK", "Abbrechen").
QString KindCaption(TMsgKind kind);
QString ButtonText(TMsgButton button);

// The caption of the standard error box and of plain notices; "OBD-II Torqlyn"
// until set.
QString ProgramTitle();
void SetProgramTitle(const QString& title);

// While a hook is installed no box is shown: every box is handed to the hook,
// which answers it. An empty function removes the hook. Returns the hook that was
// installed before, so a caller can put it back.
using TDialogTestHook = std::function<TMsgButton(const TRecordedDialog&)>;
TDialogTestHook SetDialogTestHook(TDialogTestHook hook);

// Unattended runs (a script waits for the program and nobody sits at it): no box
// waits for a person. Each box is written to standard error, its caption in
// brackets before its text, and answered with its default button. An installed
// test hook still comes first.
void SetUnattended(bool unattended);
bool Unattended();

// For tests: installs a hook for its lifetime that records every box and answers
// with the scripted buttons in turn; once they are used up, with the box's default
// button. On destruction the hook that was
// installed before comes back.
class TDialogRecorder {
  public:
    explicit TDialogRecorder(QList<TMsgButton> answers = {});
    ~TDialogRecorder();
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    const QList<TRecordedDialog>& Dialogs() const { return dialogs_; }
    void AddAnswer(TMsgButton answer) { answers_.append(answer); }

  private:
    QList<TRecordedDialog> dialogs_;
    QList<TMsgButton> answers_;
    TDialogTestHook previous_;
};

// The button a box answers with when its caller chose none: OK, else Yes, else
// the first offered.
TMsgButton DefaultButton(const QList<TMsgButton>& buttons);

namespace dialogs_detail {
// Shows the standard error box for a caught exception's what() (UTF-8), or a
// generic text when the thrown object was no std::exception (what == nullptr).
// Never throws: a failure to show the box is swallowed.
void ShowCaughtError(const char* what) noexcept;
}  // namespace dialogs_detail

// Runs one user action or timer slot. An exception it throws ends the action and
// is shown in the standard error box; the program then goes on. Returns whether f
// ran to its end.
template <class F>
bool RunAction(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        dialogs_detail::ShowCaughtError(e.what());
    } catch (...) {
        dialogs_detail::ShowCaughtError(nullptr);
    }
    return false;
}
