// The simulator's scenario files: any bytes as the text of a --scenario file,
// applied to the built-in car as a text and as a file read a line at a time,
// then made an ELM327 (--chip elm327). A refusal that names the source and the
// line is the answer to a bad file; a crash, a refusal without a text, or a
// file that is taken and gives another car than its text is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "sim/Scenario.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TFuzzScratch scratch;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Zero bytes to the end of a file are what a power cut leaves where the
    // disk never got the last blocks: the file reader ends the file where
    // they begin, so its text ends there too.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);

    elmsim::Scenario fromText = elmsim::defaultScenario();
    std::string textError;
    const bool textOk = elmsim::applyScenario(text, "fuzz.ini", fromText, &textError);
    Check(textOk || textError.rfind("fuzz.ini", 0) == 0, "a refused text names its source");

    const std::string path =
        scratch.write(QStringLiteral("fuzz.ini"), reinterpret_cast<const char*>(data), size).toStdString();
    elmsim::Scenario fromFile = elmsim::defaultScenario();
    std::string fileError;
    const bool fileOk = elmsim::applyScenarioFile(path, fromFile, &fileError);
    Check(fileOk || !fileError.empty(), "a refused file says why");
    // The file reader is the stricter of the two (binary data, long lines);
    // what it takes reads as its text does.
    if (fileOk)
        Check(textOk && fromFile == fromText, "a file reads as its text");

    if (textOk) {
        elmsim::useElm327(fromText);
        Check(fromText.chip.family == elmsim::ChipFamily::Elm327, "--chip elm327 makes an ELM327");
        for (const elmsim::EcuConfig& ecu : fromText.ecus) {
            for (const std::uint16_t code : ecu.storedCodes) {
                std::uint16_t back = 0;
                Check(elmsim::parseDtc(elmsim::dtcText(code), back) && back == code, "a code reads back");
            }
        }
    }
    return 0;
}
