/*
 * Switches the listening capture from one source to another. start_listen_capture stops what runs,
 * then either starts the meeting-bus follower or spawns the audio host and gives its two output
 * pipes to reader threads. Each capture carries its selection number together with the shared
 * selection counter, which is how a superseded capture can be recognised. The interrupted flag
 * links both readers to the state. A new child is stored in the state only after the last startup
 * check has passed.
 */
#include "workers/host_capture.hpp"

#include <variant>

#include <fmt/format.h>

#include "audio_sources/audio_host_path.hpp"
#include "audio_sources/host_pcm_reader.hpp"
#include "devices/meeting_bus_follower.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/path_text.hpp"
#include "workers/task_worker.hpp"

namespace orvane::workers {
namespace {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::StoppedAppSource;
using audio_sources::SystemSource;

// Owns the follower by value, so destroying the capture through its base pointer destroys the
// follower as well.
class FollowerCapture final : public MeetingBusCapture {
public:
    explicit FollowerCapture(devices::MeetingBusFollower follower) : follower_(std::move(follower)) {}
    MeetingAudioStatus status() const override {
        const devices::MeetingBusStatus status = devices::read_meeting_bus_status(follower_);
        // The order follows MeetingAudioStatus: error becomes message, reconnects becomes
        // interruptions.
        return {status.error, status.reconnects, status.ready};
    }

private:
    devices::MeetingBusFollower follower_;
};

// Tests for equality, so any other number counts as superseded, whether lower or higher. The
// acquire load also makes visible what a thread wrote before publishing this number with a release
// store.
bool capture_is_current(const OwnerCounter& counter, std::uint64_t selection) {
    return counter->load(std::memory_order_acquire) == selection;
}

}  // namespace

MeetingBusStarter meeting_bus_follower_starter() {
    return [](BusReopenContext context) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
        auto follower = devices::spawn_meeting_bus_follower(std::move(context));
        if (!follower) return fail(std::move(follower.error()));
        return std::unique_ptr<MeetingBusCapture>(std::make_unique<FollowerCapture>(std::move(*follower)));
    };
}

ListenCaptureState::ListenCaptureState(OwnerCounter selection_counter) : selection(std::move(selection_counter)) {}

// Stops the capture explicitly while all members still exist, so the child is killed and its end
// logged before its handle goes.
ListenCaptureState::~ListenCaptureState() { stop_listen_capture(*this); }

Result<std::optional<std::vector<std::string>>, std::string> host_capture_arguments(const AudioSource& source,
                                                                                    std::uint32_t own_pid) {
    // With own pid 42, the system source gives "--target system --exclude-pids 42". An application
    // with pid 900 and start time 777 gives "--target pid:900 --exclude-pids 42 --expected-exe
    // <exe> --expected-start 777".
    std::vector<std::string> arguments{"--target"};
    if (std::holds_alternative<SystemSource>(source.value)) {
        arguments.push_back("system");
        arguments.insert(arguments.end(), {"--exclude-pids", std::to_string(own_pid)});
        return arguments;
    }
    const auto* app = std::get_if<RunningAppSource>(&source.value);
    // An empty optional is a success, not an error; start_listen_capture turns it into a plain
    // false.
    if (app == nullptr) return std::optional<std::vector<std::string>>{};
    // The system can give a pid to a later process, so the number alone does not identify the
    // application; the start time and exe go along with it.
    if (!app->start_time) return fail(std::string(kMissingIdentityText));
    arguments.push_back(fmt::format("pid:{}", app->pid));
    arguments.insert(arguments.end(), {"--exclude-pids", std::to_string(own_pid), "--expected-exe", app->exe,
                                       "--expected-start", std::to_string(*app->start_time)});
    return arguments;
}

void stop_listen_capture(ListenCaptureState& state) {
    // Does nothing when no follower runs, and happens before the child check because either kind
    // of capture may be the active one.
    state.meeting_bus.reset();
    if (!state.child) return;
    // Moving the handle out empties state.child at once, so a second call returns early and
    // reports nothing twice.
    std::unique_ptr<platform::ChildProcess> child = std::move(state.child);
    // Read before the kill, for the log line written after the process is gone.
    const platform::Pid pid = child->pid();
    const auto ended = child->kill();
    const std::string status = ended ? fmt::format("Ok({})", ended->display()) : fmt::format("Err({})", ended.error().display());
    log_linef(LogStream::Out, "ORVANE_TAP_CHILD", "reaped pid={} status={}", pid, status);
    // The pipe ends went to the readers; the handle itself goes here.
}

Result<bool, std::string> start_listen_capture(ListenCaptureState& state, std::uint64_t selection,
                                               const AudioSource& source, const CaptureContext& context) {
    // Must come before the stop: a request that has been overtaken would otherwise tear down the
    // capture of the newer selection.
    if (!capture_is_current(state.selection, selection)) return false;
    stop_listen_capture(state);
    // Readers of the previous capture may still hold the old flag. Setting it late then leaves the
    // new capture unmarked, which clearing the shared flag in place would not ensure.
    state.interrupted = std::make_shared<std::atomic<bool>>(false);

    // Nothing is left to start, but the previous capture has already been stopped above, which is
    // all that switching to off requires.
    if (std::holds_alternative<OffSource>(source.value) || std::holds_alternative<StoppedAppSource>(source.value)) {
        return false;
    }
    if (std::holds_alternative<MeetingBusSource>(source.value)) {
        BusReopenContext bus;
        bus.target = std::make_shared<BusTarget>();
        // The counter and this selection's number travel together, as they do for the host readers
        // below.
        bus.target->owner = state.selection;
        bus.target->sender = context.sender;
        bus.target->token = selection;
        // An empty std::function throws when called, so it is tested first and the device layer's
        // starter takes its place.
        auto started = context.start_meeting_bus ? context.start_meeting_bus(std::move(bus))
                                                 : meeting_bus_follower_starter()(std::move(bus));
        if (!started) return fail(std::move(started.error()));
        state.meeting_bus = std::move(*started);
        // False here is no failure: the follower is kept in the state and may become ready later,
        // which its status then shows.
        return state.meeting_bus->status().ready;
    }

    const auto arguments = ORVANE_TRY(host_capture_arguments(source, context.own_pid));
    if (!arguments) return false;
    platform::ChildSpec spec;
    spec.program = platform::path_text(context.host);
    // A name without a slash could be searched for on PATH, so "host" becomes "./host".
    if (spec.program.find('/') == std::string::npos) spec.program = "./" + spec.program;
    spec.arguments = *arguments;
    // Both streams are pipes and each gets its own reader thread, since a child blocks once a pipe
    // that nobody drains is full.
    spec.stdout_stream = platform::ChildStdio::pipe();
    spec.stderr_stream = platform::ChildStdio::pipe();
    spec.passed_variables = audio_sources::audio_host_variables();
    auto spawned = context.start_child ? context.start_child(spec) : platform::system_launcher()->spawn(spec);
    if (!spawned) return fail(spawned.error().display());
    std::unique_ptr<platform::ChildProcess> child = std::move(*spawned);

    // A start that fails from here on keeps no child: kill one that may still run, reap it.
    auto give_up = [&child](std::string text) -> Result<bool, std::string> {
        (void)child->kill();
        return fail(std::move(text));
    };

    const audio_sources::SharedSampleRate rate;
    // Only the system source and running applications get this far, so the second value stands for
    // an application.
    const std::uint8_t source_code = std::holds_alternative<SystemSource>(source.value) ? 3 : 2;

    audio_sources::HostPcmReader pcm;
    // Taking the pipe end out of the child handle lets the reader keep it independently of how
    // long that handle lives.
    platform::UniqueFd out = child->take_stdout();
    pcm.capture_generation = state.selection;
    pcm.generation = selection;
    pcm.sender = context.sender;
    pcm.sample_rate = rate.value();
    // The same flag goes to the event reader as capture_failed, so either reader can mark this
    // capture as broken.
    pcm.ended = state.interrupted;
    pcm.commands = context.commands;
    pcm.post_to_ui = context.post_to_ui;
    pcm.show_capture_interrupted = context.show_capture_interrupted;
    pcm.source_code = source_code;

    audio_sources::HostEventReader events;
    platform::UniqueFd err = child->take_stderr();
    events.selection_counter = state.selection;
    events.selection = selection;
    events.capture_failed = state.interrupted;
    events.commands = context.commands;
    events.sample_rate = rate;
    events.post_to_ui = context.post_to_ui;
    events.show_no_permission = context.show_no_permission;
    events.show_capture_failed = context.show_capture_failed;

    // Each reader owns its pipe end from the moment its thread starts; a reader that could not
    // start leaves its end here to be closed.
    auto pcm_fd = std::make_shared<platform::UniqueFd>(std::move(out));
    auto started_pcm = spawn_task_thread([pcm_fd, pcm = std::move(pcm)]() mutable {
        // release empties the holder, so destroying it later does not close the descriptor the
        // reader is using.
        pcm.fd = pcm_fd->release();
        audio_sources::run_host_pcm_reader(std::move(pcm));
    });
    if (!started_pcm) return give_up(started_pcm.error());
    auto err_fd = std::make_shared<platform::UniqueFd>(std::move(err));
    auto started_events = spawn_task_thread([err_fd, events = std::move(events)]() mutable {
        events.fd = err_fd->release();
        audio_sources::run_host_event_reader(std::move(events));
    });
    // The PCM reader is already running at this point; killing the child takes away the process
    // that writes to its pipe.
    if (!started_events) return give_up(started_events.error());

    // Catches a host that ended at once, for instance because it refused its arguments. The
    // question does not wait, so an exit after this moment is not noticed here, and an exit with a
    // success status still counts as a failed start.
    auto exited = child->try_wait();
    if (!exited) return give_up("capture helper startup wait: " + exited.error().display());
    // An ended child was reaped by the question itself.
    if (*exited) return fail("capture helper exited during startup: " + (*exited)->display());
    // Last step, so on every error path above state.child is still empty and a later stop finds no
    // child to kill.
    state.child = std::move(child);
    return true;
}

}  // namespace orvane::workers
