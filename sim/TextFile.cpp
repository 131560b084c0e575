#include "sim/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace elmsim {
namespace {

// What a file that is no regular file is, for the refusal.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO (a named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

// Text holds no control characters but tab and CR (LF ends the line); bytes from 0x80 on are
// the log's Windows-1252 letters.
bool isBinary(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F;
}

}  // namespace

std::string sizeText(std::uint64_t bytes) {
    if (bytes < (1u << 20))
        return std::to_string(bytes) + " bytes";
    char text[32];
    const double mb = static_cast<double>(bytes) / (1u << 20);
    if (bytes % (1u << 20) == 0)
        std::snprintf(text, sizeof text, "%.0f MB", mb);
    else
        std::snprintf(text, sizeof text, "%.1f MB", mb);
    return text;
}

TextFileReader::~TextFileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TextFileReader::open(const std::string& path, const FileLimits& limits, const std::string& what,
                          std::string* why) {
    limits_ = limits;
    what_ = what;
    auto fail = [&](const std::string& text) {
        if (why)
            *why = text;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    };
    // Without O_NONBLOCK opening a FIFO would wait for a writer; what the file is, is asked of
    // the opened file itself, so that it cannot change in between.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode))
        return fail(std::string("is ") + kindOf(st.st_mode) + ", not a file: " + what +
                    " is read from a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > limits.maxBytes)
        return fail("is " + sizeText(static_cast<std::uint64_t>(st.st_size)) + ", larger than " + what +
                    " may be (" + sizeText(limits.maxBytes) + ")");
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

bool TextFileReader::fill() {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = std::string("cannot be read (") + std::strerror(errno) + ")";
            return false;
        }
        at_ = 0;
        size_ = static_cast<std::size_t>(n);
        eof_ = n == 0;
        total_ += size_;
        // A file that grows while it is read is held to the same bound.
        if (total_ > limits_.maxBytes) {
            error_ = "has grown past the " + sizeText(limits_.maxBytes) + " " + what_ + " may be";
            return false;
        }
        return true;
    }
}

bool TextFileReader::onlyZerosFrom(std::size_t at) {
    for (;;) {
        for (; at < size_; ++at)
            if (buffer_[at] != '\0')
                return false;
        // What is read on is not kept: the rest is zeros or the file is not a text file.
        if (eof_ || !fill())
            return error_.empty();
        if (eof_)
            return true;
        at = 0;
    }
}

TextFileReader::Result TextFileReader::next(std::string& line, bool& terminated) {
    line.clear();
    terminated = false;
    if (fd_ < 0) {
        error_ = "is not open";
        return Result::Error;
    }
    ++line_;
    for (;;) {
        if (at_ == size_) {
            if (eof_ || !fill())
                break;
            if (eof_)
                break;
        }
        const char* from = buffer_ + at_;
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', size_ - at_));
        const std::size_t n = newline ? static_cast<std::size_t>(newline - from) : size_ - at_;
        for (std::size_t i = 0; i < n; ++i) {
            if (from[i] == '\0') {
                const std::size_t column = line.size() + i + 1;
                line.append(from, i);
                if (!onlyZerosFrom(at_ + i)) {
                    if (error_.empty())
                        error_ = "binary data (the byte 0x00 at column " + std::to_string(column) +
                                 "): " + what_ + " is a text file";
                    return Result::Error;
                }
                // Zeros to the end: blocks that a power cut left unwritten. The file ends where
                // they begin, as a file cut there would.
                eof_ = true;
                at_ = size_ = 0;
                if (line.size() > limits_.maxLineBytes)
                    break;
                if (line.empty()) {
                    --line_;
                    return Result::End;
                }
                if (line.back() == '\r')
                    line.pop_back();
                return Result::Line;
            }
            if (isBinary(static_cast<unsigned char>(from[i]))) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(from[i]));
                error_ = std::string("binary data (the byte ") + byte + " at column " +
                         std::to_string(line.size() + i + 1) + "): " + what_ + " is a text file";
                return Result::Error;
            }
        }
        if (line.size() + n > limits_.maxLineBytes) {
            error_ = "a line longer than " + sizeText(limits_.maxLineBytes) + ": no line of " + what_ +
                     " is that long";
            return Result::Error;
        }
        line.append(from, n);
        at_ += n;
        if (newline) {
            ++at_;
            terminated = true;
            break;
        }
    }
    if (error_.empty() && line.size() > limits_.maxLineBytes)
        error_ = "a line longer than " + sizeText(limits_.maxLineBytes) + ": no line of " + what_ +
                 " is that long";
    if (!error_.empty())
        return Result::Error;
    if (!terminated && line.empty()) {
        --line_;
        return Result::End;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Result::Line;
}

}  // namespace elmsim
