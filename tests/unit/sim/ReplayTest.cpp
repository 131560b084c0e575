// --replay's reading of captures and activity logs, and the chip it makes of
// them: the documented format read as written, mistakes named with their line,
// a file cut off by a kill, and the answers to requests in and not in the file;
// files that are no capture to read (huge, endless, a FIFO, a directory,
// binary) refused before they are read, for --scenario as for --replay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "sim/Recording.h"
#include "sim/Replay.h"
#include "sim/Scenario.h"

extern char** environ;

namespace {

// Joins the bytes of the segments and drops their delays, so a check through Flat compares text
// only; the checks on timing compare the Output itself.
std::string Flat(const elmsim::Output& out) {
    std::string s;
    for (const elmsim::Segment& seg : out) s += seg.bytes;
    return s;
}

// The destructor removes the files because a failed ASSERT returns from the test body early, and
// the clean-up has to happen then too.
class ReplayFile : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so count_ restarts at 0 every time. The
    // process id keeps test processes that run side by side from writing to the same file.
    std::string write(const std::string& content) {
        const auto path =
            std::filesystem::temp_directory_path() /
            ("replay-test-" + std::to_string(::getpid()) + "-" + std::to_string(count_++) + ".txt");
        // Binary mode keeps the line ends exactly as the test wrote them. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before the path
        // reaches the loader.
        std::ofstream(path, std::ios::binary) << content;
        paths_.push_back(path);
        return path.string();
    }
    ~ReplayFile() override {
        for (const auto& p : paths_) std::filesystem::remove(p);
    }

  private:
    int count_ = 0;
    std::vector<std::filesystem::path> paths_;
};

// Two ECUs, a reply in two chunks, and a reply that came after the program had
// given up on it (after the end line, before the next request).
const std::string kHandWritten =
    "# torqlyn capture 1\n"
    "# chip: ELM323 v1.1\n"
    "\n"
    "0 > 30 31 30 30 0D        |0100.|\n"
    "40 < 34 31 20 30 30 20    |41 00 |\n"
    "55 < 42 45 0D 34 31 20 30 30 20 38 30 0D 0D 3E |BE.41 00 80..>|\n"
    "60 end\n"
    "100 > 30 31 30 35 0D\n"
    "5100 end\n"
    "6300 < 34 31 20 30 35 20 35 30 0D 0D 3E\n"
    "6400 > 30 31 30 35 0D\n"
    "6430 < 34 31 20 30 35 20 35 31 0D 0D 3E\n"
    "6431 end\n";

TEST_F(ReplayFile, AHandWrittenCaptureIsReadAsWritten) {
    elmsim::Recording r;
    std::string error;
    ASSERT_TRUE(elmsim::loadRecording(write(kHandWritten), r, &error)) << error;
    EXPECT_EQ(r.chip, "ELM323 v1.1");
    EXPECT_EQ(r.exchanges, 3u);
    ASSERT_EQ(r.replies["0100"].size(), 1u);
    EXPECT_EQ(r.replies["0100"][0].output, (elmsim::Output{{40, "41 00 "}, {15, "BE\r41 00 80\r\r>"}}));
    ASSERT_EQ(r.replies["0105"].size(), 2u);
    EXPECT_EQ(r.replies["0105"][0].output, (elmsim::Output{{6200, "41 05 50\r\r>"}})) << "the late reply";
    EXPECT_EQ(r.cutAtLine, 0);

    elmsim::Replayer chip(std::make_shared<elmsim::Recording>(r), false);
    std::string command;
    for (char c : std::string("01 00")) EXPECT_FALSE(chip.receive(c, command));
    ASSERT_TRUE(chip.receive('\r', command));
    EXPECT_EQ(command, "0100");
    EXPECT_EQ(chip.answer("0100"), r.replies["0100"][0].output);
    EXPECT_EQ(Flat(chip.answer("0105")), "41 05 50\r\r>");
    EXPECT_EQ(Flat(chip.answer("0105")), "41 05 51\r\r>");
    EXPECT_EQ(Flat(chip.answer("0105")), "41 05 51\r\r>") << "the last one again";
    EXPECT_EQ(Flat(chip.answer("010C")), "NOT RECORDED\r\r>");
    EXPECT_EQ(Flat(chip.answer("ATH1")), "?\r\r>");
    EXPECT_EQ(Flat(chip.answer("010C")), "NOT RECORDED\r\r>");
    EXPECT_EQ(chip.summary(), "requests not in " + r.file + ": 010C (x2) ATH1");

    elmsim::Replayer fast(std::make_shared<elmsim::Recording>(r), true);
    EXPECT_EQ(fast.answer("0100"), (elmsim::Output{{0, "41 00 BE\r41 00 80\r\r>"}}));
}

// An AT command the file does not hold gets the recorded chip's "?"; an OBD
// request gets the replay's own word, never the recorded "NO DATA", which
// would say the car has no answer where only the file has none.
TEST_F(ReplayFile, UnknownRequestsGetWhatTheRecordedChipSaidToThem) {
    elmsim::Recording r;
    std::string error;
    ASSERT_TRUE(elmsim::loadRecording(write("# torqlyn capture 1\n"
                                            "0 > 41 54 58 0D\n"
                                            "5 < 41 54 58 0D 0A 3F 0D 0A 0D 0A 3E |ATX..?....>|\n"
                                            "9 > 30 31 30 43 0D\n"
                                            "90 < 30 31 30 43 0D 0A 4E 4F 20 44 41 54 41 0D 0A 0D 0A 3E\n"),
                                      r, &error))
        << error;
    elmsim::Replayer chip(std::make_shared<elmsim::Recording>(r), false);
    EXPECT_EQ(Flat(chip.answer("ATX")), "ATX\r\n?\r\n\r\n>");
    EXPECT_EQ(Flat(chip.answer("ATH1")), "ATH1\r\n?\r\n\r\n>") << "echoed, as the chip last did";
    EXPECT_EQ(Flat(chip.answer("0105")), "0105\r\nNOT RECORDED\r\n\r\n>")
        << "echoed and with line feeds, as the chip last did";
}

TEST_F(ReplayFile, MistakesAreNamedWithTheirLine) {
    struct Case {
        std::string content;
        std::string error;  // after the file name
    };
    const Case cases[] = {
        {"ATZ\r\nELM323\r\n", ":1: neither a capture"},
        {"# torqlyn capture 2\n", ":1: capture format 2 is not known"},
        {"# torqlyn capture 1\n0 > 41 54\n12 x 41\n", ":3: unknown direction \"x\""},
        {"# torqlyn capture 1\n0 > 41 54\n12 < 4G\n", ":3: \"4G\" is not a byte in hex"},
        {"# torqlyn capture 1\n0 > 41 54\n12 < 414\n", ":3: \"414\" is not a byte in hex"},
        {"# torqlyn capture 1\nsoon > 41 54\n", ":2: \"soon\" is not a time in milliseconds"},
        {"# torqlyn capture 1\n0 >\n", ":2: a chunk without bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = write(c.content);
        elmsim::Recording r;
        std::string error;
        EXPECT_FALSE(elmsim::loadRecording(path, r, &error));
        EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
    }
    std::string error;
    elmsim::Recording r;
    EXPECT_FALSE(elmsim::loadRecording("/no/such/capture.txt", r, &error));
    EXPECT_EQ(error, "/no/such/capture.txt: cannot be read (No such file or directory)");
}

// The simulator run as a program: its exit status, what it said on standard
// error, and the most memory it held.
struct SimRun {
    int status = -1;
    std::string err;
    long maxRssKb = 0;
};

SimRun RunSimulator(const std::vector<std::string>& args) {
    std::vector<std::string> words{ELM323_SIM_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    SimRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

// Files that are no capture to read are refused before a byte of them is read
// (a FIFO without a writer or /dev/zero would never end, a 200 MB file would
// be 200 MB in memory): named with what they are, status 2, nothing started.
// The same for a scenario.
TEST_F(ReplayFile, WhatIsNoFileOrTooLargeIsRefusedBeforeItIsRead) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("replay-bounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string huge = (dir / "huge.txt").string();
    // Sparse: 200 MB that take no room on the disk.
    { std::ofstream(huge) << "# torqlyn capture 1\n"; }
    std::filesystem::resize_file(huge, 200ull << 20);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir / "folder").string();
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {huge, ": is 200 MB, larger than a capture or log may be (64 MB)"},
        {"/dev/zero", ": is a character device, not a file"},
        {fifo, ": is a FIFO (a named pipe), not a file"},
        {folder, ": is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        elmsim::Recording r;
        std::string error;
        EXPECT_FALSE(elmsim::loadRecording(c.path, r, &error));
        EXPECT_EQ(error.rfind(c.path + c.says, 0), 0u) << error;
        elmsim::Scenario sc = elmsim::defaultScenario();
        EXPECT_FALSE(elmsim::applyScenarioFile(c.path, sc, &error));
        EXPECT_NE(error.find(c.path + ": is "), std::string::npos) << error;

        for (const char* option : {"--replay", "--scenario"}) {
            SCOPED_TRACE(option);
            const SimRun run = RunSimulator({option, c.path});
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(c.path + ": is "), std::string::npos) << run.err;
            // Nothing was read whole: the simulator stayed far below the file's size.
            EXPECT_LT(run.maxRssKb, 64 * 1024) << "KB";
        }
    }
    std::filesystem::remove_all(dir);
}

// A file that is there but holds nothing to replay, or lines no capture has:
// a clear error with the line, the rest of the file not read.
TEST_F(ReplayFile, ACaptureWithoutExchangesOrWithoutTextSaysSo) {
    using namespace std::string_literals;
    elmsim::FileLimits small;
    small.maxLineBytes = 1000;
    struct Case {
        std::string content;
        std::string error;  // after the file name
    };
    const Case cases[] = {
        {"# torqlyn capture 1\n# program: torqlyn 0.1.0\n# port: /dev/ttyUSB0\n",
         ": a capture without exchanges (its header only): nothing to replay"},
        {"# torqlyn capture 1\n0 > 41 54 5A 0D\n9 < 3E\n9 end\n10 > 30 31 30 30 0D\n",
         ""},  // a whole exchange, the next one cut off: it replays
        {"# torqlyn capture 1\n0 > 41 54 5A 0D\n9 < 3E\n", ""},
        // Zeros to the end, as a power cut leaves blocks the disk never got: the file ends there.
        {"# torqlyn capture 1\n0 > 41 54 5A 0D\n9 < 3E\n9 end\n10 > 30 31 30" + std::string(70000, '\0'), ""},
        {"24.12.26 19:49:00 - S: ATZ\r\n24.12.26 19:49:01 - R: ELM323 v1.1\r\n" + std::string(100, '\0'), ""},
        {"", ": is empty: neither a capture"},
        {"# torqlyn capture 1\n0 > 41 54 5A 0D\n9 < " + std::string(2000, '4') + "\n",
         ":3: a line longer than 1000 bytes"},
        {"# torqlyn capture 1\n0 > 41 54 5A 0D\n" + std::string(5000, 'x'),
         ":3: a line longer than 1000 bytes"},
        {"# torqlyn capture 1\n0 > 41 54\0 5A 0D\n"s, ":2: binary data (the byte 0x00 at column 10)"},
        {std::string("\x7F"
                     "ELF\x02\x01\x01",
                     7),
         ":1: binary data (the byte 0x7F at column 1)"},
        {"24.12.26 19:49:00 - S: ATZ\r\n24.12.26 19:49:01 - R: ELM\x1B[2J\r\n",
         ":2: binary data (the byte 0x1B at column 27)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 80));
        const std::string path = write(c.content);
        elmsim::Recording r;
        std::string error;
        const bool loaded = elmsim::loadRecording(path, r, &error, small);
        EXPECT_EQ(loaded, c.error.empty()) << error;
        if (!c.error.empty()) {
            EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
        }
    }
    // A scenario's lines are held to the same bounds.
    elmsim::Scenario sc = elmsim::defaultScenario();
    std::string error;
    const std::string scenario = write("[chip]\nid = " + std::string(2000, 'E') + "\n");
    EXPECT_FALSE(elmsim::applyScenarioFile(scenario, sc, &error, small));
    EXPECT_EQ(error.rfind(scenario + ":2: a line longer than 1000 bytes", 0), 0u) << error;
    const std::string binary = write(std::string("[chip]\n\0\0\0\n", 11));
    EXPECT_FALSE(elmsim::applyScenarioFile(binary, sc, &error));
    EXPECT_EQ(error.rfind(binary + ":2: binary data", 0), 0u) << error;
    const SimRun run = RunSimulator({"--scenario", binary});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(binary + ":2: binary data"), std::string::npos) << run.err;
}

// A kill (or a crash of the machine) can leave the file's end anywhere: the
// exchanges before it replay, the one it cut is left out.
TEST_F(ReplayFile, ACaptureCutAnywhereKeepsItsWholeExchanges) {
    const std::string whole =
        "# torqlyn capture 1\n"
        "0 > 41 54 5A 0D\n"
        "20 < 45 4C 4D 33 32 33 0D 0D 3E\n"
        "20 end\n"
        "30 > 30 31 30 30 0D\n"
        "70 < 34 31 20 30 30 20 42 45 0D 0D 3E\n"
        "70 end\n";
    const std::size_t secondStarts = whole.find("30 >");
    // Starting at the second request leaves the first exchange whole in every round, so only the
    // fate of the second one varies with the cut.
    for (std::size_t cut = secondStarts; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        elmsim::Recording r;
        std::string error;
        ASSERT_TRUE(elmsim::loadRecording(write(whole.substr(0, cut)), r, &error)) << error;
        EXPECT_EQ(r.replies["ATZ"].size(), 1u);
        // At size - 1 the text ends in "70 end" without its line end, which still completes the
        // exchange. One byte less leaves "70 en", and the exchange is dropped although its prompt
        // had arrived.
        const bool secondWhole = cut >= whole.size() - 1;  // all but the last new line
        // count() is used because operator[] would create the very entry whose absence is being
        // checked.
        EXPECT_EQ(r.replies.count("0100"), secondWhole ? 1u : 0u);
        // 5 is the line of the second request, "30 > ...", not the line on which the text breaks
        // off.
        EXPECT_EQ(r.exchanges, secondWhole ? 2u : 1u);
        // Once the cut request line reads as one, the summary names where the cut was.
        EXPECT_TRUE(r.cutAtLine == 0 || (r.cutAtLine == 5 && !secondWhole)) << r.cutAtLine;
    }
}

TEST_F(ReplayFile, AnActivityLogReplaysItsCleanedRepliesLaidOutAgain) {
    const std::string log =
        " \r\n"
        "************************************************* \r\n"
        "24.12.26 19:48:59 - Programm start\r\n"
        "24.12.26 19:49:00 - S: ATZ\r\n"
        "24.12.26 19:49:01 - R: ELM323 v1.1\r\n"
        "24.12.26 19:49:01 - S: 0100\r\n"
        "24.12.26 19:49:01 - R: 4100BE1FE8114100800000 01\r\n"
        "24.12.26 19:49:02 - S: 0105\r\n"
        "24.12.26 19:49:07 - R: Error\r\n"
        "24.12.26 19:49:07 - Read DTC\r\n"
        "24.12.26 19:49:08 - S: 0101\r\n"
        "24.12.26 19:49:08 - R: UNABLE TO CONNECT (no ECU)\r\n";
    elmsim::Recording r;
    std::string error;
    ASSERT_TRUE(elmsim::loadRecording(write(log), r, &error)) << error;
    EXPECT_TRUE(r.fromLog);
    // The four S: lines make the exchanges; "Read DTC" and the start line are neither sent nor
    // received data and add none.
    EXPECT_EQ(r.exchanges, 4u);
    EXPECT_EQ(Flat(r.replies["ATZ"][0].output), "ELM323 v1.1\r\r>");
    EXPECT_TRUE(r.replies["0105"][0].output.empty()) << "no prompt came: the chip stays silent";
    // The bracketed remark in the log is dropped, and the line ends and prompt that the log lacks
    // are put back.
    EXPECT_EQ(Flat(r.replies["0101"][0].output), "UNABLE TO CONNECT\r\r>");
    EXPECT_NE(elmsim::describe(r, false).find("timing and chunking are not known"), std::string::npos);

    struct Case {
        std::string cleaned;
        std::string laidOut;
    };
    // Bytes without spaces are split by the length of a message. The first case has 12 bytes: 41
    // 00 with four data bytes makes 6, so two lines come out. Service 43 and 49 replies split
    // after 7 bytes, so their 14 also make two. Text that still has its spaces breaks before each
    // "0:" style index or each header such as 7E9.
    const Case cases[] = {
        {"4100BE1FE811410080000001", "41 00 BE 1F E8 11\r41 00 80 00 00 01\r\r>"},
        {"410C1AF8", "41 0C 1A F8\r\r>"},
        {"4301330304042043044200000000", "43 01 33 03 04 04 20\r43 04 42 00 00 00 00\r\r>"},
        {"49020100000057490202565A5A5A", "49 02 01 00 00 00 57\r49 02 02 56 5A 5A 5A\r\r>"},
        {"44", "44\r\r>"},
        {"7F 01 12", "7F 01 12\r\r>"},
        {"014 0: 49 02 01 57 56 57 1: 5A 5A 5A 31 4A 5A 33",
         "014\r0: 49 02 01 57 56 57\r1: 5A 5A 5A 31 4A 5A 33\r\r>"},
        {"7E8 06 41 00 BE 1F E8 11 7E9 06 41 00 80 00 00 01",
         "7E8 06 41 00 BE 1F E8 11\r7E9 06 41 00 80 00 00 01\r\r>"},
        {"SEARCHING... 41 00 BE 1F E8 11", "SEARCHING...\r41 00 BE 1F E8 11\r\r>"},
        // The echo and the identity of a reset: CR LF twice between them.
        {"ATZ    ELM327 v1.5", "ATZ\r\r\r\rELM327 v1.5\r\r>"},
        {"", "\r\r>"},
    };
    for (const Case& c : cases) EXPECT_EQ(elmsim::layOutLoggedReply(c.cleaned), c.laidOut) << c.cleaned;
}

}  // namespace
