#include "windows_audio_setup/setup_state.hpp"

#include <nlohmann/json.hpp>

#include "orvane/core/log.hpp"

namespace orvane {

namespace {

// Invalid UTF-8 in a stored text must not throw: it is replaced, as the routes object does.
std::string json_string(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr char kMeetingBus[] = "meeting-bus";
constexpr char kSystem[] = "system";

struct Tracked {
    WindowsAudioRoutes routes;
    std::string listen_source;
    bool hifi_default_applied;
    bool meeting_speaker_default_applied;

    static Tracked of(const Settings& settings) {
        return {settings.windows_audio, settings.listen_source, settings.windows_hifi_default_applied,
                settings.windows_meeting_speaker_default_applied};
    }
    friend bool operator==(const Tracked&, const Tracked&) = default;
};

// The stored Listen pair is the detected, ready Hi-Fi Cable.
bool stored_listen_is_detected_hifi(const Settings& settings, const AudioDriverDetection& detection) {
    return detection.hifi_cable.is_ready() && !detection.routes.listen_capture_id.empty() &&
           settings.windows_audio.listen_render_id == detection.routes.listen_render_id &&
           settings.windows_audio.listen_capture_id == detection.routes.listen_capture_id;
}

}  // namespace

Status<std::string> apply_detected_cables_to_settings(Settings& settings, const AudioDriverDetection& detection,
                                                      const SaveSettings& save) {
    const Tracked entry = Tracked::of(settings);
    const bool adopt = settings.windows_audio_auto || entry.routes.listen_capture_id.empty();
    auto& stored = settings.windows_audio;
    const auto& detected = detection.routes;

    if (settings.windows_audio_auto || (stored.speak_render_id.empty() && stored.speak_capture_id.empty())) {
        if (!detected.speak_render_id.empty()) {
            stored.speak_render_id = detected.speak_render_id;
            stored.speak_capture_id = detected.speak_capture_id;
            settings.windows_audio_auto = true;
        }
    }
    if (stored.listen_render_id.empty() && stored.listen_capture_id.empty() && !detected.listen_render_id.empty()) {
        stored.listen_render_id = detected.listen_render_id;
        stored.listen_capture_id = detected.listen_capture_id;
    }
    const bool hifi_ready = detection.hifi_cable.is_ready() && !detected.listen_capture_id.empty();
    const bool defaults_done = settings.windows_hifi_default_applied && settings.windows_meeting_speaker_default_applied;
    if (!defaults_done && hifi_ready) {
        if ((settings.listen_source == kMeetingBus || settings.listen_source == kSystem) &&
            (adopt || entry.routes.listen_capture_id == detected.listen_capture_id)) {
            stored.listen_render_id = detected.listen_render_id;
            stored.listen_capture_id = detected.listen_capture_id;
            settings.listen_source = kMeetingBus;
        }
        settings.windows_hifi_default_applied = true;
        settings.windows_meeting_speaker_default_applied = true;
    }
    if (settings.listen_source == kMeetingBus && !stored_listen_is_detected_hifi(settings, detection)) {
        settings.listen_source = kSystem;
        // A Hi-Fi Cable that is not ready takes the meeting bus away only until it is back: the
        // next detection that finds it ready applies the default again. A detection can show
        // the cable gone for a moment (its ends being re-created, or a detection taken before
        // an install and applied after the installer's own), and the source must not stay on
        // system sound for good because of it. A ready cable that is not the stored pair keeps
        // the default applied, and so does any pick of the user's.
        if (!hifi_ready) {
            settings.windows_hifi_default_applied = false;
            settings.windows_meeting_speaker_default_applied = false;
        }
    }
    if (Tracked::of(settings) == entry) return {};
    if (auto saved = save(settings); !saved) return fail(saved.error().display());
    return {};
}

Status<std::string> install_windows_audio_routes(Settings& settings, const AudioDriverDetection& detection,
                                                 const SaveSettings& save) {
    // The changes are in `settings` whether or not they reached the disk: a full disk must not
    // leave the registry without the cables, or a ready virtual microphone reads as not ready.
    Status<std::string> saved = apply_detected_cables_to_settings(settings, detection, save);
    WindowsAudioRoutes effective = settings.windows_audio;
    if (!stored_listen_is_detected_hifi(settings, detection)) {
        effective.listen_render_id.clear();
        effective.listen_capture_id.clear();
    }
    ORVANE_TRY(set_windows_audio_routes(effective));
    return saved;
}

std::string audio_preferences_fingerprint(const Settings& settings) {
    std::string out = "[" + settings.windows_audio.to_compact_json();
    for (const std::string* text : {&settings.listen_source, &settings.mic_source, &settings.listen_output,
                                    &settings.provider, &settings.access_mode}) {
        out += "," + json_string(*text);
    }
    out += "," + json_string(std::string(node_preference_name(settings.translation_node))) + "]";
    return out;
}

Status<std::string> refresh_cable_detection(const SharedSettings& settings, const SaveSettings& save,
                                            const std::function<Result<AudioDriverDetection, std::string>()>& detect) {
    const auto detection = ORVANE_TRY(detect());
    auto locked = lock_settings(*settings);
    return install_windows_audio_routes(*locked, detection, save);
}

StartupRoutes detect_and_install_windows_audio_routes(Settings& settings, const SaveSettings& save) {
    StartupRoutes out;
    auto detection = detect_audio_driver_identities();
    if (!detection) {
        log_line(LogStream::Err, "ORVANE_DRIVERS", "detection failed: " + detection.error());
        return out;
    }
    const SaveSettings noting_failure = [&](const Settings& record) -> Status<IoError> {
        auto saved = save(record);
        if (!saved) out.save_failure = saved.error();
        return saved;
    };
    auto installed = install_windows_audio_routes(settings, *detection, noting_failure);
    if (!installed && !out.save_failure) {
        log_line(LogStream::Err, "ORVANE_ROUTES", installed.error());
        out.problem = installed.error();
    }
    return out;
}

}  // namespace orvane
