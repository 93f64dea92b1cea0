// A personal venue start from the page, end to end: a private PulseAudio daemon with a venue
// input and two speakers listed by the real catalog worker, the translation service fakes on
// 127.0.0.1 reached through ORVANE_TEST_RESOLVE as the real hosts, and the venue record in a
// temporary archive.
#include "venue_page_support.hpp"
#include "venue_pulse_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServiceKind;
using ui::Prop;

// One start to try and what it must leave behind: fake, stored_service and second_target go in,
// while label, source and languages are compared with the page and the record. The fake is chosen
// apart from the stored service because the two can differ, as in the stored_openai row.
struct StartCase {
    const char* name;
    FakeServiceKind fake;
    const char* stored_service;
    const char* second_target;
    const char* label;
    const char* source;
    const char* languages;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of the struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class VenuePagePulse : public venue::testing::VenuePulseFixture<::testing::TestWithParam<StartCase>>,
                       public test::VenuePageDriver {
protected:
    void SetUp() override {
        start_pulse({"venue_in", "venue_spk1", "venue_spk2"});
        // A fatal failure inside start_pulse returns only from that helper, so without this check
        // the setup would go on to use the daemon.
        if (HasFatalFailure()) return;
        fakes::FakeTranslationOptions options;
        options.tone_by_target = {{"en", 440.0}, {"ja", 1000.0}};
        services.start(daemon->folder(), GetParam().fake, std::move(options));
    }
    // The services stop last, so the fakes still run while the page and the Pulse fixture are
    // taken down.
    void TearDown() override {
        release();
        VenuePulseFixture::TearDown();
        services.stop();
    }

    std::string event_lines() { return services.event_lines(); }

    venue::testing::LoopbackServices services;
};

TEST_P(VenuePagePulse, APersonalStartRunsAndRecordsTheStoredServiceAndTheOutputsLanguages) {
    const StartCase& c = GetParam();
    Settings settings;
    settings.access_mode = "personal_key";
    settings.access_mode_user_selected = true;
    settings.qwen_region = "intl";
    settings.venue.provider = c.stored_service;
    // PulseAudio offers what is played into a sink at its monitor source, so the tone played into
    // venue_in below is what the session captures.
    settings.venue.input = "uid:venue_in.monitor";
    settings.venue.output = "uid:venue_spk1";
    settings.venue.multi_output = true;
    // Only the second output's target is set here; the first keeps the settings' default. With
    // "ja" the page must show "en / ja", with "en" it must show "en / en".
    settings.venue.additional_outputs = {{"uid:venue_spk2", c.second_target}};
    VenueBindings b = prepare(settings, true);
    *lock_provider_keys(*keys) = ProviderKeys{"venue-personal-key", {}, {}, "venue-personal-key", {}};
    b.services.account_snapshot = [] { return std::optional<Profile>(Profile{}); };
    // The session opens through the real provider code but over the fixture's loopback network;
    // the callback keeps its own copy of that pointer.
    b.services.personal_connection = [network = services.network](ProviderKind kind, const ProviderKeys& keys,
                                                         const SessionOptions& options) -> VenueConnection {
        return open_provider_session(kind, keys, options, *network);
    };
    VenueInstallOptions options = default_venue_install_options();
    options.create_controller = [] { return venue::VenueController::create(); };
    ASSERT_TRUE(install(std::move(b), std::move(options)));
    // The devices are listed by a worker, so the start has to wait until the page has no hint left
    // and allows it.
    ASSERT_TRUE(tick_until([&] { return text(Prop::venue_setup_hint).empty() && flag(Prop::venue_can_start); }))
        << text(Prop::venue_setup_hint);

    auto input = daemon->play_tone("venue_in", 300.0, 30.0, 0.3);
    ASSERT_TRUE(input) << input.error();
    window().set_active_mode(2);
    harness->invoke("start_venue_session");
    // Nothing ticks between the start and these checks: the live view, the languages and the
    // record must be there as soon as the command returns, before the session runs.
    EXPECT_TRUE(flag(Prop::venue_live_view));
    EXPECT_EQ(text(Prop::venue_session_source_language), c.source);
    EXPECT_EQ(text(Prop::venue_session_languages), c.languages);
    const nlohmann::json record = venue_record();
    ASSERT_TRUE(record.is_object()) << text(Prop::venue_setup_hint);
    EXPECT_EQ(record.value("mode", ""), "venue");
    EXPECT_EQ(record.value("provider", ""), c.label);

    // The session runs on both speakers and its captions reach the record.
    ASSERT_TRUE(tick_until([&] { return running(); }, 60s)) << text(Prop::venue_setup_hint) << event_lines();
    // Aborting before a caption arrived would leave the finished record without the one checked
    // below.
    ASSERT_TRUE(tick_until([&] { return !controller().snapshot().archive_lines->empty(); }, 60s)) << event_lines();
    harness->invoke("abort_venue_session");
    EXPECT_FALSE(flag(Prop::venue_running));
    const nlohmann::json finished = venue_record();
    EXPECT_FALSE(finished["ended_at"].is_null());
    // Fatal, since the next check reads the first caption.
    ASSERT_FALSE(finished["captions"].empty()) << finished.dump();
    // The fake's transcript of what it heard (its translation may still be on the way).
    EXPECT_NE(finished["captions"][0].value("original", "").find("fake"), std::string::npos) << finished.dump();
    // Streams may close a little after the abort, so their count is polled instead of read once.
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }, 20s)) << "no stream of the session is left";
}

INSTANTIATE_TEST_SUITE_P(
    EachService, VenuePagePulse,
    ::testing::Values(StartCase{"qwen", FakeServiceKind::Qwen, "qwen", "ja",
                                "qwen3.8-livetranslate-flash-realtime · 个人 API", "AUTO", "en / ja"},
                      StartCase{"stored_openai", FakeServiceKind::Doubao, "openai", "en", "gpt-realtime-translate · 个人 API",
                                "zh", "en / en"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
