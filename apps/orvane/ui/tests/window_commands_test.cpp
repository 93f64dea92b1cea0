// The window command language over the headless window: values of every kind, callbacks with
// and without invokers, waits that are met or run out, and a driver on another thread.
#include "orvane/ui/window_commands.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;
using CommandStatus = CommandResult::Status;

// Each test builds its own window, loop and interpreter, so commands within a test build on each
// other and nothing carries over to the next. The tests send command lines as text and check the
// printed output, the callbacks raised or the window itself through its getters.
class WindowCommands : public testing::Test {
protected:
    // For lines that must succeed. EXPECT lets the test go on after a failure, so the message
    // carries the line and its error; tests of failing commands call execute() directly instead.
    std::vector<std::string> run(std::string_view line) {
        auto result = interpreter.execute(line);
        EXPECT_EQ(result.status, CommandStatus::ok) << line << ": " << result.error;
        return result.lines;
    }
    // The result keeps the name, as in english_ui=true. Anything but exactly one line yields an
    // empty text, which shows up as a mismatch in the caller rather than an out-of-range read.
    std::string value(std::string_view name) {
        auto lines = run("print " + std::string(name));
        return lines.size() == 1 ? lines[0] : "";
    }

    // Order matters: pump is built from loop, and interpreter from window and pump. Members are
    // destroyed in reverse, so what is referred to outlives its users.
    ManualUiLoop loop;
    ManualLoopPump pump{loop};
    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    WindowCommandInterpreter interpreter{window, pump};
};

TEST_F(WindowCommands, UnhandledListsTheEmptyCallbackSlotsInTableOrder) {
    const auto all = run("unhandled");
    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(all[0].starts_with("unhandled=")) << all[0];
    // The headless window starts with every slot empty, in table order.
    std::string expected = "unhandled=";
    // Built from the table itself, so a callback added there needs no change here. A comma goes in
    // front of each name but the first.
    for (std::size_t i = 0; i < callback_table().size(); ++i) {
        expected += (i > 0 ? "," : "") + std::string(callback_table()[i].name);
    }
    EXPECT_EQ(all[0], expected);
    window->on_refresh_audio_devices([] {});
    window->on_sync_account([] {});
    const auto fewer = run("unhandled");
    ASSERT_EQ(fewer.size(), 1u);
    EXPECT_EQ(fewer[0].find("refresh_audio_devices"), std::string::npos) << fewer[0];
    EXPECT_EQ(fewer[0].find("sync_account"), std::string::npos) << fewer[0];
    EXPECT_NE(fewer[0].find("refresh_account"), std::string::npos) << fewer[0];
    EXPECT_EQ(interpreter.execute("unhandled now").status, CommandStatus::error);
}

TEST_F(WindowCommands, SetAndPrintEveryKindOfValue) {
    struct Case {
        std::string set;
        std::string printed;
    };
    // One space after the name is the separator and the rest is the value: with two spaces after
    // history_notice_text, the second belongs to the text, and so does the trailing one. No value
    // at all sets an empty text.
    const std::vector<Case> cases = {
        {"set english_ui true", "english_ui=true"},
        {"set speak_monitor_volume -7", "speak_monitor_volume=-7"},
        {"set history_notice_text  two  spaces kept ", "history_notice_text= two  spaces kept "},
        {"set history_notice_text", "history_notice_text="},
        {"set device_picker_open true", "device_picker_open=true"},  // the window's own
        {"set device_picker_scroll 2.5", "device_picker_scroll=2.5"},
        {"set microphones [\"a\",\"b c\"]", "microphones=[\"a\",\"b c\"]"},
        {"set history_rows [{\"id\":\"s1\",\"n\":2},{\"id\":\"s2\",\"n\":3}]",
         "history_rows=[{\"id\":\"s1\",\"n\":2},{\"id\":\"s2\",\"n\":3}]"},
        {"set service_rows [true,false]", "service_rows=[true,false]"},
    };
    for (const auto& c : cases) {
        run(c.set);
        const std::string name = c.printed.substr(0, c.printed.find('='));
        EXPECT_EQ(value(name), c.printed) << c.set;
    }
    EXPECT_TRUE(window->get_english_ui());
    EXPECT_EQ(window->get_speak_monitor_volume(), -7);
}

TEST_F(WindowCommands, BadCommandsChangeNothing) {
    // Unknown verbs and names, values of the wrong type, 99999999999 beyond a 32-bit int, missing
    // and surplus arguments, and waits without a usable time limit.
    for (const char* line : {"frobnicate x", "set no_such_property 1", "set english_ui yes", "set speak_monitor_volume 1.5",
                             "set speak_monitor_volume 99999999999", "set microphones {\"a\":1}", "print no_such",
                             "invoke no_such_callback", "invoke set_speak_monitor_volume", "invoke set_dark_mode maybe",
                             "invoke sync_account extra", "call no_such_function", "call open_account_settings now",
                             "wait english_ui true", "wait english_ui true soon", "sleep -1"}) {
        auto result = interpreter.execute(line);
        EXPECT_EQ(result.status, CommandStatus::error) << line;
        EXPECT_FALSE(result.error.empty()) << line;
    }
    // Still the starting values: none of the refused lines left a partial or cut-off number
    // behind.
    EXPECT_FALSE(window->get_english_ui());
    EXPECT_EQ(window->get_speak_monitor_volume(), 15);
    EXPECT_TRUE(interpreter.execute("").lines.empty());
    EXPECT_EQ(interpreter.execute("# a comment").status, CommandStatus::ok);
}

TEST_F(WindowCommands, InvokeRaisesCallbacksWithOrWithoutAnInvoker) {
    // One list for the handlers, so the final comparison checks order and arguments, and that no
    // handler ran twice.
    std::vector<std::string> raised;
    window->on_set_speak_monitor_volume([&](int volume) { raised.push_back("volume " + std::to_string(volume)); });
    window->on_save_api_key([&](int service, std::string key) {
        raised.push_back("key " + std::to_string(service) + " [" + key + "]");
    });
    window->on_set_dark_mode([&](bool dark) { raised.push_back(dark ? "dark" : "light"); });
    window->on_sync_account([&] { raised.push_back("sync"); });
    run("invoke set_speak_monitor_volume 150");
    // The number ends at the space; the last text argument takes the rest of the line, so its
    // inner and trailing spaces arrive in the handler.
    run("invoke save_api_key 2 sk-a b&c ");
    run("invoke set_dark_mode true");
    run("invoke sync_account");
    run("invoke refresh_account");  // no handler: nothing happens
    const std::vector<std::string> expected = {"volume 150", "key 2 [sk-a b&c ]", "dark", "sync"};
    EXPECT_EQ(raised, expected);
}

TEST_F(WindowCommands, CallRunsTheWindowsFunctions) {
    // Set first, so that the false printed below can only come from the call.
    window->set_audio_preparation_pending(true);
    run("call cancel_audio_preparation");
    EXPECT_EQ(value("audio_preparation_pending"), "audio_preparation_pending=false");
}

// Results of workers arrive through the loop while a wait runs; a wait that runs out reports
// the last value.
TEST_F(WindowCommands, WaitLetsPostedWorkRunAndReportsATimeout) {
    orvane::test::BoundedThread worker([&] {
        std::this_thread::sleep_for(20ms);
        loop.post([&] { window->set_history_notice_text("已删除 1 条"); });
    });
    // The last word is the limit in milliseconds, the words before it the value, spaces included.
    // The worker's change arrives only if wait runs the loop on this thread.
    run("wait history_notice_text 已删除 1 条 20000");
    worker.join();

    auto result = interpreter.execute("wait english_ui true 30");
    EXPECT_EQ(result.status, CommandStatus::timeout);
    EXPECT_EQ(result.lines, std::vector<std::string>{"timeout english_ui=false"});
}

TEST_F(WindowCommands, SleepLetsTimersFire) {
    // Fires only if sleep keeps the loop running; 200 ms leaves room beyond the 30.
    auto timer = loop.start_single_shot(30ms, [&] { window->set_english_ui(true); });
    run("sleep 200");
    EXPECT_TRUE(window->get_english_ui());
}

TEST_F(WindowCommands, DriversAddTheirOwnVerbs) {
    interpreter.add_verb("echo", [](std::string_view text) { return CommandResult::output({std::string(text)}); });
    interpreter.add_verb("quit", [](std::string_view) { return CommandResult{CommandStatus::stop, {}, {}}; });
    EXPECT_EQ(run("echo a b"), std::vector<std::string>{"a b"});
    EXPECT_EQ(interpreter.execute("quit").status, CommandStatus::stop);
}

// A reader thread drives the window through a posting pump while the UI thread runs its loop.
TEST(WindowCommandsFromAnotherThread, PostingPumpNeverRunsWorkOffTheUiThread) {
    auto loop = std::make_shared<ManualUiLoop>();
    auto window = MainWindow::create_headless();
    PostingPump pump(loop);
    std::atomic<bool> finished{false};
    // Filled by the reader and read here after join(), so it needs no lock.
    std::vector<CommandResult> results;
    std::atomic<int> off_thread{0};
    // Asking for 150 ends at 100, the value the next command waits for.
    window->on_set_speak_monitor_volume([&](int v) {
        if (!loop->on_ui_thread()) ++off_thread;
        window->set_speak_monitor_volume(v > 100 ? 100 : v);
    });
    orvane::test::BoundedThread reader([&] {
        WindowCommandInterpreter interpreter(window, pump);
        for (const char* line : {"invoke set_speak_monitor_volume 150", "wait speak_monitor_volume 100 20000",
                                 "print speak_monitor_volume", "wait english_ui true 30"}) {
            results.push_back(interpreter.execute(line));
        }
        // Set after the last command: the loop stops on it, and a command still queued would then
        // have nobody to run it.
        finished = true;
    });
    EXPECT_TRUE(loop->run_until([&] { return finished.load(); }, 20s));
    reader.join();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].status, CommandStatus::ok);
    EXPECT_EQ(results[2].lines, std::vector<std::string>{"speak_monitor_volume=100"});
    EXPECT_EQ(results[3].status, CommandStatus::timeout);
    EXPECT_EQ(off_thread.load(), 0);

    // A command still waiting for the loop when it ends fails instead of hanging, and so do
    // commands after.
    std::atomic<bool> queued_failed{false};
    orvane::test::BoundedThread waiting([&] {
        WindowCommandInterpreter interpreter(window, pump);
        queued_failed = interpreter.execute("print english_ui").status == CommandStatus::error;
    });
    // Nobody runs the loop here, so the command stays queued. Waiting for that makes end() meet a
    // pending command rather than a late one; join() comes after end(), or it would block.
    ASSERT_TRUE(orvane::test::wait_until([&] { return loop->pending() > 0; }, 20s, "a command queued on the loop"));
    loop->end();
    waiting.join();
    EXPECT_TRUE(queued_failed.load());
    WindowCommandInterpreter late(window, pump);
    EXPECT_EQ(late.execute("print english_ui").status, CommandStatus::error);
}

}  // namespace
}  // namespace orvane::ui
