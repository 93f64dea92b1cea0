// The reference page's recording and preview on a private PulseAudio daemon: a null sink fed by
// paplay is the microphone (its monitor, through a remap source), another null sink the
// listen output whose monitor is recorded.
#include <gtest/gtest.h>

#include "cables_test_support.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "voice_binding_test_support.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class ReferencePulse : public PulseLayerTest {
protected:
    // Records about 3.5 s; false when the capture lost frames (a starved machine), so the caller
    // tries again.
    bool record(VoiceHarness& h) {
        h.set("reference_page_open", "true");
        h.invoke("prepare_reference_audio");
        h.invoke("start_reference_recording");
        EXPECT_TRUE(h.wait_for([&] { return h.flag(ui::Prop::reference_recording) || h.number(ui::Prop::reference_audio_state) != 0; }));
        EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0);
        EXPECT_TRUE(h.wait_for([&] {
            auto state = h.reference.binding->state()->borrow();
            return !state->recording || state->recording->progress().elapsed_ms >= 3500;
        }));
        if (h.number(ui::Prop::reference_audio_state) == kReferenceAudioLost) return false;
        EXPECT_TRUE(h.text(ui::Prop::reference_duration_text).starts_with("00:0"));
        h.invoke("start_reference_recording");
        EXPECT_TRUE(h.wait_for([&] { return !h.flag(ui::Prop::reference_busy); }));
        return h.number(ui::Prop::reference_audio_state) != kReferenceAudioLost;
    }
};

TEST_F(ReferencePulse, ARecordingPassesTheQwenChecksAndItsPreviewReachesTheListenOutput) {
    ASSERT_TRUE(daemon->add_microphone("testmic", "Test Microphone"));
    auto tone = daemon->play_tone("testmic", 440.0, 60.0, 0.4);
    ASSERT_TRUE(tone) << tone.error();
    const auto listen = daemon->load_module("module-null-sink", {"sink_name=listen_out", "rate=48000", "channels=2"});
    ASSERT_TRUE(listen) << listen.error();

    Settings initial;
    initial.listen_output = "uid:listen_out";
    VoiceHarness h(initial);
    h.microphone = "uid:testmic.capture";
    // A machine busy with the rest of the suite can starve the capture for a moment, which the
    // page rightly refuses; six attempts make a run that loses frames every time a real fault.
    bool recorded = false;
    for (int attempt = 0; attempt < 6 && !recorded && !HasFailure(); ++attempt) recorded = record(h);
    ASSERT_TRUE(recorded) << "every attempt lost captured frames";
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0);
    ASSERT_TRUE(h.flag(ui::Prop::reference_audio_present));
    EXPECT_EQ(h.text(ui::Prop::reference_source_text), "");
    const auto audio = h.reference.binding->audio_for_creation(false);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->sample_rate(), 24000u);
    EXPECT_GE(audio->duration_ms(), 3000u);
    EXPECT_FALSE(qwen_reference_check(*audio));
    EXPECT_GT(audio->peak(), 0.1f);

    const auto heard = h.folder.path() / "heard.f32";
    auto recorder = daemon->record("listen_out.monitor", heard);
    ASSERT_TRUE(recorder) << recorder.error();
    h.invoke("preview_reference_audio");
    ASSERT_TRUE(h.wait_for([&] { return h.flag(ui::Prop::reference_preview_active); }));
    ASSERT_TRUE(h.wait_for([&] { return !h.flag(ui::Prop::reference_preview_active); }));
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0) << "a preview that played to its end shows nothing";
    recorder->stop();
    EXPECT_GT(fakes::rms(fakes::read_f32_file(heard)), 0.01);

    // Unloading the listen output during a preview interrupts it.
    h.invoke("preview_reference_audio");
    ASSERT_TRUE(h.wait_for([&] { return h.flag(ui::Prop::reference_preview_active); }));
    ASSERT_TRUE(daemon->unload_module(*listen));
    ASSERT_TRUE(h.wait_for([&] { return !h.flag(ui::Prop::reference_preview_active); }));
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 12);
}

// The preview plays on the speaker the device page's speaker list has chosen. The list and the
// stored speaker name different sinks here, so the one the preview reads shows.
TEST_F(ReferencePulse, ThePreviewPlaysOnTheSpeakerChosenInTheDeviceList) {
    for (const char* sink : {"sink_name=listen_out", "sink_name=other_out"}) {
        const auto loaded = daemon->load_module("module-null-sink", {sink, "rate=48000", "channels=2"});
        ASSERT_TRUE(loaded) << loaded.error();
    }
    Settings initial;
    initial.listen_output = "uid:other_out";
    VoiceHarness h(initial);
    {
        auto devices = h.devices->borrow();
        devices->translation_outputs.push_back(OutputDeviceChoice{"uid:listen_out", "listen_out"});
        devices->translation_output_index = devices->translation_outputs.size() - 1;
    }
    ASSERT_NO_FATAL_FAILURE(h.prepare_reference());

    const auto heard = h.folder.path() / "heard.f32";
    const auto elsewhere = h.folder.path() / "elsewhere.f32";
    auto chosen = daemon->record("listen_out.monitor", heard);
    ASSERT_TRUE(chosen) << chosen.error();
    auto other = daemon->record("other_out.monitor", elsewhere);
    ASSERT_TRUE(other) << other.error();
    h.invoke("preview_reference_audio");
    ASSERT_TRUE(h.wait_for([&] { return h.flag(ui::Prop::reference_preview_active) || h.number(ui::Prop::reference_audio_state) != 0; }));
    ASSERT_TRUE(h.wait_for([&] { return !h.flag(ui::Prop::reference_preview_active); }));
    EXPECT_EQ(h.number(ui::Prop::reference_audio_state), 0);
    chosen->stop();
    other->stop();
    EXPECT_GT(fakes::rms(fakes::read_f32_file(heard)), 0.01);
    EXPECT_LT(fakes::rms(fakes::read_f32_file(elsewhere)), 0.001);
}

}  // namespace
}  // namespace orvane::test
