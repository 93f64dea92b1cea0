/*
 * Drives the reference audio page through a VoiceHarness: tests set properties, invoke callbacks
 * and read back the state number, flags and texts the page shows. Imports write a WAV file, hand
 * it to the fake file chooser and wait for a job to finish, so a result can also arrive after the
 * page has moved on. Two tests need no page and check the shown file name and the preview's
 * speaker directly.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"

#include "voice_binding_test_support.hpp"
#include "voices/reference_jobs.hpp"

namespace orvane::test {
namespace {

class ReferencePageTest : public ::testing::Test {
protected:
    // Writes the file into the harness's own folder and returns its path. The table test reuses
    // one name, so each file must be imported before the next is written.
    std::filesystem::path fixture(const std::string& name, const WavSpec& spec) {
        const auto file = h.folder.path() / name;
        write_wav(file, spec);
        return file;
    }

    // GoogleTest builds a new fixture for each test, so no page state passes from one test to
    // another.
    VoiceHarness h;
};

TEST_F(ReferencePageTest, FilesAreCheckedForTheServiceTheyAreFor) {
    struct Case {
        std::string name;
        WavSpec spec;
        bool doubao;
        int status;  // 0: accepted
    };
    // The numbers are sample rate, channels and frames. 71976 frames at 24000 Hz last 2.999 s, and
    // 24 frames over a minute last 60.001 s. The two size rows use 64000 Hz so that nearly 7.5 MB
    // lasts about 58.6 s, within the 60 s limit, and only the size can decide. One 16-bit sample,
    // two bytes, separates them.
    const std::vector<Case> cases = {
        {"23999 Hz for Qwen", {23999, 1, 23999 * 4}, false, 6},
        {"23999 Hz for Doubao", {23999, 1, 23999 * 4}, true, 0},
        {"2.999 s", {24000, 1, 71976}, false, 7},
        {"3.000 s", {24000, 1, 72000}, false, 0},
        {"60.000 s", {24000, 1, 24000 * 60}, false, 0},
        {"60.001 s", {24000, 1, 24000 * 60 + 24}, false, 8},
        {"7 499 984 bytes", {64000, 1, frames_for_file_of(7'499'984)}, false, 14},
        {"7 499 982 bytes", {64000, 1, frames_for_file_of(7'499'982)}, false, 0},
        {"silent", {24000, 1, 72000, true}, false, 5},
        {"stereo", {24000, 2, 72000}, false, 4},
        {"wrong RIFF size", {24000, 1, 72000, false, 2}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the import because the checks depend on the service: 23999 Hz is refused for
        // Qwen and accepted for Doubao.
        h.set("voice_provider_doubao", c.doubao ? "true" : "false");
        ASSERT_TRUE(h.import(fixture("case.wav", c.spec)));
        EXPECT_EQ(h.number(ui::Prop::reference_audio_state), c.status);
        // Audio is present exactly when the state is 0, also for a refused file that follows an
        // accepted one.
        EXPECT_EQ(h.flag(ui::Prop::reference_audio_present), c.status == 0);
    }
    EXPECT_EQ(h.chooser->last_filter.name, "PCM16 mono WAV");
    EXPECT_EQ(h.chooser->last_filter.extension, "wav");
}

TEST_F(ReferencePageTest, AnAcceptedFileShowsItsNameAndDetails) {
    // The control byte in the file name is legal on disk but must not reach the page, which shows
    // "myvoice.wav". 72000 frames at 24000 Hz give the 3.00 s in the details.
    ASSERT_TRUE(h.import(fixture("my\x01voice.wav", {24000, 1, 72000})));
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0);
    EXPECT_TRUE(h.flag(ui::Prop::reference_audio_present));
    EXPECT_EQ(h.text(ui::Prop::reference_error_text), "3.00 s · 24000 Hz · PCM16 mono");
    EXPECT_EQ(h.text(ui::Prop::reference_source_text), "myvoice.wav");
    EXPECT_FALSE(h.flag(ui::Prop::reference_busy));
    // The argument selects the service, true for Doubao. Audio checked for Qwen is given out for
    // Qwen only, and a request for Doubao gets null.
    EXPECT_NE(h.reference.binding->audio_for_creation(false), nullptr);
    EXPECT_EQ(h.reference.binding->audio_for_creation(true), nullptr);
}

TEST(ReferenceDisplayName, ShowsTheFileNameWithoutControlsOrDirectionOverrides) {
    struct Case {
        std::string path;
        std::string shown;
    };
    // The name has 174 characters and is cut after 160, so the extension is lost with the rest of
    // the tail.
    const std::string long_name = std::string(170, 'a') + ".wav";
    // Control characters and direction marks vanish, but the line separator U+2028 becomes a
    // space. A path ending in a slash has no file name and shows as empty text.
    const Case cases[] = {
        {"/tmp/voice.wav", "voice.wav"},
        {"/tmp/my\tvoice\x7F\u0085.wav", "myvoice.wav"},
        // An override would show "voice.exe.wav" reversed into a name that reads otherwise.
        {"/tmp/\u202Evaw.exe\u202C.wav", "vaw.exe.wav"},
        {"/tmp/\u2066a\u2069b\u2028c.wav", "ab c.wav"},
        {"/tmp/" + long_name, std::string(160, 'a')},
        {"/tmp/\u58f0\u97f3.wav", "\u58f0\u97f3.wav"},
        {"/tmp/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(reference_display_name(std::filesystem::path(c.path)), c.shown);
    }
}

TEST_F(ReferencePageTest, ACancelledDialogKeepsThePreparedAudio) {
    ASSERT_TRUE(h.import(fixture("a.wav", {24000, 1, 72000})));
    h.window->set_reference_audio_state(0);
    // An empty choice stands for a cancelled dialog. The chooser still opens, which makes the
    // count below 2 with the first import.
    h.chooser->next.reset();
    h.invoke("import_reference_audio");
    EXPECT_FALSE(h.flag(ui::Prop::reference_busy));
    EXPECT_TRUE(h.flag(ui::Prop::reference_audio_present));
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0);
    EXPECT_EQ(h.chooser->opened, 2);
}

TEST_F(ReferencePageTest, AResultOfAnEarlierPageIsDropped) {
    const auto file = fixture("a.wav", {24000, 1, 72000});
    h.set("reference_page_open", "true");
    h.invoke("prepare_reference_audio");
    h.chooser->next = file;
    h.invoke("import_reference_audio");
    EXPECT_TRUE(h.flag(ui::Prop::reference_busy));
    h.invoke("prepare_reference_audio");  // the job still runs; its result is void
    // Waits until the job has ended; only then does the missing audio prove that its result was
    // dropped and not merely late.
    ASSERT_TRUE(h.wait_for([&] { return !h.flag(ui::Prop::reference_busy); }));
    EXPECT_FALSE(h.flag(ui::Prop::reference_audio_present));
}

TEST_F(ReferencePageTest, TheTickReleasesThePageWhenItClosesOrATranslationStarts) {
    ASSERT_TRUE(h.import(fixture("a.wav", {24000, 1, 72000})));
    h.window->set_translating(true);
    // The page notices the change on its timer, so the loop has to advance before the audio is
    // gone.
    h.loop->advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(h.flag(ui::Prop::reference_audio_present));
    // Translation is switched off and new audio imported, so that closing the page is the only
    // reason left for the second release.
    h.window->set_translating(false);
    ASSERT_TRUE(h.import(fixture("a.wav", {24000, 1, 72000})));
    h.set("reference_page_open", "false");
    h.loop->advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(h.flag(ui::Prop::reference_audio_present));
}

TEST_F(ReferencePageTest, RecordingWithoutAMicrophoneShowsStatus9AndStartsNothing) {
    h.set("reference_page_open", "true");
    h.invoke("prepare_reference_audio");
    EXPECT_EQ(h.text(ui::Prop::reference_reading_text), kReferenceReadingZh);
    EXPECT_EQ(h.text(ui::Prop::reference_duration_text), "00:00");
    h.invoke("start_reference_recording");
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 9);
    EXPECT_FALSE(h.flag(ui::Prop::reference_busy));
}

// The shot scenario that opens the page from the voice manager shows the passage the page opens
// with in each language, as the program writes it: without it the shot showed an empty reading
// example under its copy button, which the program never does.
TEST_F(ReferencePageTest, TheVoiceManagerShotReadsThePassageThePageOpensWith) {
    const auto file = std::filesystem::path(orvane::build_paths::ui_shots_dir) / "voice_manager_prepare.json";
    std::ifstream in(file);
    // Parsing with exceptions off turns a missing or broken file into a discarded value, which is
    // no object, so the check below fails with the path instead of the test throwing.
    const nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(scenario.is_object()) << file;
    for (const char* lang : {"zh", "en"}) {
        SCOPED_TRACE(lang);
        h.window->set_english_ui(std::string(lang) == "en");
        h.set("reference_page_open", "true");
        h.invoke("prepare_reference_audio");
        const auto& composed = scenario["composed"][lang];
        // Checked first because reading a missing key of a const JSON object with [] is not
        // allowed.
        ASSERT_TRUE(composed.contains("reference_reading_text"));
        EXPECT_EQ(composed["reference_reading_text"].get<std::string>(), h.text(ui::Prop::reference_reading_text));
        // Without this, two empty texts would count as a match.
        EXPECT_FALSE(h.text(ui::Prop::reference_reading_text).empty());
    }
}

TEST_F(ReferencePageTest, AJobThatCannotStartShowsStatus13) {
    // Replaces the harness's page with one whose job starter always fails. A microphone is named,
    // so the state must be 13 for the failed start and not 9 for a missing microphone.
    h.reference = install_reference_audio(
        h.window, *h.loop,
        ReferenceAudioDeps{h.devices, [] { return std::optional<std::string>("uid:mic"); }, h.chooser,
                           [](std::function<ReferenceJobMessage()>) -> Result<ChannelReceiver<ReferenceJobMessage>, std::string> {
                               return fail(std::string("no thread"));
                           }});
    h.set("reference_page_open", "true");
    h.invoke("prepare_reference_audio");
    h.invoke("start_reference_recording");
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 13);
    EXPECT_FALSE(h.flag(ui::Prop::reference_busy));
}

// The preview's speaker is the stored form of the speaker list's selection.
TEST(ReferencePreviewOutput, TheSelectedSpeakerInStoredForm) {
    const std::vector<DeviceEntry> speakers{DeviceEntry{"phones", "Phones", "phones", 48000}};
    AudioDeviceChoices devices;
    // Puts the default entry at 0 and the phones at 1. The lookup below is called for its side
    // effect: a device that is not in the list gets an entry of its own, at 2.
    devices.translation_outputs = workers::output_device_choices(speakers, "phones");
    (void)workers::find_output_device_index(devices.translation_outputs, "uid:gone");
    // Index 3 lies past the end of the three entries and falls back to the default speaker, while
    // the absent device at 2 keeps its stored id.
    const struct {
        std::size_t index;
        const char* output;
    } cases[] = {{0, "default"}, {1, "uid:phones"}, {2, "uid:gone"}, {3, "default"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        devices.translation_output_index = c.index;
        EXPECT_EQ(reference_preview_output(devices), c.output);
    }
}

}  // namespace
}  // namespace orvane::test
