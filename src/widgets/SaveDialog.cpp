#include "widgets/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

TSaveDialogHook& TestHook() {
    static TSaveDialogHook hook;
    return hook;
}

}  // namespace

QString TSaveDialog::WithDefaultExt(const QString& name) const {
    if (DefaultExt.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + DefaultExt;
}

bool TSaveDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen;
    if (TestHook()) {
        chosen = TestHook()(*this);
    } else {
        QFileDialog dialog(parent, Title, InitialDir);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(Filters);
        if (FilterIndex >= 1 && FilterIndex <= Filters.size())
            dialog.selectNameFilter(Filters.at(FilterIndex - 1));
        dialog.setDefaultSuffix(DefaultExt);
        dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
            if (const qsizetype index = Filters.indexOf(dialog.selectedNameFilter()); index >= 0)
                FilterIndex = static_cast<int>(index) + 1;
        }
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = WithDefaultExt(*chosen);
    return true;
}

TSaveDialogHook SetSaveDialogTestHook(TSaveDialogHook hook) {
    TSaveDialogHook previous = std::move(TestHook());
    TestHook() = std::move(hook);
    return previous;
}

TSaveDialogRecorder::TSaveDialogRecorder(QList<std::optional<QString>> answers)
    : answers_(std::move(answers)) {
    previous_ = SetSaveDialogTestHook([this](const TSaveDialog& dialog) -> std::optional<QString> {
        dialogs_.append(dialog);
        if (answers_.isEmpty())
            return std::nullopt;
        return answers_.takeFirst();
    });
}

TSaveDialogRecorder::~TSaveDialogRecorder() {
    SetSaveDialogTestHook(std::move(previous_));
}
