// The files the simulator reads, a capture or log for --replay and a scenario: a regular file
// under a size bound, read a line at a time, so that a FIFO, a device such as /dev/zero or a
// directory is refused before a byte is read, and neither a huge file nor one endless line is
// ever held in memory whole.
#pragma once

#include <cstdint>
#include <string>

namespace elmsim {

struct FileLimits {
    // A capture of a long session is a few megabytes; 64 MB is far beyond any real one.
    std::uint64_t maxBytes = 64ull << 20;
    // The program reads a reply of at most 1 MB, which a capture writes as 4 characters a byte:
    // a longer line comes from no real exchange.
    std::size_t maxLineBytes = 5u << 20;
};

class TextFileReader {
  public:
    TextFileReader() = default;
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens path for what (as "a recording", "a scenario" in the texts). False, and why says
    // what the file is ("is a directory, not a file"), when it is no regular file within
    // limits.maxBytes or cannot be opened.
    bool open(const std::string& path, const FileLimits& limits, const std::string& what, std::string* why);

    enum class Result { Line, End, Error };
    // The next line without its LF and a CR before it; terminated is false for a last line
    // without an LF. Error: error() says what, for line() ("line longer than ...", "binary
    // data ...", a read error).
    Result next(std::string& line, bool& terminated);
    int line() const { return line_; }
    const std::string& error() const { return error_; }

  private:
    bool fill();
    // Whether the buffer from at on and the rest of the file hold only zero bytes; reads on, and
    // leaves the buffer at the first other byte when there is one.
    bool onlyZerosFrom(std::size_t at);

    int fd_ = -1;
    FileLimits limits_;
    std::string what_;
    std::uint64_t total_ = 0;
    int line_ = 0;
    std::string error_;
    char buffer_[65536];
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    bool eof_ = false;
};

// "64 MB", "1.5 MB", "800 bytes": a size as the texts give it.
std::string sizeText(std::uint64_t bytes);

}  // namespace elmsim
