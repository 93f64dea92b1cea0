// The labels the application composes for this build's devices and sources, the venue lists'
// entries and the account's money texts, held to the UI walk:
// each is a text of the fixed-text tables in its language, so the walk judges it (unknown
// elsewhere, cut nowhere at the default size), and a walk scenario sets a text of the same row
// among its composed values in that language, so the walk shows it where the window shows it.
// The Audio page once cut the listen source the program picks after the cable install, which no
// scenario showed: every scenario set a label of its own. The venue toolbar cut "System default
// (selected at Start)" in English, which no table held. The history list cut the service label
// the program stores ("… · Doubao AST 2.0 · Your ow…"): every scenario set a short summary of
// its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixed_text_table.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/engine/utc_time.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "bindings/venue/venue_view.hpp"
#include "startup/device_labels.hpp"
#include "startup/device_watch.hpp"
#include "startup/startup_test_support.hpp"
#include "startup/status_texts.hpp"
#include "walk_rules.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace audio_sources;
using ui::walk::FixedTextRow;
using ui::walk::Json;
using ui::walk::Source;
using ui::walk::TextPattern;

// One composed text as the window shows it (the window shows a Chinese one through the runtime
// text localizer).
struct Composed {
    std::string what;
    bool english = false;
    std::string text;
};

std::string as_shown(const std::string& text, bool english) { return ui::localize_runtime_text(text, english, 0); }

// This build's devices: the two cables' ends as the cable set-up names them, a speaker of the
// sound system, and a stored device that is gone.
const std::vector<AudioEndpoint> kEndpoints = {
    {"OrvaneVirtualMic.capture", "OrvaneVirtualMic"},
    {"OrvaneMeetingBus", "OrvaneMeetingBus"},
    {"OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)"},
    {"OrvaneMeetingBus.capture", "OrvaneMeetingBus (Orvane input)"},
};

// The chosen microphone and speaker as the device rows name them once the sound server is away
// (both listed before under the end-to-end runs' names), then the system default without a
// speaker.
std::vector<std::string> devices_while_the_sound_server_is_away(bool english) {
    using workers::CaptureSourceSelector;
    AudioDeviceChoices choices;
    choices.microphones = {CaptureSourceSelector{}, CaptureSourceSelector{CaptureSourceSelector::Device{"E2EMic.capture", "E2EMicrophone"}}};
    choices.microphone_index = 1;
    choices.translation_outputs = {{"default", "系统默认 · E2E Speakers"}, {"uid:E2ESpeakers", "E2E Speakers"}};
    choices.translation_output_index = 1;
    DeviceRefreshState state;
    state.choices = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(choices));
    state.settings = std::make_shared<Guarded<Settings>>();
    state.sound_server_away = [] { return true; };
    auto window = ui::MainWindow::create_headless();
    window->set_english_ui(english);
    refresh_audio_devices(*window, state);
    std::vector<std::string> out = test::texts_of(*window, "microphones");
    for (std::string& output : test::texts_of(*window, "translation_outputs")) out.push_back(std::move(output));
    EXPECT_EQ(out.size(), 4U) << "off, the microphone, the system default and the speaker";
    return out;
}

std::vector<Composed> composed_texts() {
    std::vector<Composed> out;
    for (const bool english : {false, true}) {
        auto add = [&](std::string what, std::string text) { out.push_back({std::move(what), english, std::move(text)}); };
        // The listen sources, the Hi-Fi Cable ready and not.
        add("listen source off", listen_source_label(AudioSource{OffSource{}}, english, true));
        add("listen source Hi-Fi Cable", listen_source_label(AudioSource{MeetingBusSource{}}, english, true));
        add("listen source Hi-Fi Cable not ready", listen_source_label(AudioSource{MeetingBusSource{}}, english, false));
        add("listen source system", listen_source_label(AudioSource{SystemSource{}}, english, true));
        add("listen source app not running", listen_source_label(AudioSource{StoppedAppSource{"zoom.exe"}}, english, true));
        // The microphone and speaker choices.
        add("device off", localize_device_label("关闭", english));
        add("system default with a device", localize_device_label("系统默认 · Journey Speakers", english));
        add("system default without a speaker", localize_device_label("系统默认（未找到扬声器）", english));
        add("device disconnected", localize_device_label("设备未连接 · alsa_output.usb-headset", english));
        for (const std::string& label : devices_while_the_sound_server_is_away(english)) {
            add("a device row while the sound server is away", label);
        }
        // The meeting app's devices: the cable ends, the headphones entry and a route left
        // unset or gone.
        WindowsAudioRoutes routes;
        routes.speak_capture_id = "OrvaneVirtualMic.capture";
        routes.listen_render_id = "OrvaneMeetingBus";
        auto window = ui::MainWindow::create_headless();
        window->set_listen_via_meeting_bus(true);
        show_speaker_route_label(*window, routes, english, kEndpoints);
        add("meeting microphone", test::text_of(*window, "meeting_microphone_label"));
        add("meeting speaker Hi-Fi Cable", test::text_of(*window, "meeting_speaker_label"));
        window->set_listen_via_meeting_bus(false);
        show_speaker_route_label(*window, routes, english, kEndpoints);
        add("meeting speaker headphones", test::text_of(*window, "meeting_speaker_label"));
        add("route not configured", endpoint_label("", kEndpoints, english));
        add("route device gone", endpoint_label("OrvaneMeetingBus.old", kEndpoints, english));
        // The account's money, as the account header writes it from the fake account service's
        // profile.
        Profile profile;
        profile.user.id = "fake-user";
        profile.user.display_name = "Fake User";
        profile.wallet = Wallet{"CNY", 128'400'000, 1'500'000, 0, 126'900'000};
        auto account = ui::MainWindow::create_headless();
        account->set_english_ui(english);
        update_account_header(*account, profile, false, 0, ProviderKeys{});
        for (const char* name : {"balance_text", "balance_amount_text", "balance_breakdown_text"}) {
            add(name, as_shown(test::text_of(*account, name), english));
        }
        // The venue lists: the system default entry with its device and without one, a stored
        // device that is gone (never listed, or named as it was listed), no device chosen yet, and a further output left without a speaker.
        const std::vector<venue::VenueDeviceChoice> devices = {{"hall-speaker", "Hall speaker"}};
        const std::optional<std::string> hall = std::string("hall-speaker");
        add("venue system default", venue_device_choices(devices, hall, "default", english).front().label);
        add("venue system default without a device", venue_device_choices({}, std::nullopt, "default", english).front().label);
        add("venue device gone", venue_device_choices(devices, hall, "uid:usb-mixer", english).back().label);
        add("venue device gone after it was listed",
            venue_device_choices(devices, hall, "uid:usb-mixer", english, {{"usb-mixer", "USB Podium Mic"}})
                .back()
                .label);
        add("venue no device chosen", venue_device_choices(devices, hall, "", english).back().label);
        add("venue virtual device",
            venue_device_choices(devices, hall, "uid:OrvaneMeetingBus", english, {}, {{"OrvaneMeetingBus", "OrvaneMeetingBus"}})
                .back()
                .label);
        VenueSettings several;
        several.multi_output = true;
        several.additional_outputs = {VenueOutputSettings{"", "ja"}};
        const venue::VenueCatalogSnapshot catalog{{}, devices, std::nullopt, hall, {}};
        add("venue output without a free speaker", venue_speaker_hint(several, catalog, english).front().back().label);
        // The history list's rows and the opened record's summary, as the program composes
        // them from the service labels it stores: every service on either access, a meeting of
        // two hours (minutes of three digits) that started today.
        for (const ProviderKind service : kAllProviderKinds) {
            for (const bool personal_key : {true, false}) {
                Session session;
                session.mode = "meeting";
                session.source_code = "zh";
                session.target_code = "en";
                session.provider = session_service_label(service, personal_key);
                session.direction = "中文 ⇄ English";
                session.started_at = parse_rfc3339("2025-03-20T01:30:00Z").value();
                session.ended_at = add_milliseconds(session.started_at, 120 * 60'000);
                const UtcTime now = session.ended_at.value();
                add("history row of " + session.provider, history_row_texts(session, english, false, now));
                add("history detail of " + session.provider, history_row_texts(session, english, true, now));
            }
        }
    }
    return out;
}

bool row_covers(const FixedTextRow& row, bool english, const std::string& text) {
    const std::string& own = row.text(english);
    return row.source == Source::pattern ? TextPattern(own).matches(text) : own == text;
}

// Every text inside a scenario value.
void collect_texts(const Json& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array() || value.is_object()) {
        for (const auto& item : value) collect_texts(item, out);
    }
}

TEST(ComposedTexts, EveryDeviceAndSourceLabelIsATableTextThatAWalkScenarioShows) {
    const fs::path ui = orvane::build_paths::ui_source_dir;
    const auto table = ui::walk::load_fixed_text_tables(ui / "tests" / "fixed_texts");
    ASSERT_TRUE(table.problems.empty()) << table.problems.front().display();
    ASSERT_FALSE(table.rows.empty());
    // The walk's scenarios: shots/walk/*.json.
    std::vector<std::pair<std::string, Json>> scenarios;
    for (const auto& file : ui::walk::files_with_extension(fs::path(orvane::build_paths::ui_shots_dir) / "walk", ".json")) {
        Json json = Json::parse(ui::walk::read_whole_file(file), nullptr, false);
        if (json.is_object()) scenarios.emplace_back(file.stem().string(), std::move(json));
    }
    ASSERT_FALSE(scenarios.empty());

    for (const Composed& c : composed_texts()) {
        SCOPED_TRACE(c.what + (c.english ? " (en): " : " (zh): ") + c.text);
        std::vector<const FixedTextRow*> rows;
        for (const auto& row : table.rows) {
            if (row.shown && row_covers(row, c.english, c.text)) rows.push_back(&row);
        }
        ASSERT_FALSE(rows.empty()) << "no shown row of the fixed-text tables holds it";
        // A scenario sets a text of one of those rows in the same language.
        std::string shown_in;
        for (const auto& [name, json] : scenarios) {
            const auto composed = json.find("composed");
            if (composed == json.end() || !composed->contains(c.english ? "en" : "zh")) continue;
            std::vector<std::string> texts;
            collect_texts((*composed)[c.english ? "en" : "zh"], texts);
            for (const std::string& raw : texts) {
                const std::string text = as_shown(raw, c.english);
                for (const FixedTextRow* row : rows) {
                    if (row_covers(*row, c.english, text)) shown_in = name;
                }
            }
        }
        EXPECT_FALSE(shown_in.empty()) << "no walk scenario sets it (or a text of its row) among its composed values";
    }
}

}  // namespace
}  // namespace orvane
