// The runtime text localizer: one call that tries the whole catalogue, and a language switch
// that renders 500 texts again (the switch must stay well inside one 16 ms frame).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane/ui/runtime_text.hpp"

namespace {

using orvane::ui::localize_runtime_text_default;
using orvane::ui::runtime_text_catalogue;

// A text no entry describes: every entry is tried before the text comes back unchanged.
void BM_LocalizeUnknownText(benchmark::State& state) {
    const std::string text = "microphone 3 reconnected after 12 s";
    for (auto _ : state) benchmark::DoNotOptimize(localize_runtime_text_default(text, true));
}
BENCHMARK(BM_LocalizeUnknownText)->Unit(benchmark::kMicrosecond);

// The shortest plain entry is tried last.
void BM_LocalizeShortKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(localize_runtime_text_default("我", true));
}
BENCHMARK(BM_LocalizeShortKey)->Unit(benchmark::kMicrosecond);

void BM_LocalizeNestedTemplate(benchmark::State& state) {
    const std::string text = "保存设置失败：HTTP_503: 连接失败 · 未开始";
    for (auto _ : state) benchmark::DoNotOptimize(localize_runtime_text_default(text, true));
}
BENCHMARK(BM_LocalizeNestedTemplate)->Unit(benchmark::kMicrosecond);

// What switching the interface language costs when 500 property texts are shown.
void BM_LanguageSwitch500Texts(benchmark::State& state) {
    std::vector<std::string> shown;
    const auto entries = runtime_text_catalogue();
    for (size_t i = 0; shown.size() < 500; ++i) {
        const auto& entry = entries[(i * 7) % entries.size()];
        shown.emplace_back(entry.chinese.find('{') == std::string_view::npos ? std::string(entry.chinese)
                                                                              : "已导出到 /home/user/" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const auto& text : shown) benchmark::DoNotOptimize(localize_runtime_text_default(text, true));
    }
    state.counters["texts"] = static_cast<double>(shown.size());
}
BENCHMARK(BM_LanguageSwitch500Texts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
