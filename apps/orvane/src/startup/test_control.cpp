#include "startup/test_control.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "orvane/core/atomic_file.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"
#include "orvane/platform/wake_signal.hpp"
#include "orvane/ui/shown_window.hpp"
#include "orvane/ui/window_commands.hpp"
#ifndef ORVANE_RELEASE
#include "orvane/ui/user_input.hpp"
#endif

namespace orvane::startup {
namespace {

using namespace std::chrono_literals;

// How long the reader waits before it tries a FIFO again that it could not open; and, only where
// the system gave it no wake signal, how often it looks at its stop flag while it waits for input.
constexpr std::chrono::milliseconds kPollMs{100};
// How long dump waits for a fresh frame before it reads the window as it stands.
constexpr std::chrono::milliseconds kFrameWait{5000};
#ifndef ORVANE_RELEASE
// How long a user's step waits for its control to show, unless `within` gives another bound.
constexpr std::chrono::milliseconds kStepBound{10000};
// The longest bound `within` takes.
constexpr std::chrono::milliseconds kLongestStepBound{600000};
#endif

}  // namespace

struct TestControlChannel::State {
    std::string path;
    std::shared_ptr<ui::MainWindow> window;
    std::shared_ptr<ui::UiLoop> loop;
    AnswerSink answers;
    std::atomic<bool> stop{false};
    // Raised with `stop`: the reader's wait for input ends at once, so the window's close does
    // not wait for the reader's next look at the flag.
    std::optional<platform::WakeSignal> wake;
    std::atomic<bool> quit{false};
    std::thread reader;
#ifndef ORVANE_RELEASE
    // The bound of the step that `within` runs; the default otherwise. Reader thread only.
    std::chrono::milliseconds step_bound{kStepBound};
#endif
};

namespace {

// A value that holds a control character or a direction override is answered with it escaped,
// so a test sees what the window holds and the answer stays one line.
void answer(const TestControlChannel::State& state, std::string_view text) {
    const std::string shown = display_escaped(text);
    if (state.answers) {
        state.answers(shown);
    } else {
        log_line(LogStream::Out, "ORVANE_TEST", shown);
    }
}

// Lets the UI loop draw what the commands before changed, so every control is where the user
// sees it; false once the window is closed.
bool let_window_draw(TestControlChannel::State& state, ui::CommandPump& pump) {
    std::function<bool()> drawn;
    if (!pump.run_on_ui([&] { drawn = ui::request_fresh_frame(*state.window); })) return false;
    // A window that draws no frame (hidden) is read as it stands.
    (void)pump.run_until(drawn, kFrameWait);
    return true;
}

// dump FOLDER: once the window has drawn what the commands before changed, writes what it shows
// as FOLDER/texts.json, FOLDER/a11y.json, FOLDER/shapes.json and FOLDER/focus.json (the folder is
// made when missing).
ui::CommandResult dump_shown_window(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view folder) {
    if (folder.empty()) return ui::CommandResult::fail("dump needs a folder");
    if (!let_window_draw(state, pump)) return ui::CommandResult::fail("the window is closed");
    std::optional<ui::ShownWindow> shown;
    if (!pump.run_on_ui([&] { shown = ui::read_shown_window(*state.window); })) {
        return ui::CommandResult::fail("the window is closed");
    }
    if (!shown) return ui::CommandResult::fail("the window shows nothing");
    const std::filesystem::path target(folder);
    std::error_code made;
    std::filesystem::create_directories(target, made);
    if (made) return ui::CommandResult::fail(fmt::format("cannot make {}: {}", folder, made.message()));
    for (const auto& [name, bytes] : {std::pair{"texts.json", &shown->texts_json}, std::pair{"a11y.json", &shown->a11y_json},
                                      std::pair{"shapes.json", &shown->shapes_json},
                                      std::pair{"focus.json", &shown->focus_json}}) {
        if (auto written = replace_file_atomically(target / name, *bytes); !written) {
            return ui::CommandResult::fail(written.error().display());
        }
    }
    return ui::CommandResult::output({fmt::format("dump={}", folder)});
}

// shot FILE: once the window has drawn what the commands before changed, writes its picture as
// a PNG to FILE (its folder is made when missing).
ui::CommandResult shoot_window(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view file) {
    if (file.empty()) return ui::CommandResult::fail("shot needs a file");
    if (!let_window_draw(state, pump)) return ui::CommandResult::fail("the window is closed");
    // The window may have closed since its frame was drawn (a SIGTERM's close runs on the UI
    // thread between two turns): it is looked at in the same turn as it is read back.
    bool closed = false;
    std::optional<std::string> png;
    if (!pump.run_on_ui([&] {
            closed = !state.window->presence().visible;
            if (!closed) png = ui::window_picture_png(*state.window);
        }) ||
        closed) {
        return ui::CommandResult::fail("the window is closed");
    }
    if (!png) return ui::CommandResult::fail("the window gives no picture");
    const std::filesystem::path target(file);
    std::error_code made;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), made);
    if (made) return ui::CommandResult::fail(fmt::format("cannot make the folder of {}: {}", file, made.message()));
    if (auto written = replace_file_atomically(target, *png); !written) {
        return ui::CommandResult::fail(written.error().display());
    }
    return ui::CommandResult::output({fmt::format("shot={}", file)});
}

#ifndef ORVANE_RELEASE
// Waits, within the step's bound, until `step` could act on the window as it has drawn it, as
// a user waits to see a control before reaching for it; then `act` runs at once, in the same turn
// of the UI loop. The answer is the step's own result, or past the bound the refusal the step
// gives then ("press refused: no control is named \"Next\""); nothing has happened then.
ui::CommandResult user_step(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view verb,
                            ui::UserStep step, std::string_view name,
                            const std::function<std::expected<void, std::string>(ui::MainWindow&)>& act) {
    const auto deadline = std::chrono::steady_clock::now() + state.step_bound;
    for (;;) {
        if (!let_window_draw(state, pump)) return ui::CommandResult::fail("the window is closed");
        std::optional<std::expected<void, std::string>> done;
        std::expected<void, std::string> ready = std::unexpected(std::string("the window is closed"));
        if (!pump.run_on_ui([&] {
                ready = ui::step_ready(*state.window, step, name);
                if (ready) done = act(*state.window);
            })) {
            return ui::CommandResult::fail("the window is closed");
        }
        if (done) {
            if (!*done) return ui::CommandResult::fail(fmt::format("{} refused: {}", verb, done->error()));
            return {};
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return ui::CommandResult::fail(fmt::format("{} refused: {}", verb, ready.error()));
        // Until the window's state lets the step act; it is then drawn and checked again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        (void)pump.run_until([&] { return ui::step_ready(*state.window, step, name).has_value(); },
                             std::max(left, std::chrono::milliseconds{1}));
    }
}

// scroll NAME: turns the wheel over the scrolling area that holds NAME, a notch at a time, each
// once the window has drawn the turn before, until NAME lies in the area's view; refused when
// the area stops moving short of it (three turns in a row leave it where it was: the end of the
// content, or an area that takes no wheel) or after as many turns as any page here needs. The
// first turn waits for NAME to show, as every step waits for its control.
ui::CommandResult scroll_into_view(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view name) {
    constexpr int kMostTurns = 200;
    constexpr int kStillTurns = 3;
    std::optional<double> last_offset;
    int still = 0;
    for (int turn = 0; turn < kMostTurns; ++turn) {
        std::expected<ui::WheelTurn, std::string> done = std::unexpected(std::string("the window is closed"));
        const auto turned = [&](ui::MainWindow& window) -> std::expected<void, std::string> {
            done = ui::turn_wheel_toward(window, name);
            if (!done) return std::unexpected(done.error());
            return {};
        };
        if (turn == 0) {
            const ui::CommandResult first = user_step(state, pump, "scroll", ui::UserStep::scroll, name, turned);
            if (first.status != ui::CommandResult::Status::ok) return first;
        } else {
            if (!let_window_draw(state, pump)) return ui::CommandResult::fail("the window is closed");
            if (!pump.run_on_ui([&] { (void)turned(*state.window); })) return ui::CommandResult::fail("the window is closed");
            if (!done) return ui::CommandResult::fail(fmt::format("scroll refused: {}", done.error()));
        }
        if (done->in_view) return {};
        still = last_offset == done->offset ? still + 1 : 0;
        if (still >= kStillTurns) {
            return ui::CommandResult::fail(fmt::format("scroll refused: \"{}\" cannot be scrolled into view", name));
        }
        last_offset = done->offset;
    }
    return ui::CommandResult::fail(fmt::format("scroll refused: \"{}\" is still out of view after {} turns", name, kMostTurns));
}

// A control's name at the start of `text`: a quoted name (without its quotes) or the first word;
// with `whole`, an unquoted name is the whole text. The rest follows after one space.
std::pair<std::string_view, std::string_view> control_name(std::string_view text, bool whole) {
    if (text.size() >= 2 && text.front() == '"') {
        const auto close = text.find('"', 1);
        if (close != std::string_view::npos) {
            std::string_view rest = text.substr(close + 1);
            if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            return {text.substr(1, close - 1), rest};
        }
    }
    if (whole) return {text, {}};
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

void add_user_verbs(TestControlChannel::State& state, ui::CommandPump& pump, ui::WindowCommandInterpreter& interpreter) {
    // press NAME / choose NAME: the whole rest of the line names the control (quotes optional).
    interpreter.add_verb("press", [&](std::string_view arguments) {
        const std::string_view name = control_name(arguments, true).first;
        if (name.empty()) return ui::CommandResult::fail("press takes NAME");
        return user_step(state, pump, "press", ui::UserStep::press, name,
                         [name](ui::MainWindow& window) { return ui::press_control(window, name); });
    });
    interpreter.add_verb("choose", [&](std::string_view arguments) {
        const std::string_view name = control_name(arguments, true).first;
        if (name.empty()) return ui::CommandResult::fail("choose takes NAME");
        return user_step(state, pump, "choose", ui::UserStep::choose, name,
                         [name](ui::MainWindow& window) { return ui::choose_entry(window, name); });
    });
    // type NAME TEXT: a name of more than one word is quoted; TEXT is the rest of the line.
    interpreter.add_verb("type", [&](std::string_view arguments) {
        const auto parts = control_name(arguments, false);
        if (parts.first.empty()) return ui::CommandResult::fail("type takes NAME TEXT");
        return user_step(state, pump, "type", ui::UserStep::type, parts.first,
                         [parts](ui::MainWindow& window) { return ui::type_into(window, parts.first, parts.second); });
    });
    interpreter.add_verb("scroll", [&](std::string_view arguments) {
        const std::string_view name = control_name(arguments, true).first;
        if (name.empty()) return ui::CommandResult::fail("scroll takes NAME");
        return scroll_into_view(state, pump, name);
    });
    interpreter.add_verb("key", [&](std::string_view arguments) {
        if (arguments.empty()) return ui::CommandResult::fail("key takes SEQUENCE");
        return user_step(state, pump, "key", ui::UserStep::key, {},
                         [arguments](ui::MainWindow& window) { return ui::press_keys(window, arguments); });
    });
    // within MS STEP: the step (press, choose, type, scroll, key) with a bound of its own.
    interpreter.add_verb("within", [&](std::string_view arguments) {
        const auto space = arguments.find(' ');
        const std::string_view bound = arguments.substr(0, space);
        std::int64_t ms = -1;
        const auto [end, error] = std::from_chars(bound.data(), bound.data() + bound.size(), ms);
        if (space == std::string_view::npos || error != std::errc() || end != bound.data() + bound.size() || ms < 0 ||
            ms > kLongestStepBound.count()) {
            return ui::CommandResult::fail(
                fmt::format("within takes MS (0 to {}) and a step", kLongestStepBound.count()));
        }
        const std::string_view line = arguments.substr(space + 1);
        const std::string_view verb = line.substr(0, line.find(' '));
        if (verb != "press" && verb != "choose" && verb != "type" && verb != "scroll" && verb != "key") {
            return ui::CommandResult::fail("within takes a step: press, choose, type, scroll or key");
        }
        state.step_bound = std::chrono::milliseconds{ms};
        ui::CommandResult result = interpreter.execute(line);
        state.step_bound = kStepBound;
        return result;
    });
}
#endif

// window [minimize|close]: how the desktop shows the window, after minimising it or asking it to
// close (as the title bar's close button does, so the window may ask first and stay) when asked.
ui::CommandResult window_presence(TestControlChannel::State& state, ui::CommandPump& pump, std::string_view argument) {
    if (!argument.empty() && argument != "minimize" && argument != "close") {
        return ui::CommandResult::fail("window takes minimize, close or nothing");
    }
    ui::WindowPresence presence;
    if (!pump.run_on_ui([&] {
            if (argument == "minimize") state.window->minimize();
            if (argument == "close") state.window->request_close();
            presence = state.window->presence();
        })) {
        return ui::CommandResult::fail("the window is closed");
    }
    return ui::CommandResult::output({fmt::format("window visible={} minimized={} active={}", presence.visible,
                                                  presence.minimized, presence.active)});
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
    interpreter.add_verb("shot", [&](std::string_view file) { return shoot_window(state, pump, file); });
#ifndef ORVANE_RELEASE
    add_user_verbs(state, pump, interpreter);
#endif
    interpreter.add_verb("window", [&](std::string_view argument) { return window_presence(state, pump, argument); });

    bool reported_open_error = false;
    // The FIFO as the last writer left it, kept open until the next open has succeeded: a writer
    // that opens it in between finds a reader, so its first write neither fails nor raises
    // SIGPIPE (which would end a shell's echo or a test), and its data waits in the pipe for the
    // next open.
    platform::UniqueFd last_open;
    while (!state.stop.load()) {
        // Non-blocking, so a reader without a writer can still see its stop flag. A fresh open
        // reports no hang-up until a writer has come and gone.
        platform::OsResult<platform::UniqueFd> file =
            platform::open_for_reading(platform::path_from_text(state.path), {.non_blocking = true});
        last_open = platform::UniqueFd();
        if (!file) {
            if (!reported_open_error) {
                log_linef(LogStream::Err, "ORVANE_TEST", "error cannot open {}: {}", state.path,
                          std::error_code(file.error(), std::generic_category()).message());
                reported_open_error = true;
            }
            if (state.wake) {
                (void)state.wake->wait_for(kPollMs);
            } else {
                std::this_thread::sleep_for(kPollMs);
            }
            continue;
        }
        const platform::FileRef fifo = file->ref();
        reported_open_error = false;
        std::string pending;
        bool open = true;
        while (open && !state.stop.load()) {
            char buffer[4096];
            const platform::OsResult<std::optional<std::size_t>> got =
                state.wake ? platform::read_within(fifo, buffer, sizeof buffer, std::nullopt, *state.wake)
                           : platform::read_within(fifo, buffer, sizeof buffer, kPollMs);
            if (got && !*got) continue;  // nothing yet
            if (!got) {
                open = false;
            } else if (**got == 0) {
                open = false;  // the last writer closed the FIFO
            } else {
                pending.append(buffer, **got);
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
        last_open = std::move(*file);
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
    if (auto wake = platform::WakeSignal::make()) state_->wake.emplace(std::move(*wake));
    state_->reader = spawn_named_thread("orvane-test-control", [state = state_] { read_commands(*state); });
}

TestControlChannel::~TestControlChannel() {
    state_->stop.store(true);
    if (state_->wake) state_->wake->raise();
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
