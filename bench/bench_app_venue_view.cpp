// The venue page's 150 ms tick at 32 outputs and 100 saved Qwen clones: an idle tick (nothing
// changed) next to one full rendering of the page, and a tick right after a caption update
// with 200 caption rows per output.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bindings/venue/venue_page.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "venue/controller.hpp"

namespace {

using namespace orvane;

// Sets the number of speakers in the catalog, of outputs in the settings and of queues in the
// controller, which have to agree. Device ids count from 1 (spk1 to spk32), the controller's
// outputs from 0 to 31.
constexpr std::size_t kOutputs = 32;
constexpr std::size_t kCaptionRows = 200;

venue::VenueCatalogSnapshot catalog_of_speakers() {
    venue::VenueCatalogSnapshot catalog;
    catalog.capture_devices = {{"venue_in", "Venue mixer"}};
    for (std::size_t i = 1; i <= kOutputs; ++i) {
        catalog.output_devices.push_back({"spk" + std::to_string(i), "Speaker " + std::to_string(i)});
    }
    catalog.default_capture_id = "venue_in";
    catalog.default_output_id = "spk1";
    return catalog;
}

Settings settings_of_outputs() {
    Settings settings;
    settings.access_mode = "personal_key";
    settings.venue.provider = "qwen";
    settings.venue.input = "uid:venue_in";
    settings.venue.output = "uid:spk1";
    settings.venue.multi_output = true;
    // Starts at 2 because spk1 is already the main output: 1 + 31 gives the 32 outputs. Even
    // numbers get "ja" and odd ones "fr", so spk2 is "ja" and spk3 is "fr".
    for (std::size_t i = 2; i <= kOutputs; ++i) {
        settings.venue.additional_outputs.push_back({"uid:spk" + std::to_string(i), i % 2 == 0 ? "ja" : "fr"});
    }
    for (int i = 0; i < 100; ++i) {
        SavedQwenVoice clone;
        clone.name = "Voice " + std::to_string(i);
        clone.voice.voice_id = "qwen-tts-vc-voice-" + std::to_string(i);
        clone.voice.target_model = "qwen3-livetranslate-flash-realtime";
        settings.qwen_clones.push_back(clone);
    }
    return settings;
}

// The revision number goes into the second string of each line, so two calls for the same output
// with different revisions give rows that differ. The first string, and with it display_texts,
// depends only on the line's index.
venue::VenueCaptionRow caption_row(std::size_t output, std::size_t revision) {
    venue::VenueCaptionRow row;
    for (std::size_t i = 0; i < kCaptionRows; ++i) {
        row.display_lines.push_back(CaptionRow{"第 " + std::to_string(i) + " 句话，会场里的发言",
                                               "Sentence " + std::to_string(i) + " of output " + std::to_string(output) +
                                                   " rev " + std::to_string(revision),
                                               {},
                                               false});
        row.display_texts.push_back(row.display_lines.back().original);
    }
    row.archive_lines = row.display_lines;
    return row;
}

// The page installed by hand: a headless window, the settings above, the catalog already in
// the view, a controller without a session.
struct VenuePage {
    VenuePage() {
        window = ui::MainWindow::create_headless();
        loop = std::make_shared<ui::ManualUiLoop>();
        auto created = venue::VenueController::create();
        // A constructor has no benchmark state to report an error to, so a failed controller ends
        // the whole program.
        if (!created) std::abort();
        bindings.window = ui::WeakWindow(window);
        bindings.loop = loop;
        bindings.settings = std::make_shared<Guarded<Settings>>(settings_of_outputs());
        bindings.keys = std::make_shared<Guarded<ProviderKeys>>(ProviderKeys{{}, {}, {}, "qwen-key", {}});
        bindings.personal_access = std::make_shared<Guarded<bool>>(true);
        bindings.controller = std::shared_ptr<venue::VenueController>(std::move(*created));
        bindings.view = std::make_shared<UiCell<VenueViewState>>();
        bindings.services = default_venue_services();
        // The borrow lasts for this statement only and is given back before the tick at the end of
        // the constructor uses the view.
        bindings.view->borrow()->catalog = catalog_of_speakers();
        // One output row per speaker in the controller's state.
        std::vector<std::shared_ptr<PlaybackQueue>> queues;
        for (std::size_t i = 0; i < kOutputs; ++i) queues.push_back(PlaybackQueue::create(4800));
        const auto& shared = bindings.controller->shared();
        // Published before the captions, which address the outputs by their index in this list.
        shared.publish_outputs(shared.current_generation(), queues);
        for (std::size_t i = 0; i < kOutputs; ++i) {
            shared.update_output_captions(shared.current_generation(), i, caption_row(i, 0));
        }
        venue_view_tick(bindings);  // renders once and takes the captions in
    }
    // Keeps the window alive: bindings holds only a weak reference to it.
    std::shared_ptr<ui::MainWindow> window;
    std::shared_ptr<ui::ManualUiLoop> loop;
    VenueBindings bindings;
};

void BM_VenueRender(benchmark::State& state) {
    VenuePage page;
    // Copied once before the loop, so neither the lock nor the copy is timed and rendering runs
    // without holding the lock.
    const Settings settings = *page.bindings.settings->lock().value();
    for (auto _ : state) {
        auto view = page.bindings.view->borrow();
        render_venue_view(*page.window, *view, settings, false);
    }
}

// The constructor has already made the first tick, so the full rendering and the first captions
// are outside the timing.
void BM_VenueIdleTick(benchmark::State& state) {
    VenuePage page;
    for (auto _ : state) venue_view_tick(page.bindings);
}

void BM_VenueCaptionTick(benchmark::State& state) {
    VenuePage page;
    const auto& shared = page.bindings.controller->shared();
    std::size_t revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++revision;
        // One output changes per tick, in turn: revision 1 goes to output 1, 32 to output 0 and 33
        // to output 1 again. Counting starts at 1 because the constructor filled the outputs with
        // revision 0, so the new text differs from the old. Building the 200 rows and handing them
        // over falls in the pause; only the tick that takes them in is timed.
        shared.update_output_captions(shared.current_generation(), revision % kOutputs, caption_row(revision % kOutputs, revision));
        state.ResumeTiming();
        venue_view_tick(page.bindings);
    }
}

BENCHMARK(BM_VenueRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VenueIdleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VenueCaptionTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
