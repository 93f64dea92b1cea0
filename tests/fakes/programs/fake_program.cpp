// Stands in for the desktop program in the tests of the program tests' own harness:
// `orvane-fake-program --at-quit ENDING` writes the lines a started program writes once its
// engine loop runs, then reads the test control channel as the program does (the FIFO that
// ORVANE_TEST_CONTROL names, one command a line, opened again when its last writer closes it).
// At `quit` it says on standard error how it ends, then ends as ENDING says:
//   clean     exits with status 0, as the program does
//   exit-23   exits with status 23
//   abort     raises SIGABRT
//   hang      never ends (until it is killed)
// Any other command answers "ORVANE_TEST error the stand-in knows only quit".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void say(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

[[noreturn]] void end_as(const std::string& ending) {
    say(STDERR_FILENO, "orvane-fake-program: quit read, ending: " + ending + "\n");
    if (ending == "clean") std::exit(0);
    if (ending == "exit-23") std::exit(23);
    if (ending == "abort") std::abort();
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--at-quit") != 0) {
        std::fprintf(stderr, "usage: orvane-fake-program --at-quit clean|exit-23|abort|hang\n");
        return 2;
    }
    const std::string ending = argv[2];
    if (ending != "clean" && ending != "exit-23" && ending != "abort" && ending != "hang") {
        std::fprintf(stderr, "orvane-fake-program: unknown ending %s\n", ending.c_str());
        return 2;
    }
    const char* fifo = std::getenv("ORVANE_TEST_CONTROL");
    if (fifo == nullptr || *fifo == '\0') {
        std::fprintf(stderr, "orvane-fake-program: ORVANE_TEST_CONTROL names no FIFO\n");
        return 2;
    }
    // The program writes its engine loop's running line twice: start-up, then the loop.
    say(STDOUT_FILENO, "ORVANE_WINDOW title=Orvane\nORVANE_ENGINE loop=running\nORVANE_ENGINE loop=running\n");
    std::string pending;
    for (;;) {
        const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "orvane-fake-program: cannot open %s: %s\n", fifo, std::strerror(errno));
            return 2;
        }
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "quit") {
                    ::close(fd);
                    end_as(ending);
                }
                say(STDOUT_FILENO, "ORVANE_TEST error the stand-in knows only quit\n");
            }
        }
        ::close(fd);
    }
}
