// Live polling (ReadLiveValues) against a chip that answers each command with
// what the input says, through the real exchange in the port's own time: the
// chip's set-up for polling (ATAT1 and ATS0 on an ELM327, ST on an ELM323),
// the plain requests that learn which ECUs answer, the grouped requests with
// the count digit on CAN and the reading of their answers, with or without
// headers and blanks, cut apart by each PID's length; what polling does after
// a reset of the chip, a refused count digit or a multi-PID answer gone
// wrong. A crash, an exception other than a port error or the conversion
// error, a value stored twice or not at all in a cycle that ended, a value
// text holding a line end, a grouped request off CAN or of more than six
// PIDs, or a count digit or ATS0 sent to an ELM323 is a finding.
//
// Input: one byte for the chip, the bus and the polling's options (below),
// then the segments of FuzzScript.h, one for each command sent.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzScript.h"
#include "j1979/ChipFamily.h"
#include "j1979/Helpers.h"
#include "j1979/LivePolling.h"
#include "link/LinkState.h"
#include "link/OBD_ComPort.h"
#include "link/PortErrors.h"

namespace {

TFuzzLink& Rig() {
    static TFuzzLink rig;
    return rig;
}

const QStringList kPids = {"0C", "0D", "05", "04", "11", "0F"};

// The requests written, one a line, as the chip got them.
QStringList Requests(const QByteArray& written) {
    QStringList requests;
    for (const QByteArray& line : written.split('\r'))
        if (!line.isEmpty())
            requests << QString::fromLatin1(line);
    return requests;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    TFuzzLink& rig = Rig();
    // Bits 0-1: an ELM327 on CAN 11-bit (6), CAN 29-bit (7), ISO 9141-2 (3),
    // or an ELM323; bit 2: headers on; bit 3: plain polling; bit 4: fast
    // polling; bits 5-6: 2 to 5 cycles.
    const std::uint8_t options = data[0];
    constexpr int kProtocols[] = {6, 7, 3, 0};
    const int protocol = kProtocols[options & 3];
    const bool elm327 = protocol != 0;
    ChipFamily = elm327 ? TChipFamily::Elm327 : TChipFamily::Elm323;
    ObdProtocol = protocol;
    HeadersOn = elm327 && (options & 4) != 0;
    EngineAlone = TEngineAlone::NotNeeded;
    ChipStateUnknown = false;
    PollingSettings = {};
    PollingSettings.PlainPoll = (options & 8) != 0;
    PollingSettings.FastPoll = (options & 16) != 0;
    const int cycles = 2 + ((options >> 5) & 3);
    PollingClock = {[record = rig.record] { return record->clockMs; },
                    [record = rig.record](qint64 ms) { record->clockMs += ms; }};

    rig.record->written.clear();
    rig.record->clockMs = 0;
    CreateComPort(std::make_unique<TFuzzedChip>(rig.record, data + 1, size - 1));
    ComPort->RunBaudRate = 9600;
    ComPort->Open();
    BeginLivePolling();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::vector<int> stored(static_cast<std::size_t>(kPids.size()), 0);
        bool ended = true;
        try {
            ReadLiveValues(
                kPids,
                [&](qsizetype i, const QString& value) {
                    Check(i >= 0 && i < kPids.size(), "a value of a PID asked");
                    ++stored[static_cast<std::size_t>(i)];
                    Check(!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')),
                          "a value is one line");
                },
                // Every value the cycle does not read is "Error" with its reason.
                [](qsizetype, const QString&) {});
        } catch (const EComPortError&) {
            ended = false;
        } catch (const EConvertError&) {
            ended = false;
        }
        for (const int n : stored) Check(n <= 1, "a value stored once a cycle");
        if (ended)
            for (const int n : stored) Check(n == 1, "every value of a cycle that ended stored");
        if (!ended)
            break;
    }
    try {
        EndLivePolling();
    } catch (const EComPortError&) {
    }
    for (const QString& request : Requests(rig.record->written)) {
        if (!request.startsWith(QLatin1String("01")))
            continue;
        // "01", up to six PIDs, the count digit.
        Check(request.size() <= 2 + 2 * 6 + 1, "six PIDs at most a request");
        const bool can = IsCanProtocol(protocol);
        Check(can || request.size() <= 5, "several PIDs only on CAN");
        Check(elm327 || request.size() == 4, "no count digit to an ELM323");
    }
    Check(elm327 || !rig.record->written.contains("ATS0"), "no ATS0 to an ELM323");
    CloseComPort();
    PollingClock = {};
    PollingSettings = {};
    return 0;
}
