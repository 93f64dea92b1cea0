// The request through RealtimeKit, tried as an ordinary desktop user makes it: a probe program run
// as nobody with RLIMIT_RTPRIO 0 (so the kernel's own route refuses first) asks on a private
// system bus, where the real rtkit-daemon asks a stand-in polkit authority.
#include "realtime_kit.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/fakes/system_bus.hpp"
#include "orvane/platform/thread_priority.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_start.hpp"

namespace orvane::platform::realtime_kit_test {
namespace {

using namespace std::chrono_literals;

using fakes::AuthorityAnswer;
using fakes::RealtimeKitLimits;
using fakes::ScriptedRealtimeKit;
using fakes::SystemBus;

constexpr const char* kAction = "org.freedesktop.RealtimeKit1.acquire-real-time";

// What the probe printed, by field ("outcome", "policy", "rttime", ...); empty when it printed
// nothing it should.
using ProbeLine = std::map<std::string, std::string>;

// Runs the probe as nobody (no CAP_SYS_NICE) with RLIMIT_RTPRIO 0 and, where given,
// `rttime_usec` as its RLIMIT_RTTIME (soft and hard), with `bus` as its system bus.
ProbeLine run_unprivileged_probe(const std::string& bus, int priority, std::optional<long> rttime_usec) {
    std::vector<std::string> command{"env", "DBUS_SYSTEM_BUS_ADDRESS=" + bus, "prlimit", "--rtprio=0:0"};
    if (rttime_usec) command.push_back("--rttime=" + std::to_string(*rttime_usec) + ":" + std::to_string(*rttime_usec));
    // 65534: Debian's nobody and nogroup.
    for (const char* part : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) command.emplace_back(part);
    command.emplace_back(build_paths::realtime_probe_program);
    command.push_back(std::to_string(priority));
    const fakes::CommandOutput output = fakes::run_command(command);
    ProbeLine fields;
    // A probe that did not end cleanly reports how it ended instead of its line.
    if (output.status != 0) return {{"ending", output.ending}};
    std::istringstream words(output.out);
    for (std::string word; words >> word;) {
        const auto equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

long took_ms(const ProbeLine& probe) { return probe.contains("took_ms") ? std::stol(probe.at("took_ms")) : -1; }

bool contains(const std::vector<std::string>& events, const std::string& event) {
    return std::ranges::find(events, event) != events.end();
}

std::string joined(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& event : events) text += "\n  " + event;
    return text;
}

// A Unix socket that takes connections into its backlog and never says a word: a bus that does
// not answer the handshake.
class SilentBus {
public:
    SilentBus() {
        char folder[] = "/tmp/orvane-silent-bus.XXXXXX";
        if (::mkdtemp(folder) == nullptr || ::chmod(folder, 0755) != 0) return;
        folder_ = folder;
        const std::string path = folder_ + "/socket";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Writable by all: the unprivileged client must reach it.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), 0777) != 0 || ::listen(fd_, 16) != 0) {
            return;
        }
        address_ = "unix:path=" + path;
    }
    ~SilentBus() {
        if (fd_ >= 0) ::close(fd_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    // Empty when it could not listen.
    const std::string& address() const { return address_; }

private:
    std::string folder_;
    std::string address_;
    int fd_ = -1;
};

// Where the request goes.
enum class Peer {
    RealService,  // rtkit-daemon, asking the stand-in authority
    NoService,    // a bus with nothing on it
    NoBus,        // no socket at the address
    SilentBus,    // a socket that never answers the bus's handshake
    Silent,       // a scripted service that never answers
    ThreadOnly,   // a scripted service older than MakeThreadRealtimeWithPID
};

struct Case {
    const char* name;
    Peer peer;
    AuthorityAnswer authority = AuthorityAnswer::Grant;
    RealtimeKitLimits limits = {};
    std::optional<long> rttime_before = std::nullopt;  // none: unlimited
    const char* outcome = "error:1";                   // as the probe prints it (1: EPERM)
    const char* rttime_after = "inf/inf";
};

TEST(RealtimeKit, AnOrdinaryUserIsGrantedThroughTheServiceOrRefusedQuietly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the system bus's services and to drop to nobody";
    if (const char* why = orvane::test::why_build_programs_cannot_start()) {
        GTEST_SKIP() << "its probe, a program of the build, is started through prlimit and setpriv: " << why;
    }
    const Case cases[] = {
        {"granted by the service", Peer::RealService, AuthorityAnswer::Grant, {}, std::nullopt, "granted:4",
         "200000/200000"},
        {"the service's top below the request: lowered to it", Peer::RealService, AuthorityAnswer::Grant,
         {.max_realtime_priority = 2}, std::nullopt, "granted:2", "200000/200000"},
        {"a higher RLIMIT_RTTIME is lowered to the service's", Peer::RealService, AuthorityAnswer::Grant, {}, 900'000,
         "granted:4", "200000/200000"},
        {"a lower RLIMIT_RTTIME stays", Peer::RealService, AuthorityAnswer::Grant, {}, 50'000, "granted:4",
         "50000/50000"},
        // The request is made, so the bound is set before the answer.
        {"refused by the authority", Peer::RealService, AuthorityAnswer::Refuse, {}, std::nullopt, "error:1",
         "200000/200000"},
        {"no service on the bus", Peer::NoService},
        {"no bus at all", Peer::NoBus},
        {"a service that never answers: the time limit ends the request", Peer::Silent},
        {"a bus that never answers the handshake: the time limit ends the request", Peer::SilentBus},
        {"a service that knows only MakeThreadRealtime", Peer::ThreadOnly, AuthorityAnswer::Grant, {}, std::nullopt,
         "granted:4", "200000/200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SystemBus> bus;
        std::optional<SilentBus> silent_bus;
        std::string address = "unix:path=/nonexistent/orvane-no-system-bus";
        if (c.peer == Peer::SilentBus) {
            address = silent_bus.emplace().address();
            ASSERT_FALSE(address.empty()) << "cannot listen on a Unix socket";
        } else if (c.peer != Peer::NoBus) {
            auto started = SystemBus::start();
            ASSERT_TRUE(started) << started.error();
            bus = std::move(*started);
            address = bus->address();
        }
        if (c.peer == Peer::RealService) {
            auto authority = bus->start_authority(c.authority);
            ASSERT_TRUE(authority) << authority.error();
            auto service = bus->start_realtime_kit(c.limits);
            ASSERT_TRUE(service) << service.error();
        } else if (c.peer == Peer::Silent || c.peer == Peer::ThreadOnly) {
            auto service = bus->start_scripted_realtime_kit(
                c.peer == Peer::Silent ? ScriptedRealtimeKit::Silent : ScriptedRealtimeKit::ThreadOnly, c.limits);
            ASSERT_TRUE(service) << service.error();
        }

        const ProbeLine probe = run_unprivileged_probe(address, 4, c.rttime_before);
        ASSERT_TRUE(probe.contains("outcome"))
            << (probe.contains("ending") ? "the probe " + probe.at("ending") : std::string("the probe printed nothing"));
        const std::string log = bus ? bus->realtime_kit_log() : std::string();
        EXPECT_EQ(probe.at("outcome"), c.outcome) << "rtkit-daemon wrote:\n" << log;
        const bool granted = std::string_view(c.outcome).starts_with("granted:");
        // Granted: the round-robin class at the priority granted, and a child of the thread starts
        // in the ordinary class. Refused: the thread keeps its scheduling.
        EXPECT_EQ(probe.at("policy"), granted ? "rr" : "other");
        EXPECT_EQ(probe.at("reset_on_fork"), granted ? "1" : "0");
        EXPECT_EQ(probe.at("priority"), granted ? std::string(c.outcome).substr(8) : "0");
        EXPECT_EQ(probe.at("rttime"), c.rttime_after);

        const std::string pid = probe.at("pid");
        if (c.peer == Peer::RealService) {
            // The service asked the authority about this very process.
            EXPECT_TRUE(contains(bus->authority_events(), "CheckAuthorization action=" + std::string(kAction) +
                                                              " subject=unix-process pid=" + pid + " answer=" +
                                                              (c.authority == AuthorityAnswer::Grant ? "grant" : "refuse")))
                << joined(bus->authority_events());
        }
        if (c.peer == Peer::ThreadOnly) {
            const auto events = bus->scripted_events();
            EXPECT_TRUE(contains(events, "MakeThreadRealtimeWithPID pid=" + pid + " thread=" + pid + " priority=4"))
                << joined(events);
            EXPECT_TRUE(contains(events, "MakeThreadRealtime thread=" + pid + " priority=4")) << joined(events);
            EXPECT_TRUE(contains(events, "granted")) << joined(events);
        }
        if (c.peer == Peer::Silent || c.peer == Peer::SilentBus) {
            if (bus) {
                EXPECT_TRUE(contains(bus->scripted_events(), "Get")) << joined(bus->scripted_events());
            }
            EXPECT_GE(took_ms(probe), kRealtimeKitTimeLimit.count());
            // The limit holds: the request ends at it, not at the library's own 25 s.
            EXPECT_LT(took_ms(probe), (kRealtimeKitTimeLimit + 5s).count());
        }
    }
}

TEST(RealtimeKit, RefusesNoThreadAndABadPriorityWithoutAsking) {
    EXPECT_EQ(ask_realtime_kit(SystemThreadId{}, 4), std::unexpected(EINVAL));
    EXPECT_EQ(ask_realtime_kit(current_system_thread(), 0), std::unexpected(EINVAL));
}

}  // namespace
}  // namespace orvane::platform::realtime_kit_test
