// Our trouble code list (dtc-codes.tsv) read and checked once, for both
// generators: the description file and the trouble code table are made from
// the same entries and refuse the same broken lists.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace DtcList {

// The program keeps at most 127 characters of a description; the trouble
// code table's text field is narrower, and both are filled from this list.
constexpr std::size_t kMaxDescription = 100;

struct Entry {
    std::string code;
    std::string description;
};

// Reads CODE<TAB>description lines ('#' lines and empty lines skipped, CR LF
// taken as LF). Every broken line is reported to `errors` as "path:line: what",
// so one run names them all. False when a line breaks a rule, the file cannot
// be read or it holds no code.
bool read(const std::string& path, std::vector<Entry>& entries, std::ostream& errors);

}  // namespace DtcList
