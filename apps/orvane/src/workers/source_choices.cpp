/*
 * Builds the two pick lists, audio sources and microphones, and turns a stored text back into a
 * position in them. Process rows pass through id parsing, label sorting and removal of ambiguous
 * programs before they follow the fixed entries; capture devices keep their listed order behind
 * off. The index functions may append a placeholder for an absent choice, always at the end, so
 * earlier positions stay valid. The microphone lookup answers 0 for off and so needs a list that
 * starts with it.
 */
#include "workers/source_choices.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "orvane/core/log.hpp"

namespace orvane::workers {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::StoppedAppSource;
using audio_sources::SystemSource;

std::optional<std::uint32_t> process_row_pid(std::string_view id) {
    constexpr std::string_view prefix = "pid:";
    if (!id.starts_with(prefix)) return std::nullopt;
    std::string_view digits = id.substr(prefix.size());
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Needed because from_chars itself accepts a minus sign: for "pid:--5" the first minus is
    // removed above, and the rest would parse as -5 and be negated to 5.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    // With 64 bits a number such as 3000000000 is still read and then turned down by the range
    // test. Negating cannot overflow, since the digits give 0 or more.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that is no digit, so the end test rejects "pid:12a"; ec
    // catches numbers too long for 64 bits.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    // A process id is positive; 0 and below would name no process (and wrap when cast).
    if (value <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// build_audio_source_list starts from this same list, so a change of order here changes both.
std::vector<AudioSource> fallback_audio_source_list(bool meeting_bus_listed) {
    std::vector<AudioSource> sources{AudioSource{OffSource{}}};
    if (meeting_bus_listed) sources.push_back(AudioSource{MeetingBusSource{}});
    sources.push_back(AudioSource{SystemSource{}});
    return sources;
}

std::vector<AudioSource> build_audio_source_list(std::vector<ProcessRow> rows, std::uint32_t own_pid,
                                                 bool meeting_bus_listed) {
    std::vector<AudioSource> apps;
    std::vector<std::string> sort_keys;
    apps.reserve(rows.size());
    sort_keys.reserve(rows.size());
    for (ProcessRow& row : rows) {
        const auto pid = process_row_pid(row.id);
        if (!pid || *pid == own_pid) continue;
        // The texts leave the row here, so the sort key below has to be made from the new entry.
        apps.push_back(AudioSource{RunningAppSource{row.start_time, std::move(row.exe), std::move(row.label), *pid}});
        // The key is the whole label with its pid, so equal names are ordered by the pid's
        // characters: "player (100)" comes before "player (20)".
        sort_keys.push_back(audio_sources::unicode_lowercase(audio_source_label(apps.back())));
    }
    // Sorted by position, so the entries themselves move once.
    std::vector<std::uint32_t> order(apps.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return sort_keys[a] < sort_keys[b]; });
    std::vector<AudioSource> candidates;
    candidates.reserve(apps.size());
    for (const std::uint32_t i : order) candidates.push_back(std::move(apps[i]));

    std::vector<AudioSource> sources = fallback_audio_source_list(meeting_bus_listed);
    // Worked out while all candidates are still whole; the loop below moves entries out, and
    // keep[i] belongs to candidates[i].
    const std::vector<bool> keep = audio_sources::unambiguous_sources(candidates);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (keep[i]) sources.push_back(std::move(candidates[i]));
    }
    return sources;
}

void offer_meeting_bus(std::vector<AudioSource>& sources) {
    const auto is_bus = [](const AudioSource& source) { return std::holds_alternative<MeetingBusSource>(source.value); };
    if (std::ranges::any_of(sources, is_bus)) return;
    // [off, system] becomes [off, bus, system]; without a leading off, as in an empty list, the
    // bus goes to 0. Entries behind it shift by one, so an index taken earlier must be looked up
    // again.
    const bool off_first = !sources.empty() && std::holds_alternative<OffSource>(sources.front().value);
    sources.insert(sources.begin() + (off_first ? 1 : 0), AudioSource{MeetingBusSource{}});
}

Result<std::vector<AudioSource>, std::string> list_audio_processes(const std::filesystem::path& host,
                                                                   std::uint32_t own_pid, bool meeting_bus_listed,
                                                                   const ProcessListOptions& options) {
    // A failed run returns its error from here; the fixed entries are not substituted, which
    // leaves that choice to the caller.
    std::vector<ProcessRow> rows = ORVANE_TRY(run_audio_process_list(host, options));
    return build_audio_source_list(std::move(rows), own_pid, meeting_bus_listed);
}

std::string audio_source_label(const AudioSource& source) {
    // One overload per alternative: std::visit does not compile if the variant gains a source type
    // that has no text here.
    struct Label {
        std::string operator()(const OffSource&) const { return "关闭"; }
        std::string operator()(const MeetingBusSource&) const { return "会议扬声器 · Hi-Fi Cable（推荐）"; }
        std::string operator()(const SystemSource&) const { return "系统声音（所有应用）"; }
        std::string operator()(const RunningAppSource& app) const { return fmt::format("{} ({})", app.label, app.pid); }
        std::string operator()(const StoppedAppSource& app) const { return "应用未运行 · " + app.exe; }
    };
    return std::visit(Label{}, source.value);
}

std::size_t audio_source_index(std::vector<AudioSource>& sources, std::string_view stored) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].setting_value() == stored) return i;
    }
    // Keeps "off" and shorter texts from getting a placeholder. A bare "app:" passes and gives a
    // stopped program with an empty exe.
    if (stored.size() > 3) {
        std::optional<AudioSource> added;
        if (stored.starts_with("app:")) {
            added = AudioSource{StoppedAppSource{std::string(stored.substr(4))}};
        } else if (stored == "system") {
            added = AudioSource{SystemSource{}};
        } else if (stored == "meeting-bus") {
            added = AudioSource{MeetingBusSource{}};
        }
        if (added) {
            sources.push_back(std::move(*added));
            return sources.size() - 1;
        }
    }
    // Reached for unknown texts, and for "off" when the list lacks it. The bus has a pass of its
    // own so that it wins over system wherever the two stand.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (std::holds_alternative<MeetingBusSource>(sources[i].value)) return i;
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (std::holds_alternative<SystemSource>(sources[i].value)) return i;
    }
    // Also the answer for an empty list, where 0 is no valid position.
    return 0;
}

bool audio_source_can_capture(const AudioSource& source, bool meeting_bus_listed) {
    if (std::holds_alternative<SystemSource>(source.value) || std::holds_alternative<RunningAppSource>(source.value)) {
        return true;
    }
    // The flag decides, not the entry: a bus placeholder added by audio_source_index cannot
    // capture while the bus is unlisted.
    if (std::holds_alternative<MeetingBusSource>(source.value)) return meeting_bus_listed;
    return false;
}

std::string capture_source_key(const CaptureSourceSelector& source) {
    using S = CaptureSourceSelector;
    // A device and a missing uid share one key form, so a stored "uid:" text keeps matching when
    // the device goes away or comes back.
    struct Key {
        std::string operator()(const S::Off&) const { return "off"; }
        std::string operator()(const S::Device& device) const { return "uid:" + device.uid; }
        std::string operator()(const S::MissingUid& missing) const { return "uid:" + missing.uid; }
        std::string operator()(const S::MissingDevice& missing) const { return "device:" + missing.name; }
    };
    return std::visit(Key{}, source.value);
}

// Labels need not be unique: a missing uid with a known name and a missing device of that name
// read the same, so lookups compare keys instead.
std::string capture_source_label(const CaptureSourceSelector& source) {
    using S = CaptureSourceSelector;
    struct Label {
        std::string operator()(const S::Off&) const { return "关闭"; }
        std::string operator()(const S::Device& device) const { return device.name; }
        std::string operator()(const S::MissingUid& missing) const {
            return "设备未连接 · " + (missing.name.empty() ? missing.uid : missing.name);
        }
        std::string operator()(const S::MissingDevice& missing) const { return "设备未连接 · " + missing.name; }
    };
    return std::visit(Label{}, source.value);
}

void keep_last_microphone_name(CaptureSourceSelector& entry, const CaptureSourceSelector& before) {
    using S = CaptureSourceSelector;
    auto* missing = std::get_if<S::MissingUid>(&entry.value);
    // Equal keys mean that before is a device or a missing uid with the same uid, as only those
    // two produce "uid:" keys.
    if (!missing || !missing->name.empty() || capture_source_key(entry) != capture_source_key(before)) return;
    if (const auto* device = std::get_if<S::Device>(&before.value)) {
        missing->name = device->name;
    } else if (const auto* kept = std::get_if<S::MissingUid>(&before.value)) {
        // Carries the name through further list rebuilds, after the device entry that first
        // supplied it is gone.
        missing->name = kept->name;
    }
}

std::optional<std::string> capture_source_uid_key(const CaptureSourceSelector& source) {
    if (const auto* device = std::get_if<CaptureSourceSelector::Device>(&source.value)) return "uid:" + device->uid;
    return std::nullopt;
}

Result<std::vector<CaptureSourceSelector>, std::string> capture_source_options(
    const Result<std::vector<DeviceEntry>, std::string>& listing) {
    if (!listing) return fail(listing.error());
    // Off has to stay first, because capture_source_index returns 0 to select it.
    std::vector<CaptureSourceSelector> sources{CaptureSourceSelector{CaptureSourceSelector::Off{}}};
    for (const DeviceEntry& device : *listing) {
        sources.push_back(CaptureSourceSelector{CaptureSourceSelector::Device{device.id, device.name}});
    }
    return sources;
}

std::vector<CaptureSourceSelector> capture_source_options_or_off(
    const Result<std::vector<DeviceEntry>, std::string>& listing) {
    auto sources = capture_source_options(listing);
    if (sources) return std::move(*sources);
    log_line(LogStream::Err, "ORVANE_DEVICES", sources.error());
    return {CaptureSourceSelector{CaptureSourceSelector::Off{}}};
}

std::size_t capture_source_index(std::vector<CaptureSourceSelector>& sources, std::string_view stored,
                                 const std::optional<std::string>& default_uid) {
    using S = CaptureSourceSelector;
    // Only present devices are compared, so a missing uid equal to the default's is not chosen,
    // and "default" never adds a placeholder.
    if (stored == "default") {
        if (!default_uid) return 0;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const auto* device = std::get_if<S::Device>(&sources[i].value);
            if (device != nullptr && device->uid == *default_uid) return i;
        }
        return 0;
    }
    if (stored == "off") return 0;
    // This also finds a placeholder added by an earlier call, so repeating a lookup on the same
    // list does not append a second one.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (capture_source_key(sources[i]) == stored) return i;
    }
    if (stored.starts_with("uid:")) {
        sources.push_back(S{S::MissingUid{std::string(stored.substr(4))}});
        return sources.size() - 1;
    }
    // A device's key holds its uid, so the loop above cannot find a device by name; that happens
    // here.
    if (stored.starts_with("device:")) {
        const std::string_view name = stored.substr(7);
        std::optional<std::size_t> found;
        std::size_t matches = 0;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const auto* device = std::get_if<S::Device>(&sources[i].value);
            if (device != nullptr && device->name == name) {
                if (!found) found = i;
                ++matches;
            }
        }
        // With two devices named "Desk Mic", matches is 2 and either pick would be a guess, so a
        // placeholder keeps the stored name instead.
        if (matches == 1) return *found;
        sources.push_back(S{S::MissingDevice{std::string(name)}});
        return sources.size() - 1;
    }
    return 0;
}

std::size_t capture_source_index_with_default(std::vector<CaptureSourceSelector>& sources, std::string_view stored,
                                              const std::function<std::optional<std::string>()>& default_microphone) {
    std::optional<std::string> default_uid;
    // An empty function leaves default_uid unset, which selects off.
    if (stored == "default" && default_microphone) default_uid = default_microphone();
    return capture_source_index(sources, stored, default_uid);
}

}  // namespace orvane::workers
