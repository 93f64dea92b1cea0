// A mount namespace of its own, held by a sleeping child of `unshare`, in which one folder is
// replaced: by a small tmpfs (a disk that can be filled and freed again) or by a read-only view
// of itself. Programs started through launcher() run in that namespace and keep seeing the same
// files from one run to the next; the test reaches them through the holder's /proc/PID/root.
// The namespace and everything in the tmpfs go when the holder ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::program_test {

class PrivateMount {
public:
    // `folder` becomes a tmpfs of `kib` KiB, empty and mode 0700. An error (to skip the test
    // with) where the machine refuses namespaces or mounts.
    static Result<std::unique_ptr<PrivateMount>, std::string> tmpfs(const std::filesystem::path& folder,
                                                                      std::size_t kib) {
        return start(folder, "mount -t tmpfs -o size=" + std::to_string(kib) + "k,mode=0700 orvane-test \"$1\"");
    }
    // `folder` keeps its files but refuses every write (EROFS).
    static Result<std::unique_ptr<PrivateMount>, std::string> read_only(const std::filesystem::path& folder) {
        return start(folder, "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"");
    }

    // `folder` keeps its files and takes writes until set_read_only(true) turns it read-only.
    static Result<std::unique_ptr<PrivateMount>, std::string> bound(const std::filesystem::path& folder) {
        return start(folder, "mount --bind \"$1\" \"$1\"");
    }

    // Remounts the folder of bound() or read_only() read-only (every write then fails with
    // EROFS) or writable again, while programs keep running in the namespace; how the remount
    // ended when it failed. The system refuses a read-only remount ("mount point is busy") while
    // a program has a file of the folder open for writing (a record being written at that
    // instant): the remount is tried again until a moment comes with no writer, for at most
    // `busy_limit`; any other refusal ends it at once.
    Status<std::string> set_read_only(bool read_only, std::chrono::milliseconds busy_limit = std::chrono::seconds(30)) {
        fakes::CommandOutput last;
        bool busy = false;
        const std::string what = "a moment with no writer on " + folder_.string() + " to remount it read-only";
        const bool ended = test::wait_until(
            [&] {
                last = fakes::run_command({"nsenter", "--target", std::to_string(holder_->pid()), "--mount", "--",
                                           "mount", "-o", read_only ? "remount,bind,ro" : "remount,bind,rw",
                                           folder_.string()});
                busy = last.status != 0 && last.err.find("busy") != std::string::npos;
                return !busy;
            },
            busy_limit, what);
        if (!ended) {
            return fail("still busy after " + test::seconds_text(test::scaled(busy_limit)) +
                        " of tries (a program kept a file of the folder open for writing); the last: " + last.ending);
        }
        if (last.status != 0) return fail(last.ending);
        return {};
    }

    ~PrivateMount() {
        if (holder_) (void)holder_->kill();
    }

    // The command that runs a program inside the namespace, before the program's own path.
    std::vector<std::string> launcher() const {
        return {"nsenter", "--target", std::to_string(holder_->pid()), "--mount", "--"};
    }
    // Where the test finds `path` as the namespace sees it.
    std::filesystem::path inside(const std::filesystem::path& path) const {
        return std::filesystem::path("/proc") / std::to_string(holder_->pid()) / "root" / path.relative_path();
    }

    // Fills the tmpfs with one file until it takes no more; true once the disk is full.
    bool fill() {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, 'x');
        bool full = false;
        for (;;) {
            const ssize_t wrote = ::write(fd, block.data(), block.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }
    void free_space() { std::filesystem::remove(filler()); }

private:
    static Result<std::unique_ptr<PrivateMount>, std::string> start(const std::filesystem::path& folder,
                                                                     const std::string& mount) {
        std::filesystem::create_directories(folder);
        platform::ChildSpec spec;
        spec.program = "unshare";
        spec.arguments = {"--mount", "--propagation", "private", "--", "sh", "-c",
                          mount + " && echo ready && exec sleep 100000", "sh", folder.string()};
        spec.stdout_stream = platform::ChildStdio::pipe();
        spec.stderr_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) return fail("unshare: " + child.error().display());
        auto mount_point = std::unique_ptr<PrivateMount>(new PrivateMount(folder, std::move(*child)));
        // One line: "ready", or nothing when the mount was refused and the shell ended.
        platform::UniqueFd out = mount_point->holder_->take_stdout();
        platform::UniqueFd err = mount_point->holder_->take_stderr();
        std::string line;
        char c = 0;
        while (test::wait_readable(out.get(), std::chrono::seconds(30)) && ::read(out.get(), &c, 1) == 1 && c != '\n') line.push_back(c);
        if (line != "ready") {
            const auto why = test::read_to_end(err.get(), std::chrono::seconds(30));
            if (!why.ended) return fail("gave up after 30 s waiting for unshare's mount to be ready: " + why.text);
            return fail("this machine refuses a private mount: " + why.text);
        }
        return mount_point;
    }

    PrivateMount(std::filesystem::path folder, std::unique_ptr<platform::ChildProcess> holder)
        : folder_(std::move(folder)), holder_(std::move(holder)) {}

    std::filesystem::path filler() const { return inside(folder_) / ".filler"; }

    std::filesystem::path folder_;
    std::unique_ptr<platform::ChildProcess> holder_;
};

}  // namespace orvane::program_test
