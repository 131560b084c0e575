// --capture FILE and --mask-vin of both programs: every byte to and from the
// port on record, with its time (docs/capture.md).
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <memory>

#include "j1979/VehicleInfo.h"
#include "link/ActivityLog.h"
#include "link/Capture.h"
#include "link/OBD_ComPort.h"

inline QCommandLineOption CaptureFileOption() {
    return {QStringLiteral("capture"),
            QStringLiteral("Write every byte sent to and received from the port into FILE, with its time (a "
                           "plain text file, docs/capture.md)."),
            QStringLiteral("FILE")};
}

inline QCommandLineOption MaskVinOption() {
    return {QStringLiteral("mask-vin"),
            QStringLiteral("With --capture: write the VIN's last six characters as zeros, in the capture "
                           "and in the activity log of the run.")};
}

inline const char* const kMaskVinWithoutCapture = "--mask-vin goes with --capture FILE";

class TCaptureSetup {
  public:
    // Starts the capture into file (none when it is empty). A file that cannot
    // be created is told through notifier, once, and the run goes on without.
    void Start(const QString& file, bool maskVin, TCaptureWriter::TNotifier notifier) {
        if (file.isEmpty())
            return;
        capture_ = std::make_shared<TCaptureWriter>(file, maskVin, std::move(notifier));
        capture_->SetVinFinder(&VinOfRawReply);
        // The log of the run is sent with the capture: it hides the VIN as the capture does.
        if (maskVin)
            SetLogLineFilter(
                [masker = capture_->VinMasker()](const QString& line) { return masker->MaskLogLine(line); });
    }

    // The two options as parser read them; false (nothing started) for
    // --mask-vin without --capture.
    bool StartIfAsked(const QCommandLineParser& parser, TCaptureWriter::TNotifier notifier) {
        const bool maskVin = parser.isSet(MaskVinOption().names().first());
        const QString file = parser.value(CaptureFileOption().names().first());
        if (maskVin && file.isEmpty())
            return false;
        Start(file, maskVin, std::move(notifier));
        return true;
    }

    // Puts the capture under ComPort, once that exists.
    void Attach() const {
        if (capture_ && ComPort)
            ComPort->SetCapture(capture_);
    }

  private:
    std::shared_ptr<TCaptureWriter> capture_;
};
