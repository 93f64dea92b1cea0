// A private PulseAudio daemon for one test, started the way ./test starts the suite's daemon,
// with helpers to add and remove the program's virtual cables and test microphones, play
// tones into sinks and record sources. Tests that add cables, change a cable or change the
// default device use one of these so that tests running side by side never see each other's
// devices.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::fakes {

struct CommandOutput {
    int status = -1;
    std::string out;
    // The tail of what it said on standard error (error_tail's 20 KB).
    std::string err;
    // How it ended, in a failure's words ("exit status 23", "signal 6 (SIGABRT)", "did not end
    // within 60 s", "could not be started"), with its command line; for any end but exit
    // status 0, followed by the tail of its standard error when it said anything there.
    std::string ending;
};

// Runs a program with its arguments (no shell), both output streams read side by side; its exit
// status (-1 when it did not exit normally, could not start, or did not end within a minute,
// when it is killed), standard output, the tail of its standard error and how it ended.
CommandOutput run_command(const std::vector<std::string>& args);

// A child process that is ended and reaped on destruction (stop()).
class ChildProcess {
public:
    // Standard output goes to `stdout_path` when given, else to /dev/null.
    static Result<ChildProcess, std::string> spawn(const std::vector<std::string>& args,
                                                   std::optional<std::filesystem::path> stdout_path = std::nullopt);
    // With `stdout_fd` and `stderr_fd` (-1: /dev/null; the caller keeps and closes its copies) as
    // standard output and error, and `environment` ("NAME=value" each) as its whole environment.
    static Result<ChildProcess, std::string> spawn_with_output(const std::vector<std::string>& args, int stdout_fd,
                                                               int stderr_fd,
                                                               const std::vector<std::string>& environment);
    ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess() { stop(); }
    pid_t pid() const { return pid_; }
    // Sends SIGTERM and reaps the process; one that has not ended within 5 s (a parec of a
    // killed server spins and ignores it) gets SIGKILL. Idempotent.
    void stop();
    // True while the process has not exited (reaps it when it has).
    bool running();

private:
    friend class PulseDaemon;
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

// One cable as the device model has it: a null sink (render end) and a remap source on its
// monitor (capture end, "<sink>.capture").
struct CableSpec {
    std::string sink;
    std::string sink_description;
    std::string capture_description;
    std::string hardware_id;
    std::string driver_node;
    std::uint32_t render_rate = 48000;
    std::uint32_t capture_rate = 48000;
    // Extra "key=value" properties for both ends (such as orvane.driver_status=need-restart).
    std::vector<std::string> extra_properties;

    // The Speak cable (OrvaneVirtualMic) and the Listen cable (OrvaneMeetingBus).
    static CableSpec speak();
    static CableSpec listen();
};

// One sink or source as the server lists it.
struct PulseEnd {
    std::string name;
    bool render = false;
    std::string description;
    std::string sample_format;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::map<std::string, std::string> properties;

    // The property's value; empty when absent.
    std::string property(const std::string& key) const {
        const auto found = properties.find(key);
        return found != properties.end() ? found->second : std::string();
    }
};

class PulseDaemon {
public:
    // Starts a daemon with its own runtime folder and socket, waits until it answers, and
    // points PULSE_SERVER at it (so start it before anything connects). No devices.
    static Result<std::unique_ptr<PulseDaemon>, std::string> start();
    ~PulseDaemon();
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    const std::string& server() const { return server_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The server's process (a benchmark reads its CPU time); -1 while it does not run.
    pid_t server_pid() const { return daemon_ ? daemon_->pid() : -1; }

    // Kills the server at once (SIGKILL, as a crash or a restart of the sound server would end
    // it) and reaps it. Its devices go with it, and the readers of their monitors end.
    void kill_server();
    // Starts the server again on the same socket, without devices, and waits until it answers.
    Status<std::string> restart_server();

    // pactl against this daemon.
    CommandOutput pactl(std::vector<std::string> args) const;

    // Loads a module and returns its index.
    Result<std::uint32_t, std::string> load_module(const std::string& name, const std::vector<std::string>& args);
    Status<std::string> unload_module(std::uint32_t index);

    // Loads both ends of a cable (and keeps a low-latency reader on the sink's monitor, so the
    // sink never falls into idle 2-second blocks; see keep_monitor_readers). Returns the sink
    // module's index.
    Result<std::uint32_t, std::string> add_cable(const CableSpec& cable);
    // Unloads the cable's capture end and then its sink.
    Status<std::string> remove_cable(const std::string& sink);
    // Whether the sinks keep their low-latency monitor readers (add_cable's and add_sink's; on
    // at the start). Off ends them, and sinks added meanwhile get none, as on a user's machine,
    // where nothing reads a sink's monitor but the programs that use it (a benchmark measures the
    // sound server so); on starts them again on every such sink and returns once the server
    // lists them all.
    Status<std::string> keep_monitor_readers(bool on);

    // A test microphone: a null sink "<name>" with a remap source "<name>.capture" described as
    // `description`, fed by play_tone into the sink.
    Status<std::string> add_microphone(const std::string& name, const std::string& description);
    // A plain null sink (a speaker), optionally with extra sink properties.
    Status<std::string> add_sink(const std::string& name, const std::string& description,
                                 std::uint32_t rate = 48000, const std::vector<std::string>& properties = {});

    // paplay of a sine tone (mono, s16) into `sink`, running in the background.
    Result<ChildProcess, std::string> play_tone(const std::string& sink, double frequency, double seconds,
                                                double amplitude = 0.5);

    // parec of `source` as mono float32 at 48 kHz into a file of this daemon's folder; returns
    // once the server lists its recording stream.
    Result<ChildProcess, std::string> record(const std::string& source, const std::filesystem::path& file);

    // Every sink, then every source that is not a monitor, as pactl lists them.
    std::vector<PulseEnd> ends() const;
    // The end named `name` (sinks first); none when the server has none.
    std::optional<PulseEnd> end(const std::string& name) const;
    // The number of loaded modules.
    std::size_t module_count() const;

    // The sink inputs of process `pid` (their sink names).
    std::vector<std::string> sink_inputs_of(pid_t pid);
    // The sources its recording streams are on.
    std::vector<std::string> source_outputs_of(pid_t pid);

private:
    PulseDaemon() = default;
    // Starts the server from its script and waits until it answers.
    Status<std::string> launch();
    std::filesystem::path folder_;
    std::string server_;
    std::optional<ChildProcess> daemon_;
    // A reader on the monitor of each of `monitored_` while `monitor_readers_`.
    void read_monitor(const std::string& sink);
    void end_readers();
    std::vector<ChildProcess> readers_;
    std::vector<std::string> monitored_;
    bool monitor_readers_ = true;
    std::vector<std::pair<std::string, std::uint32_t>> modules_;  // sink name -> module index
    int tones_ = 0;
};

// Samples of a mono float32 file written by PulseDaemon::record.
std::vector<float> read_f32_file(const std::filesystem::path& file);

// Root mean square of the samples (0 for none).
double rms(const std::vector<float>& samples);

}  // namespace orvane::fakes
