// Keeping the stored cable choices in line with the detection, against settings saved in a
// temporary configuration folder and read back with the settings reader.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvane/cables/windows_audio_routes.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {
namespace {

// The ids stand in the order Speak render, Speak capture, Listen render, Listen capture, as the
// partial copies named speak_only below rely on.
const WindowsAudioRoutes kDetected{"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus",
                                   "OrvaneMeetingBus.capture"};

// Builds a detection in which the VB cable is ready whatever the arguments are, so a test that
// wants it absent overwrites vb_cable afterwards. The Hi-Fi status and the routes are independent:
// a status other than ready can still come with all four ids, which is how the differing rates are
// modelled.
AudioDriverDetection detection(CableDriverStatus hifi = CableDriverStatus::ready(),
                               WindowsAudioRoutes routes = kDetected) {
    AudioDriverDetection d;
    d.routes = std::move(routes);
    d.vb_cable = CableDriverStatus::ready();
    d.hifi_cable = std::move(hifi);
    return d;
}

// Points APPDATA at a temporary folder, so the settings saved by a test land there, and empties
// the process-wide route registry around each test. Without that, routes installed by one test
// would still be there for the next.
class SetupState : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("APPDATA", folder_.path().string());
        process_windows_audio_routes().with_lock([] {});
        ASSERT_TRUE(set_windows_audio_routes({}));
    }
    void TearDown() override { (void)set_windows_audio_routes({}); }

    // Saves `settings` as the file on disk and counts later saves.
    SaveSettings saver() {
        // The callable holds a pointer to the fixture and must not outlive the test. It counts
        // before it writes, so a save that fails is counted too.
        return [this](const Settings& settings) {
            ++saves;
            return save_settings(settings);
        };
    }

    // Members are destroyed in reverse order, so env_ ends before the folder whose path it was
    // given.
    test::TempDir folder_;
    test::ScopedEnv env_;
    int saves = 0;
};

// Each row edits a default record, applies one detection, and compares the record, the number of
// saves, the file and the registry with what the row expects. The expected edits run on a copy of
// the stored record, so a field that a row does not mention must stay unchanged.
TEST_F(SetupState, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> stored;
        AudioDriverDetection detected;
        std::function<void(Settings&)> expected;  // applied to the stored record
        // True asks for exactly one save, false for none and an untouched file.
        bool saved;
        // What the registry holds afterwards. This can be less than the routes in the settings,
        // because a Listen pair that cannot be used now stays stored but is not installed.
        WindowsAudioRoutes installed;
    };
    // Empty Listen ids stand for a run in which just the Speak cable can be used.
    const WindowsAudioRoutes speak_only{kDetected.speak_render_id, kDetected.speak_capture_id, "", ""};
    const Case cases[] = {
        {"fresh settings and both cables ready", [](Settings&) {}, detection(),
         [](Settings& s) {
             s.windows_audio = kDetected;
             // In this table the flag gets set in the rows that start without any ids; the row
             // that starts from the user's own Speak pair expects it to stay as stored.
             s.windows_audio_auto = true;
             s.listen_source = "meeting-bus";
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         true, kDetected},
        {"an application source is left alone", [](Settings& s) { s.listen_source = "app:/usr/bin/zoom"; }, detection(),
         [](Settings& s) {
             // The routes and both default flags are still filled in here; the application as
             // source is what must survive.
             s.windows_audio = kDetected;
             s.windows_audio_auto = true;
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         true, kDetected},
        {"the Hi-Fi Cable went away while it was the source",
         [](Settings& s) {
             // The detection below has lost the Listen ids, yet the settings are expected to keep
             // them; the registry alone drops to the Speak pair. That way the stored choice is
             // still there when the cable returns.
             s.windows_audio = kDetected;
             s.windows_audio_auto = true;
             s.listen_source = "meeting-bus";
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         detection(CableDriverStatus::not_installed(), speak_only),
         [](Settings& s) {
             // Until the cable is back: then the default brings the meeting bus back.
             s.listen_source = "system";
             s.windows_hifi_default_applied = false;
             s.windows_meeting_speaker_default_applied = false;
         },
         true, speak_only},
        {"a ready Hi-Fi Cable that is not the stored pair keeps the default applied",
         [](Settings& s) {
             // The stored Listen pair is "Other" while the detected one is "OrvaneMeetingBus", so
             // the meeting bus cannot be served and the source falls back to "system". Both flags
             // stay true because the Hi-Fi status itself is ready, unlike in the row above where
             // the cable is gone.
             s.windows_audio = {kDetected.speak_render_id, kDetected.speak_capture_id, "Other", "Other.capture"};
             s.listen_source = "meeting-bus";
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         detection(), [](Settings& s) { s.listen_source = "system"; }, true, speak_only},
        {"stored Listen ids of another cable stay but are not installed",
         [](Settings& s) {
             // Same ids as in the row above, but the source is not the meeting bus, so there is
             // nothing to fall back from and no save. The registry still leaves out the "Other"
             // pair.
             s.windows_audio = {kDetected.speak_render_id, kDetected.speak_capture_id, "Other", "Other.capture"};
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         detection(), [](Settings&) {}, false, speak_only},
        {"nothing differs",
         [](Settings& s) {
             s.windows_audio = kDetected;
             s.windows_audio_auto = true;
             s.listen_source = "meeting-bus";
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         detection(), [](Settings&) {}, false, kDetected},
        {"a Hi-Fi Cable with differing rates fills the pair but sets no default",
         [](Settings&) {}, detection(CableDriverStatus::needs_attention("rates differ")),
         [](Settings& s) {
             // All four ids were detected, so the settings take them, but the status is not ready:
             // the source and the default flags stay as they were, and just the Speak pair is
             // installed.
             s.windows_audio = kDetected;
             s.windows_audio_auto = true;
         },
         true, speak_only},
        {"an adopted capture end that the user chose before is taken again",
         [](Settings& s) {
             // The Listen render end is missing and the capture end equals the detected one. The
             // gap is filled, giving "Mine", "Mine.capture", "OrvaneMeetingBus",
             // "OrvaneMeetingBus.capture". The Listen pair then matches the detected one and the
             // default applies, while the user's Speak pair is not replaced by the detected Speak
             // ids.
             s.windows_audio = {"Mine", "Mine.capture", "", kDetected.listen_capture_id};
         },
         detection(),
         [](Settings& s) {
             s.windows_audio.listen_render_id = kDetected.listen_render_id;
             s.listen_source = "meeting-bus";
             s.windows_hifi_default_applied = true;
             s.windows_meeting_speaker_default_applied = true;
         },
         true, WindowsAudioRoutes{"Mine", "Mine.capture", kDetected.listen_render_id, kDetected.listen_capture_id}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings stored;
        c.stored(stored);
        // This writes directly and not through saver(), so the row's starting file is not part of
        // the count.
        ASSERT_TRUE(save_settings(stored));
        // Time and content are both kept: a rewrite with identical bytes would pass the content
        // check and could show up in the time alone.
        const auto written_before = std::filesystem::last_write_time(settings_file_path());
        const std::string file_before = test::read_file(settings_file_path());
        // The counter belongs to the fixture and is shared by the rows, so it starts again for
        // each.
        saves = 0;

        Settings working = load_settings();
        // The registry is not emptied between rows. A row that expects speak_only after one that
        // left kDetected therefore also checks that an install replaces the earlier routes and
        // does not merge with them.
        ASSERT_TRUE(install_windows_audio_routes(working, c.detected, saver()));

        // The copy comes from the record in memory while `working` was read from the file, so the
        // comparison also covers the round trip through the settings reader.
        Settings expected = stored;
        c.expected(expected);
        EXPECT_EQ(working, expected);
        EXPECT_EQ(saves, c.saved ? 1 : 0);
        if (c.saved) {
            // Read from disk again, since a change that stayed in `working` alone would pass the
            // checks above.
            EXPECT_EQ(load_settings().windows_audio, expected.windows_audio);
            EXPECT_EQ(load_settings().listen_source, expected.listen_source);
        } else {
            EXPECT_EQ(test::read_file(settings_file_path()), file_before);
            EXPECT_EQ(std::filesystem::last_write_time(settings_file_path()), written_before);
        }
        auto installed = windows_audio_route_registry();
        if (c.installed.all_empty()) {
            EXPECT_FALSE(installed);
        } else {
            ASSERT_TRUE(installed) << installed.error();
            EXPECT_EQ(*installed, c.installed);
        }
    }
}

// The cable ends appear one after the other while the driver installs, and a detection can be
// applied after a newer one (the device list's, taken before the install, after the
// installer's own): whatever the order, the detections that end with the cables ready leave
// the meeting bus as the source, unless the user picked a source.
TEST_F(SetupState, TheMeetingBusIsTheSourceWhateverOrderTheDetectionsCameIn) {
    const WindowsAudioRoutes speak_only{kDetected.speak_render_id, kDetected.speak_capture_id, "", ""};
    const AudioDriverDetection ready = detection();
    AudioDriverDetection nothing = detection(CableDriverStatus::not_installed(), {});
    // detection() marks the VB cable ready, so the state with no cable at all needs this second
    // step.
    nothing.vb_cable = CableDriverStatus::not_installed();
    const AudioDriverDetection speak_cable = detection(CableDriverStatus::not_installed(), speak_only);
    // The routes carry neither Listen end here, although the status is "not ready" and not "not
    // installed": half a pair is reported as no pair.
    const AudioDriverDetection bus_without_capture = detection(CableDriverStatus::not_ready(), speak_only);
    const AudioDriverDetection rates_differ = detection(CableDriverStatus::needs_attention("rates differ"));
    auto user_picked = [](const char* source) {
        // The record starts as if the default had been applied before and the user had then
        // chosen, so the rows can tell a user's choice from a default. The pointer is captured as
        // it is, which is fine for the string literals passed below.
        return [source](Settings& s) {
            s.listen_source = source;
            s.listen_source_user_selected = true;
            s.windows_hifi_default_applied = true;
            s.windows_meeting_speaker_default_applied = true;
        };
    };
    // Every list ends with `ready`, so the rows share one end state apart from the source. For
    // ready, nothing, ready: the first sets the meeting bus, the second drops to "system" and
    // clears the flags, and the third may therefore apply the default again. A user's "system" or
    // application must come through the same changes untouched.
    const struct {
        const char* name;
        std::function<void(Settings&)> stored;
        std::vector<AudioDriverDetection> detections;
        const char* source;
    } cases[] = {
        {"in the order of the install", [](Settings&) {}, {nothing, speak_cable, bus_without_capture, ready},
         "meeting-bus"},
        {"a detection from before the install applied after the installer's", [](Settings&) {},
         {ready, nothing, ready}, "meeting-bus"},
        {"the Speak cable alone, applied late", [](Settings&) {}, {speak_cable, ready, speak_cable, ready},
         "meeting-bus"},
        {"the meeting bus without its capture end for a moment", [](Settings&) {},
         {ready, bus_without_capture, ready}, "meeting-bus"},
        {"differing rates for a moment", [](Settings&) {}, {ready, rates_differ, ready}, "meeting-bus"},
        {"twice away and back", [](Settings&) {}, {ready, nothing, ready, speak_cable, bus_without_capture, ready},
         "meeting-bus"},
        {"the user's meeting bus comes back too", user_picked("meeting-bus"), {ready, nothing, ready},
         "meeting-bus"},
        {"the user's system sound stays", user_picked("system"), {speak_cable, ready, nothing, ready}, "system"},
        {"the user's application stays", user_picked("app:/usr/bin/zoom"), {ready, nothing, ready},
         "app:/usr/bin/zoom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings working;
        c.stored(working);
        ASSERT_TRUE(save_settings(working));
        // One record goes through the whole list, so each detection meets the source and flags
        // that the one before left behind.
        for (const auto& detected : c.detections) ASSERT_TRUE(install_windows_audio_routes(working, detected, saver()));

        EXPECT_EQ(working.listen_source, c.source);
        EXPECT_EQ(working.windows_audio, kDetected);
        EXPECT_TRUE(working.windows_hifi_default_applied);
        EXPECT_TRUE(working.windows_meeting_speaker_default_applied);
        // The whole record is compared, so a change made by a detection in the list but never
        // saved would show here.
        EXPECT_EQ(load_settings(), working);
        auto installed = windows_audio_route_registry();
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(*installed, kDetected);
    }
}

// Calls the settings step on its own, without the registry, to pin that the record is changed
// whether or not the save works.
TEST_F(SetupState, AFailedSaveKeepsTheChangesInMemory) {
    Settings settings;
    auto failing = [](const Settings&) -> Status<IoError> {
        return fail(IoError{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"});
    };
    auto result = apply_detected_cables_to_settings(settings, detection(), failing);
    ASSERT_FALSE(result);
    // The error is the message of the IoError alone; its kind is not part of the text.
    EXPECT_EQ(result.error(), "Permission denied (os error 13)");
    EXPECT_EQ(settings.windows_audio, kDetected);
    EXPECT_EQ(settings.listen_source, "meeting-bus");
}

// A full disk at start failed the save of the detected routes, and the registry was then left
// without them: the ready virtual microphone read as not ready and the first Start was refused.
TEST_F(SetupState, AFailedSaveStillInstallsTheRoutesForThisRunAndSaysTheSaveFailed) {
    Settings settings;
    auto full_disk = [](const Settings&) -> Status<IoError> {
        return fail(IoError{IoError::Kind::Other, "No space left on device (os error 28)"});
    };
    // Both must hold at once: the caller gets the save error to report, and the routes are
    // nevertheless in the registry. Returning early on the failed save would break the second
    // half.
    auto result = install_windows_audio_routes(settings, detection(), full_disk);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No space left on device (os error 28)");
    EXPECT_EQ(settings.windows_audio, kDetected);
    auto installed = windows_audio_route_registry();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, kDetected);
}

// Pins the exact text, including the order of its elements. The test sets just the routes and the
// source, so the remaining elements come from the defaults of Settings, and changing one of those
// defaults changes this string.
TEST_F(SetupState, TheFingerprintNamesEverySelection) {
    Settings settings;
    settings.windows_audio = kDetected;
    // Holds a backslash and double quotes, so the text also shows that they are escaped as in
    // JSON.
    settings.listen_source = "app:C:\\Zoom \"x\".exe";
    EXPECT_EQ(audio_preferences_fingerprint(settings),
              "[{\"speak_render_id\":\"OrvaneVirtualMic\",\"speak_capture_id\":\"OrvaneVirtualMic.capture\","
              "\"listen_render_id\":\"OrvaneMeetingBus\",\"listen_capture_id\":\"OrvaneMeetingBus.capture\"},"
              "\"app:C:\\\\Zoom \\\"x\\\".exe\",\"default\",\"default\",\"doubao\",\"managed\",\"auto\"]");
    Settings singapore = settings;
    singapore.translation_node = NodePreference::Singapore;
    const auto a = audio_preferences_fingerprint(settings);
    const auto b = audio_preferences_fingerprint(singapore);
    EXPECT_NE(a, b);
    // Cuts off the last element with its bracket: "auto" in quotes plus the bracket is 7
    // characters, "singapore" likewise 12. What remains must be equal, so the node choice affects
    // the last element and nothing before it.
    EXPECT_EQ(a.substr(0, a.size() - 7), b.substr(0, b.size() - 12));
    EXPECT_TRUE(b.ends_with(",\"singapore\"]"));
}

}  // namespace
}  // namespace orvane
