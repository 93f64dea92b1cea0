#include "host_output.hpp"

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

#include "orvane/platform/files.hpp"
#include "orvane/platform/os_error.hpp"

namespace orvane::audio_host {

namespace {

// Keys sorted byte-wise, compact, UTF-8 kept as it is; a byte sequence that is not UTF-8
// (an argument, say) turns into U+FFFD rather than failing the line.
std::string compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// How long one wait for a stuck reader lasts before the flag is looked at again.
constexpr std::chrono::milliseconds kStuckWritePoll{100};

}  // namespace

Status<HostFailure> HostStreams::write_out(std::span<const std::uint8_t> bytes, const std::atomic<bool>* keep_going,
                                           void (*while_waiting)()) {
    std::lock_guard lock(out_mutex_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint8_t* const data = bytes.data() + done;
        const std::size_t size = bytes.size() - done;
        if (keep_going != nullptr) {
            // No room within the poll time (or a stop request cut the wait short): look at the
            // flag, then wait again. Errors and hang-ups are reported by the write itself.
            const platform::OsResult<std::optional<std::size_t>> n =
                platform::write_within(out_, data, size, kStuckWritePoll);
            if (!n) return fail(HostFailure{platform::errno_text(n.error())});
            if (!*n) {
                if (!keep_going->load(std::memory_order_acquire)) {
                    return fail(HostFailure{platform::errno_text(ECANCELED)});
                }
                if (while_waiting != nullptr) while_waiting();
                continue;
            }
            done += **n;
            continue;
        }
        const platform::OsResult<std::size_t> n = platform::write_some(out_, data, size);
        if (!n) return fail(HostFailure{platform::errno_text(n.error())});
        done += *n;
    }
    return {};
}

void HostStreams::write_err_line(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::lock_guard lock(err_mutex_);
    (void)platform::write_all(err_, text.data(), text.size());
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
