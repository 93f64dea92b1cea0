/*
 * Runs a private D-Bus system bus for tests, with either a real rtkit-daemon or a scripted
 * RealtimeKit on it, and a polkit authority whose answer the test picks. SystemBus::start makes a
 * temporary folder, writes the bus configuration into it and launches dbus-daemon; the other start
 * methods then put services on that bus. The daemons are child processes whose output goes into a
 * PipeLog, while each fake service is a Peer with its own connection and thread. Peer handlers
 * record what they were asked in event lists, which share one mutex with the accessors that tests
 * read them through. The destructor takes services down before the bus they are connected to, and
 * removes the folder last.
 */
#include "orvane/fakes/system_bus.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/test/bounded_wait.hpp"

extern char** environ;

namespace orvane::fakes {

namespace {

using namespace std::chrono_literals;

constexpr const char* kRealtimeKitProgram = "/usr/libexec/rtkit-daemon";
constexpr const char* kRealtimeKitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kRealtimeKitObject = "/org/freedesktop/RealtimeKit1";
constexpr const char* kAuthorityName = "org.freedesktop.PolicyKit1";
constexpr const char* kAuthorityObject = "/org/freedesktop/PolicyKit1/Authority";
// A daemon on a machine busy with the rest of the suite may take seconds to come up.
constexpr std::chrono::milliseconds kStartLimit{30'000};

// The default policy of Debian's system bus (/usr/share/dbus-1/system.conf), the services'
// policies beside it, and the stand-in authority's name for root: Debian's policy gives that name
// to the polkitd user alone. Debian's file names the policy folder relative to itself
// (<includedir>system.d</includedir>), so this copy names it whole.
std::string bus_configuration(const std::string& socket) {
    // Within a policy the last matching rule wins, so order matters: method calls are denied first
    // and then allowed for the bus driver, and the denial of UpdateActivationEnvironment has to
    // follow the allow for its interface. The socket path is pasted in without XML escaping, so it
    // must hold no markup characters. The root policy judges the user of the connection, so the
    // process that runs the authority Peer has to be root to own that name.
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" + socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"
          send_member="UpdateActivationEnvironment"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <policy user="root">
    <allow own=")" + std::string(kAuthorityName) + R"("/>
  </policy>
</busconfig>
)";
}

// Flushes before closing, so a reply queued just before the connection goes away is still sent.
struct CloseBus {
    void operator()(sd_bus* bus) const noexcept { sd_bus_flush_close_unref(bus); }
};
using BusRef = std::unique_ptr<sd_bus, CloseBus>;

// A connection to the bus at `address`, its greeting done; none when it cannot be had.
BusRef connect_to(const std::string& address) {
    sd_bus* made = nullptr;
    if (sd_bus_new(&made) < 0) return {};
    // Owned from here on, so the failure return below releases it.
    BusRef bus(made);
    // Both settings must come before sd_bus_start. Being a bus client makes sd-bus send the Hello
    // call, without which a message bus routes nothing for the connection.
    if (sd_bus_set_address(bus.get(), address.c_str()) < 0 || sd_bus_set_bus_client(bus.get(), 1) < 0 ||
        sd_bus_start(bus.get()) < 0) {
        return {};
    }
    return bus;
}

// Asks the bus driver over a fresh connection each time. Every failure, from connecting to reading
// the reply, counts as "not owned", which suits wait_for_owner: it simply asks again until its
// limit.
bool name_has_owner(const std::string& address, const char* name) {
    const BusRef bus = connect_to(address);
    if (!bus) return false;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameHasOwner", nullptr, &reply, "s", name);
    // An int rather than a bool, because sd-bus writes a whole int for type "b".
    int owned = 0;
    if (called >= 0 && sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
    // Also reached after a failed call, when reply is still null; the unref accepts that.
    sd_bus_message_unref(reply);
    return owned != 0;
}

// A pipe whose read end a PipeReader drains into a text, so its writer never blocks.
class PipeLog {
public:
    // On failure nothing is set and errno is left from pipe2, which the callers put in their
    // message.
    bool open() {
        int fds[2];
        // Close-on-exec keeps both ends from leaking into other programs, whose copy of the write
        // end would hold off the end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        write_end_ = fds[1];
        reader_.emplace(
            fds[0],
            [this](std::string_view piece) {
                std::lock_guard lock(mutex_);
                text_ += piece;
            },
            "a system bus daemon's output");
        return true;
    }
    // Closing our write end first lets the reader meet the end of the pipe; reader_ itself is
    // destroyed afterwards.
    ~PipeLog() { close_write_end(); }
    int write_end() const { return write_end_; }
    // Once the child has its copy.
    void close_write_end() {
        if (write_end_ >= 0) ::close(write_end_);
        // Marks the end as closed, so the later calls from stop() and the destructor do not close
        // a descriptor number that may have been reused.
        write_end_ = -1;
    }
    // Returns a copy taken under the lock, since the reader may append at any moment.
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Our write end has to go first: while it is open the pipe has no end of file, even with the
    // child gone. Does no harm on a log that was never opened, where reader_ is empty.
    void stop() {
        close_write_end();
        if (reader_) reader_->stop(2s);
    }

private:
    int write_end_ = -1;
    mutable std::mutex mutex_;
    std::string text_;
    // Declared last so that it is destroyed first: its callback uses mutex_ and text_.
    std::optional<test::PipeReader> reader_;
};

// A service of the test on the bus: its own connection, on a thread of its own, owning `name`
// and handing every method call to `path` to its handler (which answers or not).
class Peer {
public:
    using Handler = std::function<void(sd_bus_message*)>;

    Peer(std::string address, std::string name, std::string path, Handler handler)
        : address_(std::move(address)), name_(std::move(name)), path_(std::move(path)), handler_(std::move(handler)) {}
    ~Peer() {
        // The flag must be set before the join, because run() leaves its loop on it. An idle
        // thread sees it after at most one 20 ms wait.
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // The thread and the sd-bus object registration both hold this pointer, so a Peer must stay
    // where it was made.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Returns once the name is owned and the object is served, so a client may call straight away.
    // run() reports through the promise: an empty text means ready, anything else is the reason
    // for failure.
    Status<std::string> start() {
        std::promise<std::string> ready;
        auto started = ready.get_future();
        // The promise moves into the thread's own closure, so it stays valid for run() even if
        // start() has stopped waiting.
        thread_ = test::BoundedThread([this, ready = std::move(ready)]() mutable { run(ready); },
                                      "a stand-in on the private system bus");
        const std::string failure = test::get_within(started, kStartLimit, "a stand-in to own its name");
        if (!failure.empty()) return fail(failure);
        return {};
    }

private:
    // Returning 1 tells sd-bus the call is dealt with. With 0 it would look for another handler
    // and finally send an error itself, which would break a handler that stays silent on purpose.
    static int on_call(sd_bus_message* message, void* userdata, sd_bus_error*) {
        static_cast<Peer*>(userdata)->handler_(message);
        return 1;
    }

    // The connection is made, used and closed on this thread alone, as an sd-bus connection is not
    // made for sharing; handlers therefore run here too, one at a time. Each path sets the promise
    // exactly once.
    void run(std::promise<std::string>& ready) {
        BusRef bus = connect_to(address_);
        if (!bus) {
            ready.set_value("cannot connect to " + address_);
            return;
        }
        // No flags means no queueing: if another connection has the name, this fails at once
        // instead of waiting in line.
        const int owned = sd_bus_request_name(bus.get(), name_.c_str(), 0);
        if (owned < 0) {
            ready.set_value("cannot own " + name_ + ": " + std::strerror(-owned));
            return;
        }
        // A call that arrives between owning the name and this line is not lost: it stays queued
        // until sd_bus_process below, which then finds the object.
        if (sd_bus_add_object(bus.get(), nullptr, path_.c_str(), &Peer::on_call, this) < 0) {
            ready.set_value("cannot serve " + path_);
            return;
        }
        ready.set_value("");
        while (!stop_.load()) {
            const int processed = sd_bus_process(bus.get(), nullptr);
            if (processed < 0) return;
            // A positive result means there may be more to handle, so the wait comes only when
            // nothing was pending. The time is in microseconds: 20 ms, which bounds how late stop_
            // is noticed.
            if (processed == 0) (void)sd_bus_wait(bus.get(), 20'000);
        }
    }

    std::string address_, name_, path_;
    Handler handler_;
    std::atomic<bool> stop_{false};
    test::BoundedThread thread_;
};

// The subject of a CheckAuthorization question: its kind and, for a process, its id.
std::pair<std::string, std::uint32_t> read_subject(sd_bus_message* message) {
    // Points into the message once read; the returned pair holds a copy, so it outlives the
    // message.
    const char* kind = "";
    std::uint32_t pid = 0;
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_STRUCT, "sa{sv}") < 0 ||
        sd_bus_message_read(message, "s", &kind) < 0 || sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") < 0) {
        return {kind, pid};
    }
    // Entering returns 0 at the end of the array, which ends the loop. A subject ("unix-process",
    // {"pid": 4711, "start-time": 9}) gives {"unix-process", 4711}: the first entry is read, the
    // second skipped. Without a pid entry the id stays 0. The two exits after the loop leave the
    // array and then the struct, so the caller's next read gets the action.
    while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = "";
        (void)sd_bus_message_read(message, "s", &key);
        // A value that is not taken must be skipped, since a container cannot be left before it is
        // read to its end. That covers other keys and a pid that is not a uint32.
        if (std::strcmp(key, "pid") != 0 || sd_bus_message_read(message, "v", "u", &pid) < 0) {
            (void)sd_bus_message_skip(message, "v");
        }
        (void)sd_bus_message_exit_container(message);
    }
    (void)sd_bus_message_exit_container(message);
    (void)sd_bus_message_exit_container(message);
    return {kind, pid};
}

}  // namespace

struct SystemBus::Impl {
    std::filesystem::path folder;
    std::string address;
    PipeLog bus_output;
    std::optional<ChildProcess> bus;
    PipeLog realtime_kit_log;
    std::optional<ChildProcess> realtime_kit;

    // Guards the answer and both event lists, which Peer threads and the test's threads use at
    // once. The folder and address are set in start(), before any Peer exists, and are read
    // without it.
    mutable std::mutex mutex;
    AuthorityAnswer authority_answer = AuthorityAnswer::Grant;
    std::vector<std::string> authority_events;
    std::vector<std::string> scripted_events;
    // Declared last: their threads, which use the members above, end first.
    std::unique_ptr<Peer> authority;
    std::unique_ptr<Peer> scripted;

    // Takes the mutex itself, so the caller must not hold it: std::mutex is not recursive.
    void note(std::vector<std::string>& events, std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }

    // The caller's environment with the system bus address replaced. An inherited entry is dropped
    // rather than left beside the new one, since a lookup could find it first and lead the child
    // to the machine's own bus.
    std::vector<std::string> environment() const {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // 24 is the length of the prefix with its "=", so a variable whose name merely begins
            // the same way is kept.
            if (std::strncmp(*entry, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0) variables.emplace_back(*entry);
        }
        variables.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address);
        return variables;
    }

    Status<std::string> wait_for_owner(const char* name, const std::string& what) {
        if (test::wait_until([&] { return name_has_owner(address, name); }, kStartLimit, what + " to own " + name)) {
            return {};
        }
        return fail(what + " did not take " + name + " on the private system bus");
    }

    // Runs on the authority Peer's thread. Calls other than CheckAuthorization get an error and
    // are not recorded.
    void answer_check_authorization(sd_bus_message* message) {
        if (sd_bus_message_is_method_call(message, "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization") <= 0) {
            (void)sd_bus_reply_method_errorf(message, SD_BUS_ERROR_UNKNOWN_METHOD, "not served by the stand-in");
            return;
        }
        const auto [kind, pid] = read_subject(message);
        const char* action = "";
        (void)sd_bus_message_read(message, "s", &action);
        // Read afresh for each question, so set_authority_answer takes effect from the next one.
        // The lock ends before note(), which takes it again.
        AuthorityAnswer answer;
        {
            std::lock_guard lock(mutex);
            answer = authority_answer;
        }
        const bool granted = answer == AuthorityAnswer::Grant;
        // Recorded before the reply goes out, so a client that has its answer already finds the
        // event in the list.
        note(authority_events, "CheckAuthorization action=" + std::string(action) + " subject=" + kind +
                                   " pid=" + std::to_string(pid) + " answer=" + (granted ? "grant" : "refuse"));
        // (is_authorized, is_challenge, details)
        (void)sd_bus_reply_method_return(message, "(bba{ss})", granted ? 1 : 0, 0, 0);
    }

    // Runs on the scripted Peer's thread and notes each call before replying, so the events are
    // there once the client hears back.
    void answer_scripted(ScriptedRealtimeKit script, RealtimeKitLimits limits, sd_bus_message* message) {
        const char* member = sd_bus_message_get_member(message);
        const std::string called = member != nullptr ? member : "";
        // No reply at all: the caller waits until its own time limit runs out.
        if (script == ScriptedRealtimeKit::Silent) {
            note(scripted_events, called);
            return;
        }
        if (sd_bus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get") > 0) {
            const char* interface = "";
            const char* name = "";
            (void)sd_bus_message_read(message, "ss", &interface, &name);
            note(scripted_events, "Get " + std::string(name));
            if (std::strcmp(name, "MaxRealtimePriority") == 0) {
                (void)sd_bus_reply_method_return(message, "v", "i", static_cast<std::int32_t>(limits.max_realtime_priority));
            } else if (std::strcmp(name, "RTTimeUSecMax") == 0) {
                (void)sd_bus_reply_method_return(message, "v", "x", limits.rttime_usec_max);
            } else {
                (void)sd_bus_reply_method_errorf(message, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
            }
            return;
        }
        // Recorded but refused as unknown, as a service without this method would do, so a client
        // has to fall back on MakeThreadRealtime to get its priority.
        if (sd_bus_message_is_method_call(message, kRealtimeKitName, "MakeThreadRealtimeWithPID") > 0) {
            std::uint64_t pid = 0, thread = 0;
            std::uint32_t priority = 0;
            (void)sd_bus_message_read(message, "ttu", &pid, &thread, &priority);
            note(scripted_events, "MakeThreadRealtimeWithPID pid=" + std::to_string(pid) + " thread=" +
                                      std::to_string(thread) + " priority=" + std::to_string(priority));
            (void)sd_bus_reply_method_errorf(message, SD_BUS_ERROR_UNKNOWN_METHOD, "older than MakeThreadRealtimeWithPID");
            return;
        }
        if (sd_bus_message_is_method_call(message, kRealtimeKitName, "MakeThreadRealtime") > 0) {
            std::uint64_t thread = 0;
            std::uint32_t priority = 0;
            (void)sd_bus_message_read(message, "tu", &thread, &priority);
            note(scripted_events, "MakeThreadRealtime thread=" + std::to_string(thread) +
                                      " priority=" + std::to_string(priority));
            // The change is real: this process asks the kernel to reschedule the client's thread,
            // so it needs the privilege to do so. On Linux a thread id here affects that one
            // thread, and the reset-on-fork flag keeps what it later creates from inheriting the
            // realtime policy.
            sched_param param{};
            param.sched_priority = static_cast<int>(priority);
            // With a limit of 20, priority 20 goes on to the kernel, while 0 and 21 are refused
            // here.
            if (priority < 1 || static_cast<int>(priority) > limits.max_realtime_priority) {
                note(scripted_events, "refused: priority out of range");
                (void)sd_bus_reply_method_errorf(message, SD_BUS_ERROR_INVALID_ARGS, "priority out of range");
            } else if (::sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
                // Saved at once, because the calls below may change errno before the reply needs
                // it.
                const int error = errno;
                note(scripted_events, std::string("refused: ") + std::strerror(error));
                (void)sd_bus_reply_method_errno(message, error, nullptr);
            } else {
                note(scripted_events, "granted");
                (void)sd_bus_reply_method_return(message, "");
            }
            return;
        }
        note(scripted_events, called);
        (void)sd_bus_reply_method_errorf(message, SD_BUS_ERROR_UNKNOWN_METHOD, "not scripted");
    }
};

SystemBus::SystemBus() : impl_(std::make_unique<Impl>()) {}

// Peers go first, while the bus still runs, which also ends the threads that use Impl. Each daemon
// stops before its log, so that its copy of the write end is closed and the reader can drain the
// last output. This also runs after a start() that failed halfway, hence the checks for parts that
// were never made.
SystemBus::~SystemBus() {
    impl_->authority.reset();
    impl_->scripted.reset();
    if (impl_->realtime_kit) impl_->realtime_kit->stop();
    impl_->realtime_kit_log.stop();
    if (impl_->bus) impl_->bus->stop();
    impl_->bus_output.stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!impl_->folder.empty()) std::filesystem::remove_all(impl_->folder, ignored);
}

Result<std::unique_ptr<SystemBus>, std::string> SystemBus::start() {
    // Owned from the start, so each early return below cleans up through the destructor.
    std::unique_ptr<SystemBus> made(new SystemBus());
    Impl& bus = *made->impl_;
    char pattern[] = "/tmp/orvane-system-bus.XXXXXX";
    // Replaces the X's in pattern with a unique name and creates the folder with mode 0700, which
    // the chmod below widens.
    if (::mkdtemp(pattern) == nullptr) return fail(std::string("mkdtemp: ") + std::strerror(errno));
    bus.folder = pattern;
    // The unprivileged clients and the service's own user reach the socket in it.
    if (::chmod(pattern, 0755) != 0) return fail(std::string("chmod: ") + std::strerror(errno));
    const auto socket = bus.folder / "system_bus_socket";
    bus.address = "unix:path=" + socket.string();
    const auto configuration = bus.folder / "system.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // dbus-daemon reads it.
    std::ofstream(configuration) << bus_configuration(socket.string());
    if (!bus.bus_output.open()) return fail(std::string("pipe: ") + std::strerror(errno));
    // The address is printed on descriptor 1, which is why the pipe goes in as standard output.
    // With --nofork the child is the daemon itself, so running() and stop() act on the right
    // process.
    auto daemon = ChildProcess::spawn_with_output(
        {"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--nopidfile", "--nosyslog",
         "--print-address=1"},
        bus.bus_output.write_end(), -1, bus.environment());
    bus.bus_output.close_write_end();
    if (!daemon) return fail(daemon.error());
    bus.bus = std::move(*daemon);
    // It prints its address once it listens.
    if (!test::wait_until([&] { return bus.bus_output.text().find('\n') != std::string::npos || !bus.bus->running(); },
                          kStartLimit, "the private system bus to listen") ||
        !bus.bus->running()) {
        // Reached when the time runs out and also when the daemon has exited, which ends the wait
        // early; a daemon that printed a line and then died counts as failed too.
        return fail("the private system bus did not start (dbus-daemon with " + configuration.string() + ")");
    }
    return made;
}

std::string SystemBus::address() const { return impl_->address; }

Status<std::string> SystemBus::start_realtime_kit(RealtimeKitLimits limits) {
    Impl& bus = *impl_;
    // The real daemon and the scripted one claim the same bus name, so a bus takes one or the
    // other.
    if (bus.realtime_kit || bus.scripted) return fail(std::string("a RealtimeKit already runs on this bus"));
    if (!bus.realtime_kit_log.open()) return fail(std::string("pipe: ") + std::strerror(errno));
    // With --stderr the daemon logs to standard error, so here the pipe goes in the other output
    // slot. --no-canary turns off its watchdog, which takes realtime scheduling away from threads
    // when the canary starves.
    auto daemon = ChildProcess::spawn_with_output(
        {kRealtimeKitProgram, "--no-canary", "--stderr",
         "--max-realtime-priority=" + std::to_string(limits.max_realtime_priority),
         "--rttime-usec-max=" + std::to_string(limits.rttime_usec_max)},
        -1, bus.realtime_kit_log.write_end(), bus.environment());
    bus.realtime_kit_log.close_write_end();
    if (!daemon) return fail(daemon.error());
    // Stored before the wait, so the destructor stops the process even if it never takes its name.
    bus.realtime_kit = std::move(*daemon);
    auto owned = bus.wait_for_owner(kRealtimeKitName, "rtkit-daemon");
    if (!owned) return fail(owned.error() + "; it wrote: " + bus.realtime_kit_log.text());
    return {};
}

std::string SystemBus::realtime_kit_log() const { return impl_->realtime_kit_log.text(); }

Status<std::string> SystemBus::start_authority(AuthorityAnswer answer) {
    Impl& bus = *impl_;
    if (bus.authority) return fail(std::string("the authority already runs"));
    // Set before the Peer starts, so the very first question gets this answer.
    set_authority_answer(answer);
    // The handler holds a reference to Impl, which lives on the heap and whose Peers are destroyed
    // before the rest of it.
    bus.authority = std::make_unique<Peer>(bus.address, kAuthorityName, kAuthorityObject,
                                           [&bus](sd_bus_message* message) { bus.answer_check_authorization(message); });
    return bus.authority->start();
}

// May be called at any time, with the authority running or not; questions already answered are
// unaffected.
void SystemBus::set_authority_answer(AuthorityAnswer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->authority_answer = answer;
}

std::vector<std::string> SystemBus::authority_events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->authority_events;
}

Status<std::string> SystemBus::start_scripted_realtime_kit(ScriptedRealtimeKit script, RealtimeKitLimits limits) {
    Impl& bus = *impl_;
    if (bus.realtime_kit || bus.scripted) return fail(std::string("a RealtimeKit already runs on this bus"));
    // The script and limits are copied into the handler and stay fixed for this Peer's life,
    // unlike the authority's answer.
    bus.scripted = std::make_unique<Peer>(
        bus.address, kRealtimeKitName, kRealtimeKitObject,
        [&bus, script, limits](sd_bus_message* message) { bus.answer_scripted(script, limits, message); });
    return bus.scripted->start();
}

// A copy under the lock, as the Peer's thread may be adding to the list.
std::vector<std::string> SystemBus::scripted_events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->scripted_events;
}

}  // namespace orvane::fakes
