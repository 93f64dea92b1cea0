// The forced 100 ms meeting-language tick (resolution, comparison and, when a repair is due,
// the copy to save; no save, no push) next to a bare copy of the same settings record, which
// holds 50 saved clones and 256 creation receipts.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "settings/meeting_languages.hpp"
#include "settings/settings.hpp"

namespace {

using namespace orvane;

Settings loaded_settings() {
    Settings settings;
    for (int i = 0; i < 25; ++i) {
        settings.qwen_clones.push_back(SavedQwenVoice{
            fmt::format("Saved Qwen voice {}", i),
            QwenClonedVoice{fmt::format("qwen-tts-vc-orvane-voice-{:04}-0123456789abcdef", i),
                            "qwen3.8-livetranslate-flash-realtime",
                            {QwenRegion::Beijing, "llm-workspace-01"},
                            "2026-01-02T03:04:05Z"}});
        settings.doubao_clones.push_back(SavedDoubaoVoice{
            fmt::format("Saved Doubao voice {}", i),
            DoubaoClonedVoice{DoubaoVoiceSlot::postpaid(fmt::format("myvoice{:04}", i)),
                              fmt::format("S_speaker_{:04}_abcdef", i), DoubaoVoiceState::Ready, 5, 1767225600000},
            i % 2 == 0});
    }
    for (int i = 0; i < 256; ++i) {
        CreationReceipt receipt;
        receipt.attempt_id = fmt::format("{:08x}-0000-4000-8000-000000000000", i);
        receipt.started_at_ms = 1767225600000 + static_cast<std::uint64_t>(i);
        receipt.name = fmt::format("Voice attempt number {}", i);
        receipt.target = CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::postpaid(fmt::format("myvoice{:04}", i))}};
        DoubaoCreationMetadata metadata;
        metadata.speaker_id = fmt::format("S_speaker_{:04}_abcdef", i);
        metadata.state = DoubaoVoiceState::Ready;
        receipt.outcome = CreationOutcome{CreationOutcome::Doubao{metadata}};
        settings.voice_creations.push_back(std::move(receipt));
    }
    return settings;
}

void BM_SettingsCopy(benchmark::State& state) {
    const Settings settings = loaded_settings();
    for (auto _ : state) {
        Settings copy = settings.clone();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SettingsCopy);

// One tick: the decision of a synchronisation plus the key it compares with the last push.
void run_tick(benchmark::State& state, const Settings& settings) {
    for (auto _ : state) {
        MeetingLanguagePlan plan = plan_meeting_language_sync(settings, std::nullopt);
        std::string key = meeting_language_cache_key(settings, false);
        benchmark::DoNotOptimize(plan);
        benchmark::DoNotOptimize(key);
    }
}

void BM_MeetingLanguageTick_Doubao(benchmark::State& state) { run_tick(state, loaded_settings()); }
BENCHMARK(BM_MeetingLanguageTick_Doubao);

void BM_MeetingLanguageTick_QwenTable(benchmark::State& state) {
    Settings settings = loaded_settings();
    settings.provider = "qwen";
    settings.qwen_meeting_languages = QwenMeetingLanguages{"ja", "de", "fr", "fa"};
    run_tick(state, settings);
}
BENCHMARK(BM_MeetingLanguageTick_QwenTable);

// A stored pair Doubao cannot use: every tick copies the record for the repair.
void BM_MeetingLanguageTick_Repair(benchmark::State& state) {
    Settings settings = loaded_settings();
    settings.direction = "ja->ko";
    run_tick(state, settings);
}
BENCHMARK(BM_MeetingLanguageTick_Repair);

}  // namespace

BENCHMARK_MAIN();
