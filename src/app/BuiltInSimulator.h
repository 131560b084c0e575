// --simulate, --replay and --fast of both programs: the simulator inside the
// program, on a pseudo-terminal whose path takes the place of the port; with
// --replay it answers from a capture or an activity log (docs/capture.md).
// Builds without pseudo-terminals (Windows) have none.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QTextStream>
#include <memory>
#include <optional>

#ifdef TORQLYN_HAVE_SIMULATOR
#include "sim/Recording.h"
#include "sim/Simulator.h"
#endif

class TBuiltInSimulator {
  public:
    // BadFile: a replay file that cannot be read or is no capture; error
    // names the file and the line.
    enum class TResult { NotAsked, Started, Failed, NotBuilt, BadFile };

    const QCommandLineOption SimulateOption{
        QStringLiteral("simulate"),
        QStringLiteral("Start the ELM323 simulator in-process and use its port.")};
    const QCommandLineOption ReplayOption{
        QStringLiteral("replay"),
        QStringLiteral("Start the simulator in-process answering from FILE, a capture (--capture) or an "
                       "activity log, and use its port."),
        QStringLiteral("FILE")};
    const QCommandLineOption FastOption{
        QStringLiteral("fast"),
        QStringLiteral("With --simulate: the simulator answers without line pacing; with --replay: "
                       "without the recorded pauses.")};

    bool Asked(const QCommandLineParser& parser) const {
        return parser.isSet(SimulateOption) || parser.isSet(ReplayOption);
    }

    // Starts the simulator when the command line asks for it and puts its
    // port into port; otherwise error says why. The simulator runs until
    // this object goes, so declare it before the port is opened.
    TResult StartIfAsked(const QCommandLineParser& parser, QString& port, QString& error) {
        if (!Asked(parser))
            return TResult::NotAsked;
        if (parser.isSet(SimulateOption) && parser.isSet(ReplayOption)) {
            error = QStringLiteral("give --simulate or --replay, not both");
            return TResult::BadFile;
        }
#ifdef TORQLYN_HAVE_SIMULATOR
        elmsim::Options options;
        options.fast = parser.isSet(FastOption);
        std::string reason;
        if (parser.isSet(ReplayOption)) {
            auto recording = std::make_shared<elmsim::Recording>();
            if (!elmsim::loadRecording(parser.value(ReplayOption).toStdString(), *recording, &reason)) {
                error = QString::fromStdString(reason);
                return TResult::BadFile;
            }
            QTextStream(stderr) << QCoreApplication::applicationName() << ": "
                                << QString::fromStdString(elmsim::describe(*recording, options.fast)) << '\n';
            options.replay = std::move(recording);
        }
        simulator_ = std::make_unique<elmsim::Simulator>(options);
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

#ifdef TORQLYN_HAVE_SIMULATOR
    // A replay names at its end the requests its file did not hold.
    ~TBuiltInSimulator() {
        if (!simulator_)
            return;
        simulator_->stop();
        if (const std::string missing = simulator_->replaySummary(); !missing.empty())
            QTextStream(stderr) << QCoreApplication::applicationName() << ": "
                                << QString::fromStdString(missing) << '\n';
    }
#endif

  private:
#ifdef TORQLYN_HAVE_SIMULATOR
    std::unique_ptr<elmsim::Simulator> simulator_;
#endif
};
