// orvane-dev scenario: the headless main window with the program's handlers installed, driven
// line by line by the window command language (orvane/ui/window_commands.hpp) plus
// print-commands, which prints and drains the session commands the handlers sent
// ("Stop Speak 3", "Start Listen 4 QwenLiveTranslate en>zh").
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/shared_settings.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "orvane/ui/window_commands.hpp"
#include "settings/settings.hpp"

namespace orvane::dev {

// What a scenario's handlers share, as start-up would make it. Lives on the calling thread,
// which is the UI thread of the manual loop.
class ScenarioContext {
public:
    ScenarioContext(Settings settings, std::shared_ptr<platform::Launcher> launcher);
    // Ends the loop: a worker's result still queued holds the handlers, and through them the
    // loop, so it would keep the whole context alive past the run.
    ~ScenarioContext();
    ScenarioContext(const ScenarioContext&) = delete;
    ScenarioContext& operator=(const ScenarioContext&) = delete;

    std::shared_ptr<ui::ManualUiLoop> loop;  // the handlers' UI loop
    std::shared_ptr<ui::MainWindow> window;
    ui::WeakWindow weak_window;
    SharedSettings settings;
    SessionCommandEnds command_channel;  // the handlers send; print-commands drains
    std::shared_ptr<platform::Launcher> launcher;
    // Shared between the installs as start-up shares them: the meeting pair and the pending
    // starts (settings install), the provider keys.
    SharedMeetingPair meeting_pair;
    std::shared_ptr<RestartMarkers> pending_starts = std::make_shared<RestartMarkers>();
    SharedProviderKeys provider_keys = std::make_shared<Guarded<ProviderKeys>>();
    std::function<bool(bool forced)> sync_meeting_languages;
    ui::ManualLoopPump pump;
    // The history page's archive once its install ran (null before, or without history).
    std::shared_ptr<Guarded<Archive>> archive;
    // Installs may add verbs of their own.
    ui::WindowCommandInterpreter interpreter;
    // What installs keep for the life of the scenario (timers, bindings), as start-up keeps them
    // for the program's. Declared last: released before the loop its timers belong to.
    std::vector<std::shared_ptr<void>> keep_alive;
};

// Installs one subsystem's handlers into a scenario. Each lives in its own file of this folder
// (scenario_<subsystem>.cpp) and is listed once in scenario_installs.cpp.
using ScenarioInstall = void (*)(ScenarioContext& context);
std::span<const ScenarioInstall> scenario_installs();

// A context with the given settings and launcher, after running `installs` in order.
std::unique_ptr<ScenarioContext> make_scenario_context(Settings settings, std::shared_ptr<platform::Launcher> launcher,
                                                       std::span<const ScenarioInstall> installs = scenario_installs());

// "Stop Speak 3", "Start Listen 4 QwenLiveTranslate en>zh": kind, direction, sequence, and for
// a start the service and the direction's languages.
std::string format_session_command(const SessionCommandEnvelope& envelope);

using LineSink = std::function<void(std::string_view line)>;

// Runs the lines of `input` in order. Each output line goes to `out`; a bad line stops the
// run with "<source>:<line>: <why>" to `err` and 2; a wait that runs out stops it after its
// "timeout NAME=<value>" line with 1; otherwise 0.
int run_scenario(ScenarioContext& context, std::istream& input, std::string_view source, const LineSink& out,
                 const LineSink& err);

}  // namespace orvane::dev
