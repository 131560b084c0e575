// Writes the trouble code description file "dtc-gb.dat" from our code list.
// Usage: torqlyn_dtcgen <dtc-codes.tsv> <dtc-gb.dat>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The program keeps at most 127 characters of a description; the trouble
// code table's text field is narrower, and both are filled from this list.
constexpr std::size_t kMaxDescription = 100;

struct Entry {
    std::string code;
    std::string description;
};

bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Only codes the program can decode from two bytes are worth describing.
bool isValidCode(const std::string& code) {
    if (code.size() != 5)
        return false;
    const std::string letters = "PCBU";
    if (letters.find(code[0]) == std::string::npos)
        return false;
    if (code[1] < '0' || code[1] > '3')
        return false;
    return isUpperHex(code[2]) && isUpperHex(code[3]) && isUpperHex(code[4]);
}

// The file is Windows-1252; staying within printable ASCII means the same
// bytes read right in every code page the data may pass through.
bool isPrintableAscii(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
    }
    return true;
}

bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << '\n';
    return false;
}

bool readSource(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(path, "cannot open");
    std::set<std::string> seen;
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            ok = fail(where, "no TAB between code and description");
            continue;
        }
        Entry e{line.substr(0, tab), line.substr(tab + 1)};
        if (!isValidCode(e.code))
            ok = fail(where, "not a trouble code: \"" + e.code + "\"");
        if (!seen.insert(e.code).second)
            ok = fail(where, "code listed twice: " + e.code);
        if (e.description.empty())
            ok = fail(where, "empty description");
        else if (!isPrintableAscii(e.description))
            ok = fail(where, "description must be printable ASCII (no TAB either)");
        else if (e.description.front() == ' ' || e.description.back() == ' ')
            // The program trims these away, the table would keep them.
            ok = fail(where, "blank at an end of the description");
        if (e.description.size() > kMaxDescription)
            ok = fail(where, "description longer than " + std::to_string(kMaxDescription));
        entries.push_back(std::move(e));
    }
    if (in.bad())
        return fail(path, "read error");
    if (entries.empty())
        return fail(path, "no codes");
    return ok;
}

// One entry a line: the five-character code, one blank, the description,
// ended by CR LF as any Windows text file. No header, no trailing empty line
// (an empty line would load as an entry with an empty code).
std::string render(const std::vector<Entry>& entries) {
    std::string out;
    for (const auto& e : entries) out += e.code + ' ' + e.description + "\r\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: torqlyn_dtcgen <dtc-codes.tsv> <dtc-gb.dat>\n";
        return 2;
    }
    std::vector<Entry> entries;
    if (!readSource(argv[1], entries))
        return 1;
    const std::string content = render(entries);

    // Write beside the target and rename, so a failed run never leaves a
    // half-written file that looks up to date.
    const std::string target = argv[2];
    const std::string temp = target + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            fail(temp, "cannot write");
            return 1;
        }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        fail(target, "cannot replace");
        return 1;
    }
    return 0;
}
