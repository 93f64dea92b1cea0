#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "orvane/platform/single_instance.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform::instance_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

MapEnvironment variables(std::map<std::string, std::string, std::less<>> set) { return MapEnvironment(std::move(set)); }

// What a guard's handlers were given, waited for from the test's thread.
class Received {
public:
    void request(HandoverRequest request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
    }
    void ignored(IgnoredHandover why) {
        std::lock_guard lock(mutex_);
        ignored_.push_back(why);
        changed_.notify_all();
    }
    void serve_from(InstanceGuard& guard) {
        guard.serve([this](HandoverRequest r) { request(r); }, [this](IgnoredHandover why) { ignored(why); });
    }
    std::vector<HandoverRequest> requests(std::size_t at_least = 0) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return requests_.size() >= at_least; });
        return requests_;
    }
    std::vector<IgnoredHandover> ignored_reports(std::size_t at_least = 0) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return ignored_.size() >= at_least; });
        return ignored_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<HandoverRequest> requests_;
    std::vector<IgnoredHandover> ignored_;
};

TEST(HandoverMessage, OnlyTheExactLinesAreRequests) {
    EXPECT_EQ(decode_handover(encode_handover(HandoverRequest::Show)), HandoverRequest::Show);
    EXPECT_EQ(decode_handover(encode_handover(HandoverRequest::OpenHifiSetup)), HandoverRequest::OpenHifiSetup);
    struct Case {
        const char* name;
        std::string message;
    };
    std::string long_line(kMaxHandoverBytes * 2, 'x');
    long_line += '\n';
    const std::vector<Case> malformed = {
        {"empty", ""},
        {"no line end", "orvane-handover 1 show"},
        {"two lines", "orvane-handover 1 show\norvane-handover 1 show\n"},
        {"another version", "orvane-handover 2 show\n"},
        {"unknown request", "orvane-handover 1 quit\n"},
        {"trailing space", "orvane-handover 1 show \n"},
        {"carriage return", "orvane-handover 1 show\r\n"},
        {"a NUL inside", std::string("orvane-handover 1 sh\0w\n", 23)},
        {"upper case", "ORVANE-HANDOVER 1 SHOW\n"},
        {"garbage", "\x01\xff\xfe\n"},
        {"long", long_line},
    };
    for (const Case& c : malformed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_handover(c.message), std::nullopt);
    }
    EXPECT_LE(encode_handover(HandoverRequest::OpenHifiSetup).size(), kMaxHandoverBytes);
}

TEST(MemorySingleInstance, ALaterClaimHandsItsRequestToTheHolderUntilTheGuardGoes) {
    auto session = std::make_shared<MemoryInstanceSession>(777);
    MemorySingleInstance first(session);
    MemorySingleInstance later(session);
    auto claimed = first.claim(HandoverRequest::Show);
    ASSERT_TRUE(claimed);
    auto* holder = std::get_if<FirstInstance>(&*claimed);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(session->held());

    // Before serve() the requests wait; then they arrive in order.
    auto handed = later.claim(HandoverRequest::OpenHifiSetup);
    ASSERT_TRUE(handed);
    ASSERT_TRUE(std::holds_alternative<HandedOver>(*handed));
    EXPECT_EQ(std::get<HandedOver>(*handed).running, 777u);
    Received received;
    received.serve_from(*holder->guard);
    ASSERT_TRUE(later.claim(HandoverRequest::Show));
    EXPECT_EQ(received.requests(), (std::vector{HandoverRequest::OpenHifiSetup, HandoverRequest::Show}));
    EXPECT_TRUE(session->deliver_raw("orvane-handover 1 bogus\n"));
    EXPECT_TRUE(session->deliver_raw(encode_handover(HandoverRequest::Show), false));
    EXPECT_EQ(received.ignored_reports(), (std::vector{IgnoredHandover::Malformed, IgnoredHandover::OtherUser}));

    // An ending holder no longer answers; once it is gone the next claim holds the lock.
    holder->guard->stop_serving();
    EXPECT_FALSE(later.claim(HandoverRequest::Show));
    holder->guard.reset();
    EXPECT_FALSE(session->held());
    auto next = later.claim(HandoverRequest::Show);
    ASSERT_TRUE(next);
    EXPECT_TRUE(std::holds_alternative<FirstInstance>(*next));
    EXPECT_EQ(received.requests().size(), 2u);
}

class LinuxSingleInstance : public ::testing::Test {
protected:
    LinuxSingleInstance() {
        std::string pattern = (fs::temp_directory_path() / "orvane-instance-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~LinuxSingleInstance() override {
        std::error_code ignored;
        fs::permissions(folder(), fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    MapEnvironment environment() const { return variables({{"XDG_RUNTIME_DIR", root_.string()}}); }
    fs::path folder() const { return root_ / "orvane"; }
    std::unique_ptr<SingleInstance> layer(SingleInstanceLimits limits = {}) const {
        return system_single_instance(environment(), limits);
    }
    std::unique_ptr<InstanceGuard> take_lock() const {
        auto claimed = layer()->claim(HandoverRequest::Show);
        EXPECT_TRUE(claimed) << claimed.error().display();
        if (!claimed || !std::holds_alternative<FirstInstance>(*claimed)) return nullptr;
        return std::move(std::get<FirstInstance>(*claimed).guard);
    }
    // A connection to the holder's socket as any process of this user could make it.
    int connect_raw() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder() / "instance.socket").string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        return fd;
    }
    static std::string read_to_end(int fd) {
        auto read = orvane::test::read_to_end(fd, std::chrono::seconds(20));
        EXPECT_TRUE(read.ended) << "gave up after 20 s waiting for the instance to close the connection";
        return std::move(read.text);
    }
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    fs::path root_;
};

TEST_F(LinuxSingleInstance, TheFirstClaimHoldsTheLockInAPrivateFolderAndALaterOneHandsOver) {
    EXPECT_EQ(single_instance_folder(environment()), folder());
    auto guard = take_lock();
    ASSERT_TRUE(guard);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(folder() / "instance.socket") & 0777, 0600u);
    EXPECT_EQ(mode_of(folder() / "instance.lock"), 0600u);

    // Answered before serve() (the holder is still starting); the request waits for it.
    auto handed = layer()->claim(HandoverRequest::OpenHifiSetup);
    ASSERT_TRUE(handed) << handed.error().display();
    ASSERT_TRUE(std::holds_alternative<HandedOver>(*handed));
    EXPECT_EQ(std::get<HandedOver>(*handed).running, static_cast<Pid>(::getpid()));
    Received received;
    received.serve_from(*guard);
    ASSERT_TRUE(layer()->claim(HandoverRequest::Show));
    EXPECT_EQ(received.requests(2), (std::vector{HandoverRequest::OpenHifiSetup, HandoverRequest::Show}));
}

// The message comes from another process: anything but one request line is passed over
// without an answer, and a peer that says nothing is given up after the read limit.
TEST_F(LinuxSingleInstance, AMalformedOrMissingMessageIsPassedOverWithoutAnAnswer) {
    SingleInstanceLimits limits;
    limits.read_limit = 300ms;
    auto claimed = layer(limits)->claim(HandoverRequest::Show);
    ASSERT_TRUE(claimed && std::holds_alternative<FirstInstance>(*claimed));
    auto& guard = *std::get<FirstInstance>(*claimed).guard;
    Received received;
    received.serve_from(guard);
    const std::vector<std::string> messages = {
        "hello\n",
        "orvane-handover 1 show",  // then the peer closes its end
        std::string(kMaxHandoverBytes + 10, 'a'),
        "orvane-handover 1 show\nextra",
        std::string("\0\0\0\n", 4),
    };
    std::size_t reports = 0;
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        const int fd = connect_raw();
        ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
        ::shutdown(fd, SHUT_WR);
        EXPECT_EQ(read_to_end(fd), "") << "no answer";
        ::close(fd);
        EXPECT_EQ(received.ignored_reports(++reports).size(), reports);
    }
    // A peer that sends nothing holds the holder for the read limit only.
    const int silent = connect_raw();
    EXPECT_EQ(received.ignored_reports(++reports).size(), reports);
    EXPECT_EQ(read_to_end(silent), "");
    ::close(silent);
    for (IgnoredHandover why : received.ignored_reports()) EXPECT_EQ(why, IgnoredHandover::Malformed);
    EXPECT_TRUE(received.requests().empty());

    // A well-formed request still works afterwards, and is answered.
    const int fd = connect_raw();
    const std::string request = encode_handover(HandoverRequest::Show);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char answer[8] = {};
    ASSERT_TRUE(orvane::test::wait_readable(fd, std::chrono::seconds(20))) << "no answer within 20 s";
    EXPECT_EQ(::read(fd, answer, sizeof answer), static_cast<ssize_t>(kHandoverAnswer.size()));
    EXPECT_EQ(std::string(answer), kHandoverAnswer);
    ::close(fd);
    EXPECT_EQ(received.requests(1), std::vector{HandoverRequest::Show});
}

// What a holder that died leaves behind (the lock file with its process id, the socket's name)
// blocks nothing: the system let the lock go with the process.
TEST_F(LinuxSingleInstance, WhatADeadHolderLeftIsTakenOver) {
    {
        auto guard = take_lock();
        ASSERT_TRUE(guard);
    }
    // A socket name nobody listens on, as a killed holder leaves it.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder() / "instance.socket").string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        // A note longer than any process id of this system.
        std::ofstream(folder() / "instance.lock") << "99999999999999\n";
    }
    auto guard = take_lock();
    ASSERT_TRUE(guard);
    {
        std::ifstream lock(folder() / "instance.lock");
        std::stringstream note;
        note << lock.rdbuf();
        EXPECT_EQ(note.str(), std::to_string(::getpid()) + "\n") << "the note is the new holder's alone";
    }
    Received received;
    received.serve_from(*guard);
    ASSERT_TRUE(layer()->claim(HandoverRequest::Show));
    EXPECT_EQ(received.requests(1), std::vector{HandoverRequest::Show});
}

TEST_F(LinuxSingleInstance, AnEndingHolderIsWaitedForAndThenTakenOver) {
    auto guard = take_lock();
    ASSERT_TRUE(guard);
    guard->stop_serving();
    SingleInstanceLimits limits;
    limits.handover_limit = 300ms;
    auto refused = layer(limits)->claim(HandoverRequest::Show);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "the running instance did not answer");
    // The lock goes while a later start still waits: that start holds it then.
    orvane::test::BoundedThread ending([&] {
        std::this_thread::sleep_for(200ms);
        guard.reset();
    });
    auto next = layer()->claim(HandoverRequest::Show);
    ending.join();
    ASSERT_TRUE(next) << next.error().display();
    EXPECT_TRUE(std::holds_alternative<FirstInstance>(*next));
}

TEST_F(LinuxSingleInstance, AFolderThatIsNotPrivateIsTightenedOrRefused) {
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
    ASSERT_TRUE(take_lock());
    EXPECT_EQ(mode_of(folder()), 0700u) << "tightened";

    fs::remove_all(folder());
    fs::create_directory(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", folder());
    auto linked = layer()->claim(HandoverRequest::Show);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().display(), "instance folder " + folder().string() + ": not a folder");

    if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
    fs::remove(folder());
    fs::create_directory(folder());
    ASSERT_EQ(::chown(folder().c_str(), 4321, 4321), 0);
    auto foreign = layer()->claim(HandoverRequest::Show);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().display(), "instance folder " + folder().string() + ": owned by another user");
}

TEST(SingleInstanceFolder, TheRuntimeFolderElseThePrivateTemporaryOne) {
    const std::string user = std::to_string(::geteuid());
    struct Case {
        const char* name;
        MapEnvironment environment;
        fs::path folder;
    };
    const std::vector<Case> cases = {
        {"runtime folder", variables({{"XDG_RUNTIME_DIR", "/run/user/5"}}), "/run/user/5/orvane"},
        {"relative runtime folder", variables({{"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "/var/tmp"}}),
         "/var/tmp/orvane-" + user},
        {"empty runtime folder", variables({{"XDG_RUNTIME_DIR", ""}}), "/tmp/orvane-" + user},
        {"nothing set", MapEnvironment(), "/tmp/orvane-" + user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(single_instance_folder(c.environment), c.folder);
    }
}

}  // namespace
}  // namespace orvane::platform::instance_test
