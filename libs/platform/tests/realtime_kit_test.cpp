#include "realtime_kit.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "orvane/fakes/fake_realtime_kit.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane::platform::realtime_kit_test {
namespace {

using namespace std::chrono_literals;

using fakes::FakeRealtimeKit;
using fakes::FakeRealtimeKitOptions;
using fakes::RealtimeKitAnswer;

// The exit status of a child's request: the priority granted (1..95), or 100 + the error code;
// the codes below when something else went wrong.
constexpr int kMismatch = 99;         // the thread's scheduling does not match the outcome
constexpr int kNotUnprivileged = 98;  // the child could not drop its privileges
constexpr int kWrongRtTime = 96;      // RLIMIT_RTTIME is not what the request should leave
constexpr rlim_t kUnlimited = RLIM_INFINITY;

// A folder for the fake's socket that an unprivileged child can reach.
class SocketFolder {
public:
    SocketFolder() {
        char name[] = "/tmp/orvane-rtkit-XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
        if (!path_.empty()) ::chmod(path_.c_str(), 0755);
    }
    ~SocketFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    bool made() const { return !path_.empty(); }
    std::string socket() const { return path_ + "/system_bus_socket"; }

private:
    std::string path_;
};

struct ChildOutcome {
    int code = -1;
    pid_t pid = 0;
    std::chrono::steady_clock::duration took{};
};

// Runs `request` in a forked child that cannot take real-time scheduling from the kernel itself
// (RLIMIT_RTPRIO 0 and the unprivileged user nobody, so no CAP_SYS_NICE), with `bus` as its
// system bus and `rttime` as its RLIMIT_RTTIME beforehand. The child checks that its thread runs
// as the outcome says and, when granted, that RLIMIT_RTTIME (soft and hard) is `rttime_after`.
ChildOutcome unprivileged_child(const std::string& bus, rlim_t rttime, rlim_t rttime_after,
                                const std::function<OsResult<int>()>& request) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit no_priority{0, 0};
        const rlimit cpu_time{rttime, rttime};
        if (::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1) != 0 || ::setrlimit(RLIMIT_RTPRIO, &no_priority) != 0 ||
            ::setrlimit(RLIMIT_RTTIME, &cpu_time) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(kNotUnprivileged);
        }
        const OsResult<int> granted = request();
        const auto now = thread_scheduling(current_system_thread());
        if (!now) ::_exit(kMismatch);
        if (!granted) ::_exit(*now == ThreadScheduling{} ? 100 + granted.error() : kMismatch);
        if (*now != ThreadScheduling{true, *granted}) ::_exit(kMismatch);
        rlimit after{};
        if (::getrlimit(RLIMIT_RTTIME, &after) != 0 || after.rlim_cur != rttime_after || after.rlim_max != rttime_after) {
            ::_exit(kWrongRtTime);
        }
        ::_exit(*granted);
    }
    ChildOutcome outcome;
    outcome.pid = child;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    outcome.took = std::chrono::steady_clock::now() - start;
    return outcome;
}

OsResult<int> request_for_this_thread() { return request_realtime_scheduling(current_system_thread(), 4); }

bool has_event(const FakeRealtimeKit& service, const std::string& event) {
    const auto events = service.events();
    return std::ranges::find(events, event) != events.end();
}

TEST(RealtimeKit, AnUnprivilegedProcessIsGrantedThroughTheServiceAtThePriorityItAllows) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up an unprivileged child and to grant as the service";
    struct Case {
        const char* name;
        std::int32_t service_top;
        RealtimeKitAnswer answer;
        rlim_t rttime_before;
        int expected;
        rlim_t rttime_after;
        bool abstract = false;  // the bus in the abstract socket namespace
    };
    const Case cases[] = {
        {"the service's top above the request", 20, RealtimeKitAnswer::Grant, kUnlimited, 4, 200'000},
        {"the service's top below the request: lowered to it", 2, RealtimeKitAnswer::Grant, kUnlimited, 2, 200'000},
        {"a higher RLIMIT_RTTIME is lowered to the service's", 20, RealtimeKitAnswer::Grant, 900'000, 4, 200'000},
        {"a lower RLIMIT_RTTIME stays", 20, RealtimeKitAnswer::Grant, 50'000, 4, 50'000},
        {"a service that knows only MakeThreadRealtime", 20, RealtimeKitAnswer::GrantByThreadOnly, kUnlimited, 4,
         200'000},
        {"a bus in the abstract socket namespace", 20, RealtimeKitAnswer::Grant, kUnlimited, 4, 200'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketFolder folder;
        ASSERT_TRUE(folder.made());
        const std::string socket =
            c.abstract ? "@orvane-rtkit-test-" + std::to_string(::getpid()) : folder.socket();
        FakeRealtimeKit service(FakeRealtimeKitOptions{.socket_path = socket,
                                                       .max_realtime_priority = c.service_top,
                                                       .rttime_usec_max = 200'000,
                                                       .answer = c.answer});
        const ChildOutcome outcome =
            unprivileged_child(service.address(), c.rttime_before, c.rttime_after, request_for_this_thread);
        EXPECT_EQ(outcome.code, c.expected);
        const std::string pid = std::to_string(outcome.pid);
        EXPECT_TRUE(has_event(service, "auth uid=65534"));
        EXPECT_TRUE(has_event(service, "MakeThreadRealtimeWithPID pid=" + pid + " thread=" + pid +
                                           " priority=" + std::to_string(c.expected)));
        if (c.answer == RealtimeKitAnswer::GrantByThreadOnly) {
            EXPECT_TRUE(has_event(service, "MakeThreadRealtime thread=" + pid + " priority=4"));
        }
        EXPECT_TRUE(has_event(service, "granted"));
    }
}

TEST(RealtimeKit, ARefusalAtAnyStepIsQuickAndLeavesTheThreadAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up an unprivileged child";
    // A limit the test never reaches: a refusal that waits for it instead of reading what the
    // peer sent fails the test rather than passing late.
    const auto patient = [] { return ask_realtime_kit(current_system_thread(), 4, 60s); };
    struct Case {
        const char* name;
        std::optional<RealtimeKitAnswer> answer;  // none: no socket at the address
        std::function<OsResult<int>()> request;
        const char* told;  // what the fake must have seen, if anything
    };
    const Case cases[] = {
        {"no socket at the address", std::nullopt, request_for_this_thread, nullptr},
        {"the service answers an error", RealtimeKitAnswer::Refuse, patient, "refused: not allowed"},
        {"a property value cut short", RealtimeKitAnswer::MalformedReply, patient, "Get MaxRealtimePriority"},
        {"a reply larger than any message announced", RealtimeKitAnswer::OversizedReply, patient, "Hello"},
        {"the service never answers: the time limit ends it", RealtimeKitAnswer::Silent, request_for_this_thread,
         "silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketFolder folder;
        ASSERT_TRUE(folder.made());
        std::unique_ptr<FakeRealtimeKit> service;
        if (c.answer) {
            service = std::make_unique<FakeRealtimeKit>(
                FakeRealtimeKitOptions{.socket_path = folder.socket(), .answer = *c.answer});
        }
        const ChildOutcome outcome = unprivileged_child("unix:path=" + folder.socket(), kUnlimited, kUnlimited, c.request);
        EXPECT_EQ(outcome.code, 100 + EPERM);
        EXPECT_LT(outcome.took, 30s);
        if (c.told != nullptr) {
            EXPECT_TRUE(has_event(*service, c.told));
        }
        if (c.answer == RealtimeKitAnswer::Silent) {
            EXPECT_GE(outcome.took, kRealtimeKitTimeLimit);
        }
        if (service) {
            EXPECT_FALSE(has_event(*service, "granted"));
        }
    }
}

TEST(RealtimeKit, RefusesNoThreadAndABadPriorityWithoutAsking) {
    EXPECT_EQ(ask_realtime_kit(SystemThreadId{}, 4), std::unexpected(EINVAL));
    EXPECT_EQ(ask_realtime_kit(current_system_thread(), 0), std::unexpected(EINVAL));
}

}  // namespace
}  // namespace orvane::platform::realtime_kit_test
