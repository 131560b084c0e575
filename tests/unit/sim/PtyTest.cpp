// The pseudo-terminal as a serial port: the link, clients that come and go, and the executable
// that prints its path and cleans up on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "PtyClient.h"

extern char** environ;

using simtest::PtyClient;
using simtest::Rig;

namespace {

std::string tempPath(const char* name) {
    return testing::TempDir() + name + std::to_string(::getpid());
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TEST(Pty, ResetWorksRightAfterStart) {
    elmsim::Simulator sim(elmsim::Options{});  // paced, as a user gets it
    ASSERT_TRUE(sim.start());
    PtyClient client(sim.slavePath());
    ASSERT_TRUE(client.isOpen());
    EXPECT_EQ(client.command("ATZ"), "ATZ\r\n\r\nELM323 v1.1\r\n\r\n>");
}

// A PC's UART passes received bytes on a FIFO-full at a time; a client that reads whatever is
// waiting gets the longest reply in a handful of reads, as from a real port, not byte by byte.
TEST(Pty, PacedRepliesArriveInUartSizedChunks) {
    elmsim::Options o;
    o.driveTime = 100;
    elmsim::Simulator sim(o);
    ASSERT_TRUE(sim.start());
    PtyClient client(sim.slavePath());
    client.command("ATE0");
    const std::string reply = client.command("0904");
    ASSERT_EQ(simtest::replyLines(reply).size(), 8u);
    EXPECT_LE(client.reads().size(), 20u) << "reads of a " << reply.size() << "-byte reply";
    EXPECT_GE(client.reads().size(), 2u) << "the messages come one after the other, 30 ms apart";
}

TEST(Pty, LinkPointsAtThePtyAndGoesAwayOnStop) {
    elmsim::Options o = Rig::fastOptions();
    o.linkPath = tempPath("elm-link-");
    ::symlink("/nonexistent", o.linkPath.c_str());  // a link left behind by a run that was killed
    {
        elmsim::Simulator sim(o);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        EXPECT_EQ(linkTarget(o.linkPath), sim.slavePath());
        PtyClient client(o.linkPath);
        EXPECT_EQ(client.command("ATI"), "ATI\r\nELM323 v1.1\r\n\r\n>");
        sim.stop();
        EXPECT_FALSE(exists(o.linkPath));
        sim.stop();  // twice is harmless
    }
    // Something else at the path is not ours to replace.
    int fd = ::open(o.linkPath.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    elmsim::Simulator sim(o);
    std::string error;
    EXPECT_FALSE(sim.start(&error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
    ::unlink(o.linkPath.c_str());
}

TEST(Pty, ClientsComeAndGoAndSeeNothingOfTheLastOne) {
    elmsim::Options o;  // paced, so that a reply is still on its way when the first client leaves
    o.driveTime = 100;
    elmsim::Simulator sim(o);
    ASSERT_TRUE(sim.start());
    {
        PtyClient first(sim.slavePath());
        first.command("ATE0");
        first.send("0902\r");
        // Leave once the answer has begun, long before its 5 lines are through.
        first.readPrompt(0);
        std::string start;
        while (start.empty()) start = first.readPrompt(200);
    }
    PtyClient second(sim.slavePath());
    EXPECT_EQ(second.command("ATI"), "ELM323 v1.1\r\n\r\n>");
    second.close();
    PtyClient third(sim.slavePath());
    EXPECT_EQ(third.command("ATI"), "ELM323 v1.1\r\n\r\n>") << "the chip keeps its settings across opens";
}

TEST(Pty, RestartGivesAFreshChip) {
    Rig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    rig.ask("04");
    rig.sim.stop();
    EXPECT_FALSE(rig.sim.running());
    ASSERT_TRUE(rig.sim.start());
    PtyClient client(rig.sim.slavePath());
    EXPECT_EQ(client.command("03"), "03\r\n43 01 33 03 00 04 20\r\n43 04 42 00 00 00 00\r\n\r\n>");
}

TEST(Pty, ExecutablePrintsThePathAndCleansUpOnSigterm) {
    const std::string link = tempPath("elm-exe-");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = ELM323_SIM_EXE;
    std::vector<std::string> args = {exe,  "--fast",     "--link",
                                     link, "--scenario", SIM_SCENARIO_DIR "/two-ecus.ini"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    EXPECT_EQ(line.rfind("/dev/pts/", 0), 0u) << line;
    EXPECT_EQ(linkTarget(link), line);
    {
        PtyClient client(link);
        client.command("ATE0");
        EXPECT_EQ(client.command("0100"), "41 00 BF FF F9 90\r\n41 00 80 00 00 00\r\n\r\n>");
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(exists(link));
}

}  // namespace
