// --simulate and --fast of both programs: the simulator inside the program, on
// a pseudo-terminal whose path takes the place of the port. Builds without
// pseudo-terminals (Windows) have none.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <memory>
#include <optional>

#ifdef TORQLYN_HAVE_SIMULATOR
#include "sim/Simulator.h"
#endif

class TBuiltInSimulator {
  public:
    enum class TResult { NotAsked, Started, Failed, NotBuilt };

    const QCommandLineOption SimulateOption{
        QStringLiteral("simulate"),
        QStringLiteral("Start the ELM323 simulator in-process and use its port.")};
    const QCommandLineOption FastOption{
        QStringLiteral("fast"),
        QStringLiteral("With --simulate: the simulator answers without line pacing.")};

    // Starts the simulator when the command line asks for it and puts its
    // port into port; on Failed, error says why. The simulator runs until
    // this object goes, so declare it before the port is opened.
    TResult StartIfAsked(const QCommandLineParser& parser, QString& port, QString& error) {
        if (!parser.isSet(SimulateOption))
            return TResult::NotAsked;
#ifdef TORQLYN_HAVE_SIMULATOR
        elmsim::Options options;
        options.fast = parser.isSet(FastOption);
        simulator_ = std::make_unique<elmsim::Simulator>(options);
        std::string reason;
        if (!simulator_->start(&reason)) {
            error = QString::fromStdString(reason);
            return TResult::Failed;
        }
        port = QString::fromStdString(simulator_->slavePath());
        return TResult::Started;
#else
        (void)port;
        error = QStringLiteral("this build has no simulator");
        return TResult::NotBuilt;
#endif
    }

  private:
#ifdef TORQLYN_HAVE_SIMULATOR
    std::unique_ptr<elmsim::Simulator> simulator_;
#endif
};
