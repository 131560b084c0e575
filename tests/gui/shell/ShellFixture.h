// The fixture of the main window tests: a folder of its own with the files the
// program expects beside it, fresh settings, short time-outs, every message box
// recorded and answered, and the window's log as lines.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "link/LinkState.h"
#include "shell/Main.h"
#include "widgets/Dialogs.h"

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window over options; the folder is the fixture's and, unless
    // given, the first initialisation never starts by itself.
    TfMain& Open(TMainOptions options = {});
    // Presses "Update" and returns when the run has ended.
    void PressUpdate();

    QString Folder() const { return dir_.path(); }
    QStringList LogFileLines() const;
    // The activity and exchange texts of the log file, without timestamps:
    // " - S: ATZ", " - New Init", ...
    QStringList LogEvents() const;
    // The commands sent, in order.
    QStringList SentCommands() const;
    QStringList LogListTexts() const;
    QStringList LogListPictures() const;
    QStringList DialogTexts() const;

    TRestoreLinkState restoreLink_;
    QTemporaryDir dir_;
    std::unique_ptr<TDialogRecorder> dialogs_;
    std::unique_ptr<TfMain> window_;
};
