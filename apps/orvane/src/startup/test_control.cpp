#include "startup/test_control.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "orvane/core/atomic_file.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/ui/shown_window.hpp"
#include "orvane/ui/window_commands.hpp"

namespace orvane::startup {
namespace {

using namespace std::chrono_literals;

// How often the reader looks at its stop flag while it waits for input.
constexpr std::chrono::milliseconds kPollMs{100};
// How long dump waits for a fresh frame before it reads the window as it stands.
constexpr std::chrono::milliseconds kFrameWait{5000};

}  // namespace

struct TestControlChannel::State {
    std::string path;
    std::shared_ptr<ui::MainWindow> window;
    std::shared_ptr<ui::UiLoop> loop;
    AnswerSink answers;
    std::atomic<bool> stop{false};
    std::atomic<bool> quit{false};
    std::thread reader;
};

namespace {

void answer(const TestControlChannel::State& state, std::string_view text) {
    if (state.answers) {
        state.answers(text);
    } else {
        log_line(LogStream::Out, "ORVANE_TEST", text);
    }
}

// dump FOLDER: once the window has drawn what the commands before changed, writes what it shows
// as FOLDER/texts.json and FOLDER/a11y.json (the folder is made when missing).
ui::CommandResult dump_shown_window(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view folder) {
    if (folder.empty()) return ui::CommandResult::fail("dump needs a folder");
    std::function<bool()> drawn;
    if (!pump.run_on_ui([&] { drawn = ui::request_fresh_frame(*state.window); })) {
        return ui::CommandResult::fail("the window is closed");
    }
    // A window that draws no frame (hidden) is read as it stands.
    (void)pump.run_until(drawn, kFrameWait);
    std::optional<ui::ShownWindow> shown;
    if (!pump.run_on_ui([&] { shown = ui::read_shown_window(*state.window); })) {
        return ui::CommandResult::fail("the window is closed");
    }
    if (!shown) return ui::CommandResult::fail("the window shows nothing");
    const std::filesystem::path target(folder);
    std::error_code made;
    std::filesystem::create_directories(target, made);
    if (made) return ui::CommandResult::fail(fmt::format("cannot make {}: {}", folder, made.message()));
    for (const auto& [name, bytes] : {std::pair{"texts.json", &shown->texts_json}, std::pair{"a11y.json", &shown->a11y_json}}) {
        if (auto written = replace_file_atomically(target / name, *bytes); !written) {
            return ui::CommandResult::fail(written.error().display());
        }
    }
    return ui::CommandResult::output({fmt::format("dump={}", folder)});
}

// Runs one line; false once the reader should end (quit).
bool run_line(TestControlChannel::State& state, ui::WindowCommandInterpreter& interpreter, std::string_view line) {
    const ui::CommandResult result = interpreter.execute(line);
    switch (result.status) {
        case ui::CommandResult::Status::ok:
        case ui::CommandResult::Status::timeout:
            for (const std::string& text : result.lines) answer(state, text);
            return true;
        case ui::CommandResult::Status::error:
            answer(state, "error " + result.error);
            return true;
        case ui::CommandResult::Status::stop:
            for (const std::string& text : result.lines) answer(state, text);
            return false;
    }
    return true;
}

// Reads commands until stopped or quit. Each open of the FIFO serves writers until the last
// one closes it; then it is opened again for the next writer.
void read_commands(TestControlChannel::State& state) {
    ui::PostingPump pump(state.loop);
    ui::WindowCommandInterpreter interpreter(state.window, pump);
    interpreter.add_verb("quit", [&](std::string_view) {
        state.quit.store(true);
        (void)pump.run_on_ui([&] { state.window->close(); });
        return ui::CommandResult{ui::CommandResult::Status::stop, {}, {}};
    });
    interpreter.add_verb("dump", [&](std::string_view folder) { return dump_shown_window(state, pump, folder); });

    bool reported_open_error = false;
    while (!state.stop.load()) {
        // Non-blocking, so a reader without a writer can still see its stop flag. A fresh open
        // reports no hang-up until a writer has come and gone.
        platform::OsResult<platform::UniqueFd> file =
            platform::open_for_reading(std::filesystem::path(state.path), {.non_blocking = true});
        if (!file) {
            if (!reported_open_error) {
                log_linef(LogStream::Err, "ORVANE_TEST", "error cannot open {}: {}", state.path,
                          std::error_code(file.error(), std::generic_category()).message());
                reported_open_error = true;
            }
            std::this_thread::sleep_for(kPollMs);
            continue;
        }
        const int fd = file->get();
        reported_open_error = false;
        std::string pending;
        bool open = true;
        while (open && !state.stop.load()) {
            const platform::OsResult<bool> ready = platform::wait_readable(fd, kPollMs);
            if (!ready) break;
            if (!*ready) continue;
            char buffer[4096];
            const platform::OsResult<std::size_t> got = platform::read_some(fd, buffer, sizeof buffer);
            if (!got) {
                if (got.error() == EAGAIN) continue;
                open = false;
            } else if (*got == 0) {
                open = false;  // the last writer closed the FIFO
            } else {
                pending.append(buffer, *got);
            }
            // Whole lines in order; at the end of a writer's data an unfinished last line too.
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                if (!run_line(state, interpreter, std::string_view(pending).substr(start, end - start))) return;
            }
            pending.erase(0, start);
            if (!open && !pending.empty()) {
                if (!run_line(state, interpreter, pending)) return;
                pending.clear();
            }
        }
    }
}

}  // namespace

TestControlChannel::TestControlChannel(std::string fifo_path, std::shared_ptr<ui::MainWindow> window,
                                       std::shared_ptr<ui::UiLoop> loop, AnswerSink answers)
    : state_(std::make_shared<State>()) {
    state_->path = std::move(fifo_path);
    state_->window = std::move(window);
    state_->loop = std::move(loop);
    state_->answers = std::move(answers);
    state_->reader = spawn_named_thread("orvane-test-control", [state = state_] { read_commands(*state); });
}

TestControlChannel::~TestControlChannel() {
    state_->stop.store(true);
    if (state_->reader.joinable()) state_->reader.join();
}

bool TestControlChannel::quit_requested() const { return state_->quit.load(); }

std::unique_ptr<TestControlChannel> start_test_control([[maybe_unused]] const platform::Environment& environment,
                                                       [[maybe_unused]] std::shared_ptr<ui::MainWindow> window,
                                                       [[maybe_unused]] std::shared_ptr<ui::UiLoop> loop) {
#ifdef ORVANE_RELEASE
    return nullptr;
#else
    const auto path = environment.get(kTestControlVariable);
    if (!path || path->empty()) return nullptr;
    return std::make_unique<TestControlChannel>(*path, std::move(window), std::move(loop));
#endif
}

}  // namespace orvane::startup
