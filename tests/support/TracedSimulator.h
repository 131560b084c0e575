// The simulator (without line pacing) that collects the commands it hears and
// the replies it sends as they go, and runs of torqlyn-cli against its
// pseudo-terminal: how the companion's end-to-end tests see what a command
// sent to the chip and what came back. For
// targets that link the simulator and define TORQLYN_CLI_PATH.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sim/Simulator.h"
#include "support/ProgramRun.h"

#ifndef TORQLYN_CLI_PATH
#error "support/TracedSimulator.h runs torqlyn-cli: the target defines TORQLYN_CLI_PATH"
#endif

struct TTracedSim {
    // Takes options.trace for itself and sets options.fast. A drive cycle the
    // options leave to the scenario is held at 200 s: a warm engine whose
    // values are the same on every run.
    explicit TTracedSim(elmsim::Options options) {
        options.fast = true;
        if (options.driveTime < 0)
            options.driveTime = 200.0;
        options.trace = [this](std::string_view line) {
            const bool request = line.substr(0, 2) == "> ";
            if (!request && line.substr(0, 2) != "< ")
                return;
            const QString text =
                QString::fromLatin1(line.substr(2).data(), static_cast<qsizetype>(line.size() - 2));
            std::lock_guard guard(lock);
            if (request)
                // The command alone, without a note of the fault it met.
                requests << text.section(QLatin1Char(' '), 0, 0);
            else
                replies << text;
        };
        sim = std::make_unique<elmsim::Simulator>(options);
    }

    // Starts the simulator; error says why it did not start.
    bool Start() { return sim->start(&error); }

    // Every command the chip heard, AT commands included, in order.
    QStringList Requests() {
        std::lock_guard guard(lock);
        return requests;
    }
    // The OBD requests alone, in capitals.
    QStringList ObdRequests() {
        QStringList obd;
        for (const QString& request : Requests())
            if (!request.startsWith(QLatin1String("AT"), Qt::CaseInsensitive))
                obd << request.toUpper();
        return obd;
    }
    // What the chip sent back to each command, each reply as one printable text.
    QStringList Replies() {
        std::lock_guard guard(lock);
        return replies;
    }
    // Forgets the commands heard so far.
    void Forget() {
        std::lock_guard guard(lock);
        requests.clear();
    }

    // A run of the program (torqlyn-cli unless another is named) on the
    // simulator's port, with a two-second wait for each answer.
    TRun Run(const QStringList& args, const QString& program = QStringLiteral(TORQLYN_CLI_PATH)) {
        return RunProgram(
            program,
            QStringList{"--port", QString::fromStdString(sim->slavePath()), "--timeout", "2000"} + args);
    }

    std::mutex lock;
    QStringList requests;
    QStringList replies;
    std::unique_ptr<elmsim::Simulator> sim;
    std::string error;
};
