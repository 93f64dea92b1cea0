/*
 * Reads the audio host's line stream until it ends or the capture is replaced, and turns events
 * into a failure flag, a stop of the listen direction, a notice and a sample rate. Bytes gather in
 * a buffer, are cut at line feeds, and go line by line through read_host_event_line. The selection
 * number ties the reader to its capture: it is compared with the shared counter before a line is
 * handled, around a stop, and again when a notice runs, so that a replaced capture does not act
 * for its successor.
 */
#include "audio_sources/host_event_reader.hpp"

#include <charconv>
#include <string>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/files.hpp"

namespace orvane::audio_sources {
namespace {

bool is_current(const OwnerCounter& counter, std::uint64_t selection) {
    // Without a counter nothing can replace the capture, so it counts as current.
    return !counter || counter->load(std::memory_order_acquire) == selection;
}

}  // namespace

SharedSampleRate::SharedSampleRate()
    : value_(std::make_shared<std::atomic<std::uint32_t>>(kInitial)), reported_(std::make_shared<std::atomic<bool>>(false)) {}

bool SharedSampleRate::announce(std::string_view digits) const {
    std::uint64_t rate = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), rate);
    // The whole text has to be the number: for 48000.5 parsing stops at the dot, end falls short
    // and the rate is ignored.
    const bool whole = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
    if (whole && rate >= kMin && rate <= kMax) {
        value_->store(static_cast<std::uint32_t>(rate), std::memory_order_release);
        return true;
    }
    // The flag is shared by copies of this object, so a host that keeps sending a bad rate is
    // logged once.
    if (!digits.empty() && !reported_->exchange(true)) {
        log_linef(LogStream::Err, "ORVANE_TAP", "ignored sampleRate={}", digits);
    }
    return false;
}

HostEventLine read_host_event_line(std::string_view line) {
    HostEventLine read;
    // A line that does not parse reads as nothing: why it failed is read by no one.
    auto document = json::parse(line, {.max_bytes = kHostEventMaxLine,
                                       .duplicate_keys = json::DuplicateKeys::FailOnRead,
                                       .describe_errors = false});
    if (!document) return read;
    const auto object = document->root().object();
    if (!object) return read;
    // A missing member, one that cannot be read and one that is not text all give an empty view,
    // which matches no event name.
    const auto text_of = [&](std::string_view key) -> std::string_view {
        const auto member = object->find(key);
        if (!member || !*member) return {};
        const auto text = (*member)->text_view();
        return text ? *text : std::string_view();
    };
    const std::string_view event = text_of("event");
    // Tested before the plain error, so an error event with this code counts as a missing
    // permission and not as a failed capture.
    if (event == "silent_no_permission" || text_of("code") == "silent_no_permission") {
        read.kind = HostEventLine::Kind::no_permission;
    } else if (event == "error") {
        read.kind = HostEventLine::Kind::error;
    }
    if (const auto rate = object->find("sampleRate"); rate && *rate) read.sample_rate = (*rate)->value().dump();
    return read;
}

bool stop_listen_if_current(const SessionCommands& commands, const OwnerCounter& selection_counter,
                            std::uint64_t selection) {
    if (!is_current(selection_counter, selection)) return false;
    // Read between two checks: if the selection has already changed, this sequence may belong to a
    // newer session, and the second check catches that. A later change is left to send_if_current,
    // which is given the sequence and can answer Stale.
    const std::uint64_t seen = commands.current_sequence(Direction::Listen);
    if (!is_current(selection_counter, selection)) return false;
    const SendIfCurrentResult sent = commands.send_if_current(SessionCommand::stop(Direction::Listen), seen);
    return sent.code != SendIfCurrentCode::Stale;
}

void run_host_event_reader(HostEventReader context) {
    const auto current = [&] { return is_current(context.selection_counter, context.selection); };
    // A notice runs on the UI thread only while this capture is still the current one.
    const auto post_notice = [&](const std::function<void()>& show) {
        if (!context.post_to_ui || !show) return;
        // Captures by value, since the notice may run after the reader has returned; the capture
        // may also have been replaced by then, hence the check inside.
        context.post_to_ui([counter = context.selection_counter, selection = context.selection, show] {
            if (is_current(counter, selection)) show();
        });
    };
    bool stopped_for_permission = false;
    std::string pending;
    char buffer[8192];
    bool open = true;
    while (open) {
        const platform::OsResult<std::size_t> got = platform::read_some(context.fd, buffer, sizeof buffer);
        if (!got || *got == 0) {
            // The rest of the loop body still runs once, so a last line without a line feed is
            // handled.
            open = false;  // a read error ends the reader like the end of the stream
        } else {
            pending.append(buffer, *got);
        }
        std::size_t start = 0;
        for (;;) {
            std::size_t end = pending.find('\n', start);
            if (end == std::string::npos) {
                // The unfinished last line at the end of the stream, or an overlong one.
                if ((!open && start < pending.size()) || pending.size() - start > kHostEventMaxLine) {
                    // Taking an overlong piece as a line keeps pending from growing without limit;
                    // what follows of it is read as a new line.
                    end = pending.size();
                } else {
                    break;
                }
            }
            std::string_view line = std::string_view(pending).substr(start, end - start);
            // end can be the buffer's size, with no line feed to skip; without the min, start
            // would pass the end and the next substr would throw.
            start = std::min(end + 1, pending.size());
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!current()) {
                platform::close_descriptor(context.fd);
                return;
            }
            const HostEventLine event = read_host_event_line(line);
            if (event.kind == HostEventLine::Kind::no_permission) {
                if (context.capture_failed) context.capture_failed->store(true, std::memory_order_release);
                // Repeated permission events set the flag and post the notice again, but send the
                // stop only once.
                if (!stopped_for_permission) {
                    stopped_for_permission = true;
                    if (context.commands) {
                        (void)stop_listen_if_current(*context.commands, context.selection_counter, context.selection);
                    }
                }
                post_notice(context.show_no_permission);
            } else if (event.kind == HostEventLine::Kind::error) {
                if (context.capture_failed) context.capture_failed->store(true, std::memory_order_release);
                if (context.commands) {
                    (void)stop_listen_if_current(*context.commands, context.selection_counter, context.selection);
                }
                post_notice(context.show_capture_failed);
            }
            // Independent of the event kind: a line that reports an error can still bring a rate.
            if (!event.sample_rate.empty()) (void)context.sample_rate.announce(event.sample_rate);
        }
        // Drops the handled lines in one go and keeps the unfinished one: with ab, a line feed and
        // cd in the buffer, start is 3 and cd stays for the next read.
        pending.erase(0, start);
    }
    // The reader owns the descriptor and closes it here at the end of the stream, as it does on
    // the early return for a replaced capture.
    platform::close_descriptor(context.fd);
}

}  // namespace orvane::audio_sources
