#include "orvane/fakes/pulse_daemon.hpp"

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_ending.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace orvane::fakes {

namespace {

using namespace std::chrono_literals;

std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

Result<pid_t, std::string> spawn_with(std::vector<std::string> args, int stdout_fd, char** env, int stderr_fd = -1) {
    auto argv = argv_of(args);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(std::string("fork: ") + std::strerror(error));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The child dies with the test process,
        // so a test killed at its time limit leaves no daemon or reader running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(stdout_fd >= 0 ? stdout_fd : ::open("/dev/null", O_WRONLY), 1);
        ::dup2(stderr_fd >= 0 ? stderr_fd : ::open("/dev/null", O_WRONLY), 2);
        ::execvpe(argv[0], argv.data(), env);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    // The report pipe closes at the exec (or carries its error): a child stuck before it is
    // ended rather than waited for.
    const auto reported = test::read_to_end(report[0], 30s);
    ::close(report[0]);
    if (!reported.ended) {
        test::kill_child(pid);
        return fail(std::string("gave up after 30 s waiting for ") + args[0] + " to start");
    }
    if (reported.text.size() == sizeof(int)) {
        int error = 0;
        std::memcpy(&error, reported.text.data(), sizeof error);
        test::end_child(pid);
        return fail(std::string("cannot start ") + args[0] + ": " + std::strerror(error));
    }
    return pid;
}

void write_tone_wav(const std::filesystem::path& path, double frequency, double seconds, double amplitude) {
    constexpr std::uint32_t kRate = 48000;
    const auto frames = static_cast<std::uint32_t>(seconds * kRate);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kRate);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))));
    }
}

std::string module_properties(const std::vector<std::string>& properties) {
    std::string joined;
    for (const auto& p : properties) {
        if (!joined.empty()) joined += ' ';
        joined += p;
    }
    return joined;
}

}  // namespace

CommandOutput run_command(const std::vector<std::string>& args) {
    std::string command_line;
    for (const auto& arg : args) command_line += (command_line.empty() ? "" : " ") + arg;
    CommandOutput result;
    result.ending = command_line + " could not be started";
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    auto pid = spawn_with(args, out[1], environ, err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (!pid) {
        ::close(out[0]);
        ::close(err[0]);
        result.ending += ": " + pid.error();
        return result;
    }
    // A command of these tests (pactl against a server that may be gone) answers within
    // seconds; one that does not is ended and counts as failed, naming itself.
    constexpr auto kLimit = 60s;
    const std::string seen = test::describe_process(*pid);
    auto read = test::read_both_to_end(out[0], err[0], kLimit);
    ::close(out[0]);
    ::close(err[0]);
    result.out = std::move(read.out.text);
    result.err = test::error_tail(read.err.text);
    const std::string said = result.err.empty() ? std::string() : "; its standard error ends:\n" + result.err;
    const auto reaped = read.out.ended && read.err.ended ? test::reap_within(*pid, 10s) : std::nullopt;
    if (!reaped) {
        std::fprintf(stderr, "ORVANE_TEST_WAIT gave up after %s waiting for %s to end; ended it\n",
                     test::seconds_text(kLimit).c_str(), seen.c_str());
        test::kill_child(*pid);
        result.ending = command_line + " " + test::not_ended_words(test::scaled(kLimit)) + " (killed then)" + said;
        return result;
    }
    result.status = WIFEXITED(*reaped) ? WEXITSTATUS(*reaped) : -1;
    result.ending = command_line + " ended with " + test::wait_status_words(*reaped) + (result.status == 0 ? "" : said);
    return result;
}

Result<ChildProcess, std::string> ChildProcess::spawn(const std::vector<std::string>& args,
                                                      std::optional<std::filesystem::path> stdout_path) {
    int fd = -1;
    if (stdout_path) {
        fd = ::open(stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return fail(std::string("cannot create ") + stdout_path->string());
    }
    auto pid = spawn_with(args, fd, environ);
    if (fd >= 0) ::close(fd);
    if (!pid) return fail(pid.error());
    return ChildProcess(*pid);
}

Result<ChildProcess, std::string> ChildProcess::spawn_with_output(const std::vector<std::string>& args, int stdout_fd,
                                                                  int stderr_fd,
                                                                  const std::vector<std::string>& environment) {
    std::vector<std::string> variables = environment;
    std::vector<char*> env;
    for (auto& variable : variables) env.push_back(variable.data());
    env.push_back(nullptr);
    auto pid = spawn_with(args, stdout_fd, env.data(), stderr_fd);
    if (!pid) return fail(pid.error());
    return ChildProcess(*pid);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    // A parec whose server was killed may spin without ending on SIGTERM: it gets SIGKILL.
    test::end_child(pid_);
    pid_ = -1;
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

CableSpec CableSpec::speak() {
    return CableSpec{"OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)", "OrvaneVirtualMic", "VBAudioVACWDM",
                     "orvane-speak-cable", 48000, 48000, {}};
}

CableSpec CableSpec::listen() {
    return CableSpec{"OrvaneMeetingBus", "OrvaneMeetingBus", "OrvaneMeetingBus (Orvane input)", "VBAudioHFVAIO",
                     "orvane-listen-cable", 48000, 48000, {}};
}

Result<std::unique_ptr<PulseDaemon>, std::string> PulseDaemon::start() {
    std::unique_ptr<PulseDaemon> daemon(new PulseDaemon());
    char pattern[] = "/tmp/orvane-pulse.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return fail(std::string("mkdtemp failed"));
    daemon->folder_ = pattern;
    const auto runtime = daemon->folder_ / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const auto socket = runtime / "native";
    daemon->server_ = "unix:" + socket.string();
    {
        std::ofstream out(daemon->folder_ / "daemon.pa");
        out << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket.string() << "\n";
    }
    ORVANE_TRY(daemon->launch());
    ::setenv("PULSE_SERVER", daemon->server_.c_str(), 1);
    return daemon;
}

Status<std::string> PulseDaemon::launch() {
    const auto runtime = folder_ / "runtime";
    const auto script = folder_ / "daemon.pa";
    // The daemon's own environment: its runtime folder and home inside the test's folder.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("XDG_RUNTIME_DIR=") || entry.starts_with("HOME=") || entry.starts_with("PULSE_")) continue;
        env_strings.emplace_back(entry);
    }
    env_strings.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env_strings.push_back("HOME=" + folder_.string());
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    auto pid = spawn_with({"pulseaudio", "-n", "--file=" + script.string(), "--system=false", "--exit-idle-time=-1",
                           "--disallow-exit", "--daemonize=no", "--use-pid-file=no",
                           "--log-target=file:" + (folder_ / "pulse.log").string()},
                          -1, env.data());
    if (!pid) return fail(pid.error());
    daemon_.emplace(ChildProcess(*pid));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (pactl({"info"}).status != 0) {
        if (!daemon_->running()) return fail(std::string("pulseaudio exited at start"));
        if (std::chrono::steady_clock::now() > deadline) return fail(std::string("pulseaudio did not answer"));
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

void PulseDaemon::kill_server() {
    if (daemon_ && daemon_->pid() > 0) ::kill(daemon_->pid(), SIGKILL);
    daemon_.reset();
    end_readers();
    monitored_.clear();
    modules_.clear();
}

Status<std::string> PulseDaemon::restart_server() {
    if (daemon_) return fail(std::string("the server still runs"));
    return launch();
}

PulseDaemon::~PulseDaemon() {
    end_readers();
    daemon_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

CommandOutput PulseDaemon::pactl(std::vector<std::string> args) const {
    args.insert(args.begin(), {"pactl", "-s", server_});
    return run_command(args);
}

Result<std::uint32_t, std::string> PulseDaemon::load_module(const std::string& name,
                                                            const std::vector<std::string>& args) {
    std::vector<std::string> command{"load-module", name};
    command.insert(command.end(), args.begin(), args.end());
    const auto loaded = pactl(command);
    std::uint32_t index = 0;
    const auto [at, ec] = std::from_chars(loaded.out.data(), loaded.out.data() + loaded.out.size(), index);
    if (loaded.status != 0 || ec != std::errc() || at == loaded.out.data()) {
        return fail("load-module " + name + " failed");
    }
    return index;
}

Status<std::string> PulseDaemon::unload_module(std::uint32_t index) {
    if (pactl({"unload-module", std::to_string(index)}).status != 0) {
        return fail("unload-module " + std::to_string(index) + " failed");
    }
    return {};
}

Result<std::uint32_t, std::string> PulseDaemon::add_cable(const CableSpec& cable) {
    std::vector<std::string> common{"orvane.hardware_id=" + cable.hardware_id, "orvane.driver_node=" + cable.driver_node};
    common.insert(common.end(), cable.extra_properties.begin(), cable.extra_properties.end());
    std::vector<std::string> sink_props{"device.description='" + cable.sink_description + "'", "device.form_factor=speaker"};
    sink_props.insert(sink_props.end(), common.begin(), common.end());
    std::vector<std::string> source_props{"device.description='" + cable.capture_description + "'"};
    source_props.insert(source_props.end(), common.begin(), common.end());
    const auto sink = ORVANE_TRY(load_module(
        "module-null-sink", {"sink_name=" + cable.sink, "rate=" + std::to_string(cable.render_rate), "channels=2",
                             "sink_properties=\"" + module_properties(sink_props) + "\""}));
    auto capture = load_module("module-remap-source",
                               {"source_name=" + cable.sink + ".capture", "master=" + cable.sink + ".monitor",
                                "rate=" + std::to_string(cable.capture_rate), "channels=2",
                                "source_properties=\"" + module_properties(source_props) + "\""});
    if (!capture) {
        (void)unload_module(sink);
        return fail(capture.error());
    }
    modules_.emplace_back(cable.sink + ".capture", *capture);
    modules_.emplace_back(cable.sink, sink);
    read_monitor(cable.sink);
    return sink;
}

void PulseDaemon::read_monitor(const std::string& sink) {
    monitored_.push_back(sink);
    if (!monitor_readers_) return;
    auto reader = ChildProcess::spawn({"parec", "-s", server_, "-d", sink + ".monitor", "--latency-msec=10", "--raw"});
    if (reader) readers_.push_back(std::move(*reader));
}

void PulseDaemon::end_readers() {
    // All readers are asked at once, so their graces run side by side, not one after another.
    for (auto& reader : readers_) {
        if (reader.pid() > 0) ::kill(reader.pid(), SIGTERM);
    }
    readers_.clear();
}

Status<std::string> PulseDaemon::keep_monitor_readers(bool on) {
    if (on == monitor_readers_) return {};
    monitor_readers_ = on;
    if (!on) {
        end_readers();
        return {};
    }
    const std::vector<std::string> sinks = std::exchange(monitored_, {});
    for (const std::string& sink : sinks) read_monitor(sink);
    // Returns once the server lists every reader's stream, so that what follows meets them.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    for (auto& reader : readers_) {
        const std::string own = "application.process.id = \"" + std::to_string(reader.pid()) + "\"";
        while (pactl({"list", "source-outputs"}).out.find(own) == std::string::npos) {
            if (!reader.running()) return fail(std::string("a monitor's reader ended before it was reading"));
            if (std::chrono::steady_clock::now() > limit) return fail(std::string("a monitor's reader never started"));
            std::this_thread::sleep_for(20ms);
        }
    }
    return {};
}

Status<std::string> PulseDaemon::remove_cable(const std::string& sink) {
    std::erase(monitored_, sink);
    for (const auto& name : {sink + ".capture", sink}) {
        for (auto it = modules_.begin(); it != modules_.end(); ++it) {
            if (it->first != name) continue;
            const std::uint32_t index = it->second;
            modules_.erase(it);
            // The capture end goes with its sink; a failure to unload it alone is fine.
            auto unloaded = unload_module(index);
            if (!unloaded && name == sink) return unloaded;
            break;
        }
    }
    return {};
}

Status<std::string> PulseDaemon::add_microphone(const std::string& name, const std::string& description) {
    ORVANE_TRY(add_sink(name, name + " feed"));
    const auto capture =
        ORVANE_TRY(load_module("module-remap-source", {"source_name=" + name + ".capture", "master=" + name + ".monitor",
                                                       "source_properties=\"device.description='" + description + "'\""}));
    modules_.emplace_back(name + ".capture", capture);
    return {};
}

Status<std::string> PulseDaemon::add_sink(const std::string& name, const std::string& description, std::uint32_t rate,
                                          const std::vector<std::string>& properties) {
    std::vector<std::string> props{"device.description='" + description + "'"};
    props.insert(props.end(), properties.begin(), properties.end());
    const auto index = ORVANE_TRY(load_module(
        "module-null-sink", {"sink_name=" + name, "rate=" + std::to_string(rate), "channels=2",
                             "sink_properties=\"" + module_properties(props) + "\""}));
    modules_.emplace_back(name, index);
    read_monitor(name);
    return {};
}

Result<ChildProcess, std::string> PulseDaemon::play_tone(const std::string& sink, double frequency, double seconds,
                                                         double amplitude) {
    const auto file = folder_ / ("tone" + std::to_string(++tones_) + ".wav");
    write_tone_wav(file, frequency, seconds, amplitude);
    return ChildProcess::spawn({"paplay", "-s", server_, "-d", sink, "--latency-msec=20", file.string()});
}

Result<ChildProcess, std::string> PulseDaemon::record(const std::string& source, const std::filesystem::path& file) {
    auto recorder = ChildProcess::spawn({"parec", "-s", server_, "-d", source, "--raw", "--format=float32le",
                                         "--rate=48000", "--channels=1", "--latency-msec=10"},
                                        file);
    if (!recorder) return recorder;
    // Returns once the server lists the recorder's stream: a test then plays knowing that its
    // first sample is heard (a parec still connecting would miss it on a busy machine).
    const std::string own = "application.process.id = \"" + std::to_string(recorder->pid()) + "\"";
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (pactl({"list", "source-outputs"}).out.find(own) == std::string::npos) {
        if (!recorder->running()) return fail("parec of " + source + " ended before it was recording");
        if (std::chrono::steady_clock::now() > limit) return fail("parec of " + source + " never started recording");
        std::this_thread::sleep_for(20ms);
    }
    return recorder;
}

namespace {

// The devices that `pid`'s streams are on, by name: `devices` and `streams` are pactl's list
// words ("sinks" / "sink-inputs"), `heading` a stream's first line and `device` the line that
// names its device by index.
std::vector<std::string> streams_of(const PulseDaemon& daemon, pid_t pid, const std::string& devices,
                                    const std::string& streams, std::string_view heading, std::string_view device) {
    std::map<std::string, std::string> device_names;
    {
        std::istringstream lines(daemon.pactl({"list", "short", devices}).out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string index, name;
            fields >> index >> name;
            device_names[index] = name;
        }
    }
    std::vector<std::string> found;
    std::istringstream lines(daemon.pactl({"list", streams}).out);
    std::string line, on;
    const std::string wanted = "application.process.id = \"" + std::to_string(pid) + "\"";
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(" \t");
        const std::string text = first == std::string::npos ? std::string() : line.substr(first);
        if (text.starts_with(heading)) on.clear();
        if (text.starts_with(device)) on = text.substr(device.size());
        if (text == wanted) found.push_back(device_names.contains(on) ? device_names[on] : on);
    }
    return found;
}

}  // namespace

std::vector<std::string> PulseDaemon::sink_inputs_of(pid_t pid) {
    return streams_of(*this, pid, "sinks", "sink-inputs", "Sink Input #", "Sink: ");
}

std::vector<std::string> PulseDaemon::source_outputs_of(pid_t pid) {
    return streams_of(*this, pid, "sources", "source-outputs", "Source Output #", "Source: ");
}

std::vector<float> read_f32_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    // An empty (or not yet written) recording has no buffer to copy from.
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

double rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

namespace {

// "s16le 2ch 48000Hz".
void read_sample_spec(const std::string& text, PulseEnd& end) {
    const auto first = text.find(' ');
    const auto second = text.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return;
    end.sample_format = text.substr(0, first);
    end.channels = static_cast<std::uint32_t>(std::strtoul(text.c_str() + first + 1, nullptr, 10));
    end.rate = static_cast<std::uint32_t>(std::strtoul(text.c_str() + second + 1, nullptr, 10));
}

void read_ends(const std::string& json_text, bool render, std::vector<PulseEnd>& out) {
    const auto list = nlohmann::json::parse(json_text, nullptr, false);
    if (!list.is_array()) return;
    for (const auto& item : list) {
        if (!render && item.contains("monitor_of_sink") && item["monitor_of_sink"].is_string() &&
            item["monitor_of_sink"].get<std::string>() != "n/a") {
            continue;
        }
        PulseEnd end;
        end.name = item.value("name", "");
        end.render = render;
        end.description = item.value("description", "");
        read_sample_spec(item.value("sample_specification", ""), end);
        if (item.contains("properties") && item["properties"].is_object()) {
            for (const auto& [key, value] : item["properties"].items()) {
                if (value.is_string()) end.properties[key] = value.get<std::string>();
            }
        }
        out.push_back(std::move(end));
    }
}

}  // namespace

std::vector<PulseEnd> PulseDaemon::ends() const {
    std::vector<PulseEnd> out;
    read_ends(pactl({"-f", "json", "list", "sinks"}).out, true, out);
    read_ends(pactl({"-f", "json", "list", "sources"}).out, false, out);
    return out;
}

std::optional<PulseEnd> PulseDaemon::end(const std::string& name) const {
    for (auto& end : ends()) {
        if (end.name == name) return end;
    }
    return std::nullopt;
}

std::size_t PulseDaemon::module_count() const {
    const auto listed = pactl({"list", "modules", "short"}).out;
    return static_cast<std::size_t>(std::count(listed.begin(), listed.end(), '\n'));
}

}  // namespace orvane::fakes
