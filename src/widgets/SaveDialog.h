// The file save dialog of the tool pages and the sensor page's recording, with a test hook that answers it
// the way the dialogs module's hook answers message boxes, so no test blocks on it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

class TSaveDialog {
  public:
    QString Title;
    QString InitialDir;
    // The proposed name before Execute, the chosen path after it.
    QString FileName;
    // Qt name filters, "txt (*.txt)"; FilterIndex counts from 1.
    QStringList Filters;
    int FilterIndex = 1;
    // Given to a name chosen without an extension.
    QString DefaultExt;

    // Shows the dialog (or asks the hook). On confirm FileName becomes the
    // chosen path, with DefaultExt added when it has no extension, and the
    // result is true; on cancel nothing changes and the result is false. An
    // existing file is chosen without a question: the caller replaces it.
    bool Execute(QWidget* parent);

    // name + "." + DefaultExt when name has no extension, else name.
    QString WithDefaultExt(const QString& name) const;
};

// While a hook is installed no dialog is shown: the hook gets the dialog as it
// would open and returns the path the user chose, or nothing for cancel. An
// empty function removes the hook; the hook installed before is returned.
using TSaveDialogHook = std::function<std::optional<QString>(const TSaveDialog&)>;
TSaveDialogHook SetSaveDialogTestHook(TSaveDialogHook hook);

// For tests: answers every save dialog for its lifetime with the scripted
// answers in turn (nothing: cancel), then with cancel, and keeps a copy of each
// dialog as it opened.
class TSaveDialogRecorder {
  public:
    explicit TSaveDialogRecorder(QList<std::optional<QString>> answers = {});
    ~TSaveDialogRecorder();
    TSaveDialogRecorder(const TSaveDialogRecorder&) = delete;
    TSaveDialogRecorder& operator=(const TSaveDialogRecorder&) = delete;

    const QList<TSaveDialog>& Dialogs() const { return dialogs_; }
    void AddAnswer(std::optional<QString> answer) { answers_.append(std::move(answer)); }

  private:
    QList<TSaveDialog> dialogs_;
    QList<std::optional<QString>> answers_;
    TSaveDialogHook previous_;
};
