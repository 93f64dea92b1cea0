// The test control channel of the development build: ORVANE_TEST_CONTROL names a FIFO that a
// test made; a reader thread takes one command per line and runs it on the UI thread, in order,
// through the window command interpreter that orvane-dev's scenarios use, plus verbs of its
// own: `quit` closes the main window so the normal shutdown runs; `dump FOLDER` writes what the
// window shows once it has drawn the changes before it, as FOLDER/texts.json, FOLDER/a11y.json,
// FOLDER/shapes.json and FOLDER/focus.json in orvane-ui-shot's form (visible texts with their
// truncation flag, accessible nodes, highlights and rings with their cuts, where the keyboard
// focus is), and
// answers "dump=FOLDER"; `shot FILE` writes the window's picture as it then stands as a PNG and
// answers "shot=FILE" (a window closed meanwhile, by a SIGTERM say, is not read back: "error the
// window is closed"); `window` answers how the desktop shows the window
// ("window visible=true minimized=false active=true"), `window minimize` minimises it as
// its title bar's button does (the desktop's own step, which no control of the window takes),
// and `window close` asks it to close as the title bar's close button does (the window may
// ask a question first and stay open).
//
// The user's steps (orvane/ui/user_input.hpp): each acts on the window as it stands once it has
// drawn the changes before it, through the events a mouse click or a key press gives, so the
// control's own handlers run; the control is found by its accessible name (or its object name)
// among what the window holds. As a user looks before reaching for a control, a step first waits
// until its control is there, shown, enabled and not covered (for key: the window shown), within
// a bound of 10 s, and acts at once when it is. A step answers nothing when done, and
// "error VERB refused: <why>" when its bound passes while the control is still hidden, covered
// by a modal dialog or by something else, scrolled out of view, disabled, or not there at all;
// nothing happens then.
//   press NAME       clicks the button, tab, check box or row named NAME (the rest of the line;
//                    quotes around it are optional)
//   choose TITLE     clicks the list row or menu entry whose title is TITLE (its name without
//                    the " · subtitle" and selected mark the row's name adds)
//   type NAME TEXT   clicks into the text field NAME (quoted when it has spaces), selects what it
//                    holds and types TEXT (the rest of the line, any UTF-8) in its place; ASCII as
//                    key presses, other text as an input method commits it; an empty TEXT clears it
//   scroll NAME      turns the mouse wheel over the scrolling area that holds NAME (a control or
//                    a text), a notch at a time, until NAME lies in the area's view; refused
//                    when the area stops short of it
//   key SEQUENCE     presses the keys in Qt's portable form ("Ctrl+Return", "Escape", "Tab, Tab")
//                    in the window, where the window's key filter and shortcuts see them first;
//                    as a keyboard sends them ("Shift+Tab" arrives as Backtab with Shift held)
//   within MS STEP   the step (one of the above) with a bound of MS milliseconds instead of 10 s
//                    ("within 1000 press Copy": a test that expects the refusal need not wait long)
// `set`, `invoke` and `call` reach past the controls: tests use them to arrange the world (a
// state to start from, a fault), never for a step a user takes.
//
// Answers go to standard output, one line each: "ORVANE_TEST NAME=<value>" for print,
// "ORVANE_TEST timeout NAME=<value>" for a wait that ran out, "ORVANE_TEST error <text>" for a
// bad command; a control character or a direction override in a value is written escaped
// (display_escaped). sleep and wait never block the UI thread: the reader thread waits and checks
// again. When the last writer closes the FIFO, the reader opens it again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "orvane/platform/environment.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane::startup {

inline constexpr std::string_view kTestControlVariable = "ORVANE_TEST_CONTROL";

class TestControlChannel {
public:
    // One answer line without its line break ("NAME=<value>", "error <text>"). Default: the
    // line "ORVANE_TEST <answer>" on standard output.
    using AnswerSink = std::function<void(std::string_view answer)>;

    // Starts the reader on `fifo_path`. UI thread (it keeps the window for the commands).
    TestControlChannel(std::string fifo_path, std::shared_ptr<ui::MainWindow> window,
                       std::shared_ptr<ui::UiLoop> loop, AnswerSink answers = {});
    // Stops the reader and waits for it: within 100 ms while it waits for input; a command
    // that waits returns as soon as the UI loop has ended.
    ~TestControlChannel();
    TestControlChannel(const TestControlChannel&) = delete;
    TestControlChannel& operator=(const TestControlChannel&) = delete;

    // Whether `quit` was read (the reader has ended).
    bool quit_requested() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The channel when the development build runs with ORVANE_TEST_CONTROL set to a non-empty
// path; none otherwise (always none in the release build).
std::unique_ptr<TestControlChannel> start_test_control(const platform::Environment& environment,
                                                       std::shared_ptr<ui::MainWindow> window,
                                                       std::shared_ptr<ui::UiLoop> loop);

}  // namespace orvane::startup
