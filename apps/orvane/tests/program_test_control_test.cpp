// The program itself obeys ORVANE_TEST_CONTROL: commands from the FIFO reach the real window
// and quit ends the program normally.
#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/platform/child_process.hpp"
#include "settings_test_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(ProgramTestControl, SetPrintAndQuitThroughTheFifo) {
    test::TempDir folder;
    const std::string fifo = (folder.path() / "control").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ORVANE_TEST_CONTROL", fifo.c_str(), 1);
    ::setenv("APPDATA", folder.path().c_str(), 1);
    platform::ChildSpec spec;
    spec.program = ORVANE_PROGRAM_PATH;
    spec.stdout_stream = platform::ChildStdio::pipe();
    auto child = platform::spawn_child(spec);
    ::unsetenv("ORVANE_TEST_CONTROL");
    ASSERT_TRUE(child) << child.error().display();
    platform::UniqueFd out = (*child)->take_stdout();
    {
        // Opening for writing waits until the program's reader has the FIFO open.
        std::ofstream control(fifo);
        control << "set notice_text hello world\nprint notice_text\nwait notice_text nope 10\nquit\n";
    }
    const std::string output = read_all(out.get());
    const auto status = (*child)->wait_for(30s);
    ASSERT_TRUE(status && *status) << output;
    EXPECT_TRUE((*status)->success()) << (*status)->display();
    EXPECT_NE(output.find("ORVANE_TEST notice_text=hello world\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TEST timeout notice_text=hello world\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace orvane
