// The UI timers' quiet ticks (nothing changed, no catalog reply) on the headless window, side
// by side with 20 property reads of the same window, and applying a catalog of 30 devices.
#include <benchmark/benchmark.h>

#include "bindings/shared_settings.hpp"
#include "orvane/ui/main_window.hpp"
#include "startup/device_watch.hpp"
#include "startup/setup_handlers.hpp"

namespace orvane {
namespace {

using ui::MainWindow;

// The functions handed out by threads() hold this object's address, so it must neither move nor go
// away while one of them can still be called. Fixture meets this by keeping it as a member of a
// static object.
struct QuietThreads {
    OutputFollowerStatus output{.revision = 1, .ready = true, .device_id = "phones", .device_label = "Phones", .error = {}};
    VirtualMicStatus virtual_mic{.revision = 1, .reopen_count = 0, .ready = true, .error = {}};
    SourceControlStatus source{};
    MicrophoneFollowerStatus microphone{.revision = 1, .running = true, .selection_key = std::string("uid:m1"), .error = {}};

    DeviceThreads threads() {
        DeviceThreads t;
        t.output_status = [this] { return output; };
        t.virtual_mic_status = [this] { return virtual_mic; };
        t.source_status = [this] { return source; };
        t.microphone_status = [this] { return microphone; };
        t.select_microphone = [](std::optional<std::string>) -> Status<std::string> { return {}; };
        t.set_output_preference = [](std::string) -> Status<std::string> { return {}; };
        return t;
    }
};

// Indexes count from 0, so 1 picks the second entry of each list: Mic 1, the system source and
// Phones. These agree with QuietThreads, whose microphone key is "uid:m1" and whose output is
// "phones"; keep the two in step, because the ticks are meant to find nothing to do.
AudioDeviceChoices initial_choices() {
    AudioDeviceChoices choices;
    choices.microphones = {CaptureSourceSelector{}, CaptureSourceSelector{CaptureSourceSelector::Device{"m1", "Mic 1"}}};
    choices.microphone_index = 1;
    choices.listen_sources = {AudioSource{}, AudioSource{audio_sources::SystemSource{}}};
    choices.listen_source_index = 1;
    choices.translation_outputs = {OutputDeviceChoice{"default", "系统默认"}, OutputDeviceChoice{"uid:phones", "Phones"}};
    choices.translation_output_index = 1;
    return choices;
}

// Everything the ten timers hold, with nothing to do.
struct Fixture {
    // The calls to watch_audio_routes, update_elapsed_text and post_account_header_refresh each
    // make one untimed tick, which keeps first-time work on this window out of their benchmarks.
    Fixture() {
        choices = std::make_shared<UiCell<AudioDeviceChoices>>(initial_choices());
        route.choices = choices;
        route.pending = std::make_shared<RestartMarkers>();
        route.provider = std::make_shared<Guarded<int>>(0);
        route.threads = threads.threads();
        route.take_current_revisions();
        watch_audio_routes(*window, route);
        account.pending_link = std::make_shared<PendingLink>();
        header.settings = settings;
        header.personal_key_mode = std::make_shared<Guarded<bool>>(false);
        header.provider = route.provider;
        header.keys = std::make_shared<Guarded<ProviderKeys>>();
        refresh.choices = choices;
        refresh.settings = settings;
        // Hands a reply out once: std::exchange returns the stored one and leaves nullopt behind.
        // After BM_ApplyCatalogOf30Devices stores a reply, the first call gets it and the next
        // gets nothing. The closure holds this, so the fixture must stay where it was built.
        refresh.catalog.take_latest = [this]() -> std::optional<CatalogReply> {
            if (!reply) return std::nullopt;
            return std::exchange(reply, std::nullopt);
        };
        refresh.threads = threads.threads();
        guide = std::make_shared<SetupHandlers>(ui::WeakWindow(window), SetupHandlerDeps{.settings = settings});
        update_elapsed_text(*window, clock, now);
        post_account_header_refresh(*window, header);
    }

    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    SharedSettings settings = std::make_shared<Guarded<Settings>>();
    QuietThreads threads;
    std::shared_ptr<UiCell<AudioDeviceChoices>> choices;
    RouteWatchState route;
    AccountTimerState account;
    AccountHeaderState header;
    DeviceRefreshState refresh;
    std::optional<CatalogReply> reply;
    std::shared_ptr<SetupHandlers> guide;
    std::optional<UiInstant> clock;
    // No benchmark here advances it, so each tick that takes a time is given the same instant.
    UiInstant now{};
    // Serves the install poll alone; replies for the device refresh come through refresh.catalog.
    AudioCatalogPort catalog{.request = [](std::string_view) -> Status<std::string> { return {}; }, .take_latest = {}};
};

// Built on the first call and shared by the benchmarks below, so what one leaves in the window or
// the timer state is what the next one starts from. Callers fetch it before their timed loop,
// which keeps the construction out of the measurement.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// One iteration makes all twenty reads, so a single read costs a twentieth of the reported time.
// DoNotOptimize keeps the compiler from discarding results that nothing uses.
void BM_TwentyPropertyReads(benchmark::State& state) {
    MainWindow& w = *fixture().window;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.get_translating());
        benchmark::DoNotOptimize(w.get_session_started());
        benchmark::DoNotOptimize(w.get_elapsed_text());
        benchmark::DoNotOptimize(w.get_english_ui());
        benchmark::DoNotOptimize(w.get_signed_in());
        benchmark::DoNotOptimize(w.get_managed_access());
        benchmark::DoNotOptimize(w.get_recharge_url());
        benchmark::DoNotOptimize(w.get_virtual_devices_missing());
        benchmark::DoNotOptimize(w.get_virtual_devices_installing());
        benchmark::DoNotOptimize(w.get_sms_resend_seconds());
        benchmark::DoNotOptimize(w.get_venue_running());
        benchmark::DoNotOptimize(w.get_provider_index());
        benchmark::DoNotOptimize(w.get_microphone_ready());
        benchmark::DoNotOptimize(w.get_listen_source_ready());
        benchmark::DoNotOptimize(w.get_active_mode());
        benchmark::DoNotOptimize(w.get_onboarding_visible());
        benchmark::DoNotOptimize(w.get_settings_open());
        benchmark::DoNotOptimize(w.get_status_text());
        benchmark::DoNotOptimize(w.get_audio_preparation_pending());
        benchmark::DoNotOptimize(w.get_venue_provider_index());
    }
}
BENCHMARK(BM_TwentyPropertyReads);

void BM_QuietTick_UpdateElapsedText(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) update_elapsed_text(*f.window, f.clock, f.now);
}
BENCHMARK(BM_QuietTick_UpdateElapsedText);

void BM_QuietTick_WatchAudioRoutes(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) watch_audio_routes(*f.window, f.route);
}
BENCHMARK(BM_QuietTick_WatchAudioRoutes);

void BM_QuietTick_ShowQueuedAudioStatus(benchmark::State& state) {
    Fixture& f = fixture();
    // Reports a known count of zero, which is not the same as nullopt. The function object is made
    // before the loop, so only its calls are timed.
    const std::function<std::optional<std::uint64_t>()> queued = [] { return std::optional<std::uint64_t>(0); };
    for (auto _ : state) show_queued_audio_status(*f.window, *f.choices, queued);
}
BENCHMARK(BM_QuietTick_ShowQueuedAudioStatus);

void BM_QuietTick_PollAccountDuringSession(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) poll_account_during_session(*f.window, f.account);
}
BENCHMARK(BM_QuietTick_PollAccountDuringSession);

void BM_QuietTick_ScheduleAccountRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) schedule_account_refresh(*f.window, f.account, f.now, 0);
}
BENCHMARK(BM_QuietTick_ScheduleAccountRefresh);

void BM_QuietTick_PollVirtualDeviceInstall(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) poll_virtual_device_install(*f.window, *f.settings, f.catalog);
}
BENCHMARK(BM_QuietTick_PollVirtualDeviceInstall);

void BM_QuietTick_RefreshAudioDevices(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) refresh_audio_devices(*f.window, f.refresh);
}
BENCHMARK(BM_QuietTick_RefreshAudioDevices);

void BM_QuietTick_CountDownSmsResend(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) count_down_sms_resend(*f.window);
}
BENCHMARK(BM_QuietTick_CountDownSmsResend);

void BM_QuietTick_ConfigurationGuide(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) f.guide->show_configuration_guide_when_idle();
}
BENCHMARK(BM_QuietTick_ConfigurationGuide);

void BM_QuietTick_PostAccountHeaderRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) post_account_header_refresh(*f.window, f.header);
}
BENCHMARK(BM_QuietTick_PostAccountHeaderRefresh);

AudioCatalog catalog_of_30() {
    AudioCatalog catalog;
    // Ten rounds of one microphone, one output and one app give the 30 devices. Round 3, for
    // example, adds "m3", "o3" and "/usr/bin/app3" with the numbers 1003 and 2003. The defaults
    // set after the loop name entries made here.
    for (int i = 0; i < 10; ++i) {
        catalog.microphones.push_back(CaptureSourceSelector{
            CaptureSourceSelector::Device{"m" + std::to_string(i), "Microphone " + std::to_string(i)}});
        catalog.outputs.push_back(DeviceEntry{"o" + std::to_string(i), "Speakers " + std::to_string(i), "o" + std::to_string(i), 48000});
        catalog.listen_sources.push_back(AudioSource{audio_sources::RunningAppSource{
            1000 + static_cast<std::uint64_t>(i), "/usr/bin/app" + std::to_string(i), "App " + std::to_string(i),
            static_cast<std::uint32_t>(2000 + i)}});
    }
    catalog.default_output_id = "o3";
    catalog.default_microphone_uid = "m2";
    return catalog;
}

// Registered last, so in the library's default order the quiet ticks have already run when this
// catalog reaches the shared fixture.
void BM_ApplyCatalogOf30Devices(benchmark::State& state) {
    Fixture& f = fixture();
    const AudioCatalog catalog = catalog_of_30();
    std::uint64_t request = 0;
    for (auto _ : state) {
        // A reply has to be stored anew each time because take_latest empties the slot. Copying
        // the catalog into it happens inside the timed loop and counts towards the result. The
        // request number rises by one per iteration, so replies within a run are told apart.
        f.reply = CatalogReply{++request, catalog};
        refresh_audio_devices(*f.window, f.refresh);
    }
}
BENCHMARK(BM_ApplyCatalogOf30Devices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
