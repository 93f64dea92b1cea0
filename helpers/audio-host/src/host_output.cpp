#include "host_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "orvane/platform/os_error.hpp"

namespace orvane::audio_host {

namespace {

// Keys sorted byte-wise, compact, UTF-8 kept as it is; a byte sequence that is not UTF-8
// (an argument, say) turns into U+FFFD rather than failing the line.
std::string compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// How long one wait for a stuck reader lasts before the flag is looked at again.
constexpr int kStuckWritePollMs = 100;

}  // namespace

Status<HostFailure> HostStreams::write_out(std::span<const std::uint8_t> bytes, const std::atomic<bool>* keep_going) {
    std::lock_guard lock(out_mutex_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (keep_going != nullptr) {
            pollfd entry{out_fd_, POLLOUT, 0};
            const int ready = ::poll(&entry, 1, kStuckWritePollMs);
            if (ready == 0 || (ready < 0 && errno == EINTR)) {
                if (!keep_going->load(std::memory_order_acquire)) {
                    return fail(HostFailure{platform::errno_text(ECANCELED)});
                }
                continue;
            }
            // Errors and hang-ups are reported by the write itself.
        }
        const ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(HostFailure{platform::errno_text(errno)});
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void HostStreams::write_err_line(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::lock_guard lock(err_mutex_);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(err_fd_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string format_event_line() {
    nlohmann::json event = nlohmann::json::object();
    event["backend"] = "wasapi-process-loopback";
    event["channels"] = 1;
    event["event"] = "format";
    event["sampleFormat"] = "s16le";
    event["sampleRate"] = 48000;
    return compact(event);
}

std::string error_event_line(std::string_view message) {
    nlohmann::json event = nlohmann::json::object();
    event["code"] = "capture_failed";
    event["event"] = "error";
    event["message"] = std::string(message);
    return compact(event);
}

std::string render_process_rows(std::span<const ProcessRow> rows) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const ProcessRow& row : rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["id"] = row.id;
        object["label"] = row.label;
        object["exe"] = row.exe;
        object["start_time"] = row.start_time;
        object["active"] = row.active;
        array.push_back(std::move(object));
    }
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace orvane::audio_host
