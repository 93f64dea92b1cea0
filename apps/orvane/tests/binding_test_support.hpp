// A headless main window on a manual UI loop, driven like the UI drives it (raising callbacks,
// reading properties by name), with the settings in a temporary configuration folder and a
// save step that tests can make fail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/shared_settings.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "orvane/ui/window_commands.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"

namespace orvane::test {

// Both cables installed and ready at stereo 48 kHz, with their four ends as the routes.
inline AudioDriverDetection ready_detection() {
    AudioDriverDetection d;
    d.routes = {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"};
    for (const auto& [id, direction] :
         {std::pair{"OrvaneVirtualMic.capture", StreamDirection::Input}, {"OrvaneMeetingBus.capture", StreamDirection::Input},
          {"OrvaneVirtualMic", StreamDirection::Output}, {"OrvaneMeetingBus", StreamDirection::Output}}) {
        d.endpoints.push_back(AudioDeviceInfo{id, "", 48000, 2, direction, false});
    }
    d.vb_cable = CableDriverStatus::ready();
    d.hifi_cable = CableDriverStatus::ready();
    return d;
}

class WindowHarness {
public:
    explicit WindowHarness(Settings initial = {}) {
        env_.set("APPDATA", folder_.path().string());
        settings = std::make_shared<Guarded<Settings>>(std::move(initial));
        save = [this](const Settings& record) -> Status<IoError> {
            ++save_attempts;
            if (fail_saves) return fail(IoError{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"});
            return save_settings(record);
        };
    }

    // Work posted to the loop holds what its handlers hold, the loop among them: ending the
    // loop drops what the test left unrun (a worker's late result), so that no such work keeps
    // the loop, the window and the handlers alive after the test.
    ~WindowHarness() { loop->end(); }
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // Writes the initial record to settings.toml, so a test can tell a save from none.
    void store_initial() {
        ASSERT_TRUE(save_settings(*settings->lock().value()));
        save_attempts = 0;
    }

    std::string file_text() const { return read_file(settings_file_path()); }
    bool file_exists() const { return fs::exists(settings_file_path()); }
    Settings shared() { return *settings->lock().value(); }

    // "invoke NAME ARGS" as the UI would raise it.
    void invoke(const std::string& arguments) {
        const auto result = commands.execute("invoke " + arguments);
        ASSERT_EQ(result.status, ui::CommandResult::Status::ok) << arguments << ": " << result.error;
    }
    // The value as "print NAME" shows it, without "NAME=".
    std::string print(const std::string& name) {
        const auto result = commands.execute("print " + name);
        EXPECT_EQ(result.status, ui::CommandResult::Status::ok) << name << ": " << result.error;
        if (result.lines.size() != 1) return "<no output>";
        return result.lines[0].substr(name.size() + 1);
    }
    void set(const std::string& name, const std::string& value) {
        const auto result = commands.execute("set " + name + " " + value);
        ASSERT_EQ(result.status, ui::CommandResult::Status::ok) << name << ": " << result.error;
    }

    std::shared_ptr<ui::ManualUiLoop> loop = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<ui::MainWindow> window = ui::MainWindow::create_headless();
    SharedSettings settings;
    bool fail_saves = false;
    int save_attempts = 0;
    SaveSettings save;

private:
    TempDir folder_;
    ScopedEnv env_;
    ui::ManualLoopPump pump_{*loop};

public:
    ui::WindowCommandInterpreter commands{window, pump_};
};

// The session command channel with its receiving end, as the engine loop would hold it.
struct CommandChannel {
    SessionCommandEnds ends = SessionCommands::create(32, PlaybackQueue::create(4800), PlaybackQueue::create(4800));

    // Every command waiting, as "Stop Speak 3", in order.
    std::vector<std::string> drain() {
        std::vector<std::string> lines;
        while (auto envelope = ends.receiver.try_receive()) {
            const SessionCommand& command = envelope->command;
            lines.push_back(std::string(command.is_start() ? "Start " : "Stop ") +
                            (command.direction() == Direction::Speak ? "Speak " : "Listen ") +
                            std::to_string(envelope->sequence));
        }
        return lines;
    }
};

}  // namespace orvane::test
