// The window fixture of the page tests: the window over the demo responder, a
// scripted chip or the simulator on a real pseudo-terminal, initialised, with
// a description file of the test's own when it needs one.
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "ShellFixture.h"
#include "sim/Simulator.h"
#include "support/AnsweringPort.h"

class QListWidget;

class PagesTest : public ShellTest {
  protected:
    void TearDown() override;

    // Replaces the delivered description file; call before opening the window.
    void WriteDescriptions(const QStringList& lines);
    // Demo mode behind a chip that answers its AT commands; initialised.
    TfMain& OpenDemo();
    // A scripted chip; initialised.
    TfMain& OpenScripted(TPortScript script);
    // The simulator without pacing, the scenario text laid over the default
    // car (as an ELM327 on CAN with chip "elm327"); the window on its pty
    // through the real serial port; initialised.
    TfMain& OpenOnSimulator(const std::string& scenario = {}, const char* chip = "elm323");
    // A click on the navigation button of that name, opening its group first.
    void ShowPage(const char* button);

    static QStringList Items(const QListWidget* list);
    // The commands sent from the log line with that index on.
    QStringList SentSince(int eventIndex) const;

    std::unique_ptr<elmsim::Simulator> sim_;
};
