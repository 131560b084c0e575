// Integrity of the delivered trouble code descriptions (dtc-gb.dat): the file
// must load, line by line, into exactly the codes and texts of our list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<std::string, std::string>;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A code the program can make from two reply bytes.
bool isDtcText(const std::string& code) {
    static const std::regex pattern("[PCBU][0-3][0-9A-F]{3}");
    return std::regex_match(code, pattern);
}

bool isControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isControlOrBlank(s[b])) ++b;
    while (e > b && isControlOrBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The lines as the program's text reader sees them: split at CR LF.
std::vector<std::string> fileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// What the program keeps of a line: the first five characters as the code,
// the trimmed rest as the description.
Entry loadLine(const std::string& line) {
    if (line.size() <= 5)
        return {line, {}};
    return {line.substr(0, 5), trimmed(line.substr(5))};
}

std::vector<Entry> sourceEntries() {
    std::ifstream in(TORQLYN_DTC_SOURCE, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << TORQLYN_DTC_SOURCE;
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        entries.emplace_back(line.substr(0, tab),
                             tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return entries;
}

class DeliveredFile : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = readBytes(TORQLYN_DTC_FILE);
        ASSERT_FALSE(bytes.empty());
        lines = fileLines(bytes);
        for (const auto& line : lines) loaded.push_back(loadLine(line));
    }
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<Entry> loaded;
};

TEST_F(DeliveredFile, IsPrintableAsciiWithCrLfLineEnds) {
    // Plain ASCII is the same text in Windows-1252; a BOM would become part
    // of the first code.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
        } else if (u == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        } else {
            ASSERT_TRUE(u >= 0x20 && u <= 0x7E) << "byte " << int(u) << " at " << i;
        }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "last line must be ended";
}

TEST_F(DeliveredFile, EveryLineIsCodeBlankDescription) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
        // An empty or short line would load as an entry that matches no code.
        ASSERT_GE(line.size(), 7u);
        EXPECT_TRUE(isDtcText(line.substr(0, 5)));
        EXPECT_EQ(line[5], ' ');
        // The description loads exactly as written: nothing for the reader to
        // trim away, nothing beyond what it keeps.
        EXPECT_EQ(loaded[i].second, line.substr(6));
        EXPECT_LE(loaded[i].second.size(), 100u);
    }
}

TEST_F(DeliveredFile, LoadsExactlyTheSourceList) {
    EXPECT_EQ(loaded, sourceEntries());
}

TEST_F(DeliveredFile, HasNoEntryForTheEmptySlotCode) {
    for (const auto& [code, text] : loaded)
        EXPECT_NE(code, "P0000") << "P0000 marks an empty slot and never reaches a lookup";
}

// Codes the demo responder reports and the everyday ones a user meets first.
TEST_F(DeliveredFile, DescribesWellKnownCodesOnce) {
    std::vector<std::string> wanted = {"P0125", "P0736", "P0455", "P0133", "P0420",
                                       "P0171", "P0172", "P0174", "P0175"};
    for (int n = 300; n <= 312; ++n) wanted.push_back("P0" + std::to_string(n));
    for (int n = 440; n <= 457; ++n) wanted.push_back("P0" + std::to_string(n));

    std::map<std::string, int> count;
    for (const auto& [code, text] : loaded) ++count[code];
    for (const auto& code : wanted) EXPECT_EQ(count[code], 1) << code;
}

TEST(DtcSource, CodesAreValidAndListedOnce) {
    std::set<std::string> seen;
    const auto entries = sourceEntries();
    ASSERT_FALSE(entries.empty());
    for (const auto& [code, text] : entries) {
        EXPECT_TRUE(isDtcText(code)) << '"' << code << '"';
        EXPECT_TRUE(seen.insert(code).second) << code << " listed twice";
        EXPECT_FALSE(text.empty()) << code;
    }
}

// A broken list must stop the build; shipping it would lose or garble texts.
struct BadSource {
    const char* name;
    const char* content;
};

void PrintTo(const BadSource& bad, std::ostream* os) {
    *os << bad.name;
}

class GeneratorRefuses : public ::testing::TestWithParam<BadSource> {};

TEST_P(GeneratorRefuses, BrokenSource) {
    const std::string dir = TORQLYN_TEST_TMP;
    const std::string source = dir + "/bad-" + GetParam().name + ".tsv";
    const std::string target = dir + "/bad-" + GetParam().name + ".dat";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << GetParam().content;
    }
    std::remove(target.c_str());
    const std::string command =
        std::string("\"") + TORQLYN_DTCGEN + "\" \"" + source + "\" \"" + target + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::ifstream(target).good()) << "no file may be left behind";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorRefuses,
    ::testing::Values(
        BadSource{"duplicate", "P0100\tOne\nP0100\tTwo\n"},
        BadSource{"lowercase", "p0100\tMass Air Flow\n"},
        BadSource{"digit4", "P4100\tNo such group\n"},
        BadSource{"lowerhex", "P0a00\tHybrid\n"},
        BadSource{"short", "P010\tToo short\n"},
        BadSource{"nontab", "P0100 Blank instead of TAB\n"},
        BadSource{"empty", "P0100\t\n"},
        BadSource{"trailing", "P0100\tTrailing blank \n"},
        BadSource{"leading", "P0100\t Leading blank\n"},
        BadSource{"latin1", "P0100\tTemperatur \xb0" "C\n"},
        BadSource{"innertab", "P0100\tA\tB\n"},
        BadSource{"toolong", "P0100\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"},
        BadSource{"nocodes", "# only a comment\n"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.name); });
// clang-format on

// The other half of the refusals above: a good list written with CR LF ends,
// comments and blank lines must go through, so the refusals are not just a
// generator that never runs.
TEST(Generator, AcceptsAWellFormedList) {
    const std::string dir = TORQLYN_TEST_TMP;
    const std::string source = dir + "/good.tsv";
    const std::string target = dir + "/good.dat";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << "# comment\r\n\r\nP0100\tMass or Volume Air Flow Circuit\r\nU0100\tLost Communication\n";
    }
    const std::string command =
        std::string("\"") + TORQLYN_DTCGEN + "\" \"" + source + "\" \"" + target + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto lines = fileLines(readBytes(target));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(loadLine(lines[0]), (Entry{"P0100", "Mass or Volume Air Flow Circuit"}));
    EXPECT_EQ(loadLine(lines[1]), (Entry{"U0100", "Lost Communication"}));
}

}  // namespace
