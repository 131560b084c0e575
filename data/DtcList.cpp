#include "data/DtcList.h"

#include <fstream>
#include <set>

namespace DtcList {
namespace {

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Only codes the program can decode from two bytes are worth describing.
bool isValidCode(const std::string& code) {
    return code.size() == 5 && std::string("PCBU").find(code[0]) != std::string::npos && code[1] >= '0' &&
           code[1] <= '3' && isUpperHex(code[2]) && isUpperHex(code[3]) && isUpperHex(code[4]);
}

// The files are Windows-1252; staying within printable ASCII means the same
// bytes read right in every code page the data may pass through.
bool isPrintableAscii(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

// Empty when the description may be shipped, else why not.
std::string descriptionFault(const std::string& text) {
    if (text.empty())
        return "empty description";
    if (!isPrintableAscii(text))
        return "description must be printable ASCII (no TAB either)";
    // The program trims these away, the table would keep them.
    if (text.front() == ' ' || text.back() == ' ')
        return "blank at an end of the description";
    if (text.size() > kMaxDescription)
        return "description longer than " + std::to_string(kMaxDescription);
    return {};
}

}  // namespace

bool read(const std::string& path, std::vector<Entry>& entries, std::ostream& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors << path << ": cannot open\n";
        return false;
    }
    std::set<std::string> seen;
    std::string line;
    bool ok = true;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto fail = [&](const std::string& what) {
            errors << path << ':' << number << ": " << what << '\n';
            ok = false;
        };
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            fail("no TAB between code and description");
            continue;
        }
        Entry entry{line.substr(0, tab), line.substr(tab + 1)};
        if (!isValidCode(entry.code))
            fail("not a trouble code: \"" + entry.code + "\"");
        if (!seen.insert(entry.code).second)
            fail("code listed twice: " + entry.code);
        if (const std::string fault = descriptionFault(entry.description); !fault.empty())
            fail(fault);
        entries.push_back(std::move(entry));
    }
    if (in.bad()) {
        errors << path << ": read error\n";
        return false;
    }
    if (entries.empty()) {
        errors << path << ": no codes\n";
        return false;
    }
    return ok;
}

}  // namespace DtcList
