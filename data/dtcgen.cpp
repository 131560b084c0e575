// Writes the trouble code description file "dtc-gb.dat" from our code list.
// Usage: torqlyn_dtcgen <dtc-codes.tsv> <dtc-gb.dat>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "data/DtcList.h"

namespace {

// One entry a line: the five-character code, one blank, the description,
// ended by CR LF as any Windows text file. No header, no trailing empty line
// (an empty line would load as an entry with an empty code).
std::string render(const std::vector<DtcList::Entry>& entries) {
    std::string out;
    for (const auto& e : entries) out += e.code + ' ' + e.description + "\r\n";
    return out;
}

// Written beside the target and renamed, so a failed run never leaves a
// half-written file that looks up to date, nor a stray one beside it.
bool replaceFile(const std::string& target, const std::string& content) {
    const std::string temp = target + ".tmp";
    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        written = static_cast<bool>(out.flush());
    }
    if (!written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        std::cerr << target << ": cannot write\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: torqlyn_dtcgen <dtc-codes.tsv> <dtc-gb.dat>\n";
        return 2;
    }
    std::vector<DtcList::Entry> entries;
    if (!DtcList::read(argv[1], entries, std::cerr))
        return 1;
    return replaceFile(argv[2], render(entries)) ? 0 : 1;
}
