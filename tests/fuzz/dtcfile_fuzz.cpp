// The description file loader: any bytes as "dtc-gb.dat", loaded into the
// table and looked up. A file that cannot be read is an EInOutError; every
// entry keeps within the sizes the file's records allow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzScratch.h"
#include "j1979/ServiceObjects.h"
#include "j1979/TroubleCodes.h"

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
    static const bool created = [] {
        CreateServiceObjects();
        return true;
    }();
    (void)created;
    const QString path = scratch.write(strDtcFileName, reinterpret_cast<const char*>(data), size);
    try {
        LoadTroubleCodeFile(path);
    } catch (const EInOutError&) {
    }
    Check(TroubleCodeTexts != nullptr, "the table exists");
    for (const TTroubleCodeEntry& entry : *TroubleCodeTexts) {
        Check(entry.Code.size() <= 5 && entry.Description.size() <= 127, "entry sizes");
        TroubleCodeDescriptions(entry.Code);
    }
    TroubleCodeDescriptions(QStringLiteral("P0133"));
    return 0;
}
