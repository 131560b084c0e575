// The terminal page on its own over a port whose chip answers every command
// line at once, with the log file open in a folder of the test's, short
// time-outs, and every message box and save dialog recorded and answered.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>

#include "link/LinkState.h"
#include "support/QtPrinters.h"
#include "tools/TerminalPage.h"
#include "widgets/Dialogs.h"
#include "widgets/SaveDialog.h"

// What the chip behind the port heard and how it answers.
struct TChipLine {
    std::mutex lock;
    QByteArray written;
    // The answer to one command line (without its CR), prompt included.
    std::function<QByteArray(const QByteArray& command)> answer;
    // Set when a command was written before the exchange of the one before had
    // ended: two exchanges overlapped on the line.
    bool overlapped = false;
};

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the text of a combo box by typing it.
    static void TypeInto(QWidget* field, const QString& text);
    QByteArray Written();
    QStringList MemoLines() const;
    QStringList DialogTexts() const;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    TRestoreLinkState restoreLink_;
    QTemporaryDir dir_;
    std::shared_ptr<TChipLine> chip_ = std::make_shared<TChipLine>();
    std::unique_ptr<TDialogRecorder> dialogs_;
    std::unique_ptr<TSaveDialogRecorder> saves_;
    std::unique_ptr<TTerminalPage> page_;
};
