// The listen source of the "I hear" direction and the text it is stored as in `listen_source`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvane::audio_sources {

struct OffSource {
    friend bool operator==(const OffSource&, const OffSource&) = default;
};
struct MeetingBusSource {
    friend bool operator==(const MeetingBusSource&, const MeetingBusSource&) = default;
};
struct SystemSource {
    friend bool operator==(const SystemSource&, const SystemSource&) = default;
};
// A running application as the audio host lists it.
struct RunningAppSource {
    // The process's creation time as the host reports it (`start_time`); none when unknown.
    std::optional<std::uint64_t> start_time;
    std::string exe;
    std::string label;
    std::uint32_t pid = 0;
    friend bool operator==(const RunningAppSource&, const RunningAppSource&) = default;
};
// A stored application whose process is not in the current list.
struct StoppedAppSource {
    std::string exe;
    friend bool operator==(const StoppedAppSource&, const StoppedAppSource&) = default;
};

struct AudioSource {
    std::variant<OffSource, MeetingBusSource, SystemSource, RunningAppSource, StoppedAppSource> value;

    // "off", "meeting-bus", "system", or "app:" followed by the image path (both application
    // forms, so a stored choice matches the application again after it restarts).
    std::string setting_value() const;

    friend bool operator==(const AudioSource&, const AudioSource&) = default;
};

// The text lower-cased with the full Unicode lower-case mapping.
std::string unicode_lowercase(std::string_view text);

// Counts of the candidates' lower-cased stored texts, as the list builder makes them.
std::map<std::string, std::size_t> source_text_counts(std::span<const AudioSource> candidates);

// True when the source stays in the list: its lower-cased stored text is counted exactly once,
// so two processes of one image path (in any letter case) are both left out.
bool drop_ambiguous_sources(const AudioSource& source, const std::map<std::string, std::size_t>& counts);

// drop_ambiguous_sources over a whole candidate list at once, each stored text lower-cased
// once: whether each candidate stays, in order.
std::vector<bool> unambiguous_sources(std::span<const AudioSource> candidates);

}  // namespace orvane::audio_sources
