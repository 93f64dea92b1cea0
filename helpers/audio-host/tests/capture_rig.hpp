// A capture run against in-memory processes and an in-memory loopback, with standard output
// and standard error in memory files.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_capture.hpp"
#include "orvane/platform/process_info.hpp"
#include "orvane/platform/process_loopback.hpp"

namespace orvane::audio_host::test {

inline constexpr platform::Pid kApplicationPid = 50;
inline constexpr platform::Pid kHostPid = 100;
inline constexpr platform::Pid kTargetPid = 200;
inline constexpr std::uint64_t kTargetStart = 133'000'000'000'000'000ull;
inline const std::string kTargetExe = "/opt/Meeting App/meeting";

inline platform::MemoryProcessInfo::Entry process_entry(platform::Pid parent, std::string exe, std::uint64_t start_time,
                                                        bool audio_owner = false) {
    platform::MemoryProcessInfo::Entry entry;
    entry.parent = parent;
    entry.exe = std::move(exe);
    entry.start_time = start_time;
    entry.audio_owner = audio_owner;
    return entry;
}

// A memory file as a stream.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("orvane-host-test", MFD_CLOEXEC)) {}
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }
    std::size_t size() const {
        struct stat st {};
        ::fstat(fd_, &st);
        return static_cast<std::size_t>(st.st_size);
    }
    std::string contents() const {
        std::string text(size(), '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
        return text;
    }
    // Waits (with a generous limit) until the file holds at least `bytes` bytes.
    bool wait_for_size(std::size_t bytes, std::chrono::seconds limit = std::chrono::seconds(20)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (size() < bytes) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    int fd_;
};

// Packets of `frames` stereo frames whose samples all hold `value`.
inline platform::MemoryProcessLoopback::Packet packet_of(std::uint32_t frames, float value, std::uint32_t flags = 0) {
    platform::MemoryProcessLoopback::Packet packet;
    packet.samples.assign(static_cast<std::size_t>(frames) * 2, value);
    packet.frames = frames;
    packet.flags = flags;
    return packet;
}

// What a stereo float sample of `value` on both channels becomes on standard output.
inline std::int16_t pcm_of(float value) {
    const float clamped = std::max(-1.0f, std::min(1.0f, value));
    return static_cast<std::int16_t>(clamped * 32767.0f);
}

inline std::vector<std::int16_t> pcm_samples(const std::string& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

// The world of one capture: the application 50 started the host 100; the target 200 is a
// meeting application started by PID 1.
struct CaptureRig {
    explicit CaptureRig(platform::MemoryProcessLoopback::Script script)
        : processes(kHostPid), loopback(std::move(script)), streams(platform::FileRef(out.fd()), platform::FileRef(err.fd())) {
        processes.add(1, process_entry(0, "/sbin/init", 1));
        processes.add(kApplicationPid, process_entry(1, "/usr/bin/orvane", 10));
        processes.add(kHostPid, process_entry(kApplicationPid, "/usr/lib/orvane/orvane-audio-host", 11));
        processes.add(kTargetPid, process_entry(1, kTargetExe, kTargetStart, true));
    }

    CaptureServices services() {
        return CaptureServices{processes, loopback, streams, stop, [this]() -> Status<HostFailure> {
                                   ++stop_handler_installs;
                                   if (stop_handler_error) return fail(HostFailure{*stop_handler_error});
                                   return {};
                               }};
    }

    Status<HostFailure> run(const CaptureCommand& command) {
        CaptureServices s = services();
        return run_process_loopback_capture(command, s);
    }

    static CaptureCommand process_command() {
        return CaptureCommand{ProcessTarget{kTargetPid, kTargetExe, kTargetStart}, kApplicationPid};
    }
    static CaptureCommand system_command() { return CaptureCommand{SystemTarget{}, kApplicationPid}; }

    std::vector<std::string> err_lines() const {
        std::vector<std::string> lines;
        const std::string text = err.contents();
        std::size_t at = 0;
        std::size_t end;
        while ((end = text.find('\n', at)) != std::string::npos) {
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    MemoryFile out;
    MemoryFile err;
    platform::MemoryProcessInfo processes;
    platform::MemoryProcessLoopback loopback;
    HostStreams streams;
    std::atomic<bool> stop{false};
    int stop_handler_installs = 0;
    std::optional<std::string> stop_handler_error;
};

}  // namespace orvane::audio_host::test
