// The journey of a user who pays from the Orvane account's balance, in the real program against
// orvane-fake-services: signed in with no key of their own, every session goes through the
// node's relay. The account page shows the balance and the ready page the price; a meeting runs
// in both directions with captions, a venue session with two outputs; then the balance runs out
// mid-meeting (the relay ends the sessions for it), and the window says so in the interface's
// language, keeps the captions and the record, refuses Retry and Start for the balance before
// anything is sent, opens the recharge page through the launcher, and starts again once the
// balance is back. Once in each interface language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// The profile the fakes serve, with `available` micro-units to spend.
nlohmann::json profile_with(long long available) {
    nlohmann::json profile = nlohmann::json::parse(R"({
        "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
        "user": {"id": "fake-user", "display_name": "Fake User", "login_methods": ["sms"]},
        "device_session_id": "fake-device-session",
        "wallet": {"currency": "CNY", "reserved_micro": 0, "debt_micro": 0},
        "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
        "model_prices": {
          "doubao": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
          "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}})");
    profile["wallet"]["balance_micro"] = available;
    profile["wallet"]["available_micro"] = available;
    return profile;
}

// What the user reads and presses, in one interface language.
struct Language {
    const char* name;
    const char* setting;  // ui_language
    const char* start;
    const char* stop;
    const char* retry;
    const char* top_up;
    const char* refresh;
    const char* close_settings;
    const char* venue_rail;
    const char* meeting_rail;
    const char* venue_start;
    // Shown with the money as the fakes serve it.
    const char* available_balance;
    const char* price;
    // Shown at the balance's end: the banner's title and the chip's label, and the line.
    const char* balance_title;
    const char* balance_line;
    // Never shown then: the words of a network drop or a service that cannot be reached.
    std::vector<std::string> not_the_network;
    // The line of a start refused for the balance.
    const char* refused_line;
};

const Language kLanguages[] = {
    {"English", "en", "Start", "Stop", "Retry", "Top up", "Refresh", "Close settings", "Venue interpretation",
     "Meeting translation", "Start interpretation", "Available balance ¥100.000", "¥0.001 / min",
     "Insufficient balance", "Insufficient balance; translation stopped. Top up and try again",
     {"Couldn't connect", "was interrupted", "Connection lost", "Connection failed", "Check service and key",
      "network dropped", "余额不足"},
     "Insufficient balance"},
    {"Chinese", "zh", "开始翻译", "停止", "重试", "充值", "刷新", "关闭设置", "会场口译", "会议翻译", "开始口译",
     "可用余额 ¥100.000", "¥0.001 / 分钟", "余额不足", "余额不足，翻译已停止，请充值后重试",
     {"无法连接到", "的连接已中断", "连接已中断", "连接失败", "检查服务与密钥", "网络中断", "Insufficient"},
     "余额不足"},
};

struct ProgramManagedJourney : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        install_cables_with_driver_setup();
        ASSERT_TRUE(daemon->add_sink("PaidSpeakers", "Paid Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "PaidSpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_sink("PaidAnnex", "Paid Annex"));
        ASSERT_TRUE(daemon->add_microphone("PaidMic", "Paid Mic"));
        config = use_program_environment(daemon->folder(), "unused");
        // No key of the user's own: the Orvane service carries every session.
        forget_personal_keys();
        ASSERT_NO_FATAL_FAILURE(start_fakes("paid-refresh-token", "大家好，欢迎参加今天的会议，我们先看一下项目的进度。"));
        // The browser the launcher opens: it records the page it is given.
        const fs::path bin = daemon->folder() / "bin";
        fs::create_directories(bin);
        fs::create_symlink(orvane::build_paths::fake_browser_program, bin / "xdg-open");
        const char* path = std::getenv("PATH");
        browser_environment = {{"PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                               {"ORVANE_FAKE_BROWSER_MODE", "record"}};
    }

    void write_settings(const Language& language) {
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"doubao\"\naccess_mode = \"managed\"\naccess_mode_user_selected = true\n"
            << "direction = \"zh-en\"\nmic_source = \"uid:PaidMic.capture\"\n"
            << "ui_language = \"" << language.setting << "\"\n"
            << "onboarding_complete = true\nconfiguration_coach_complete = true\n"
            << "[venue]\ninput = \"uid:PaidMic.capture\"\noutput = \"uid:PaidSpeakers\"\nprovider = \"doubao\"\n"
            << "source_language = \"zh\"\ntarget_language = \"en\"\nmulti_output = true\n"
            << "[[venue.additional_outputs]]\noutput = \"uid:PaidAnnex\"\ntarget_language = \"en\"\n";
    }

    // The account's profile answers from now on.
    void serve_profile(long long available) {
        const fs::path file = daemon->folder() / ("profile-" + std::to_string(++route_files) + ".json");
        std::ofstream(file) << nlohmann::json{{"GET /v1/me", {{{"status", 200}, {"json", profile_with(available)}}}}}
                                   .dump();
        ASSERT_TRUE(fake->tell("routes " + file.string()));
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE routes " + file.string() + "\n"); }, 30s))
            << fake->out();
    }

    // The value the next print of `name` answers.
    std::string value(ProgramRun& run, const std::string& name) {
        return print_next(run, [this](const std::string& text) { control(text); }, name).value_or("<no answer>");
    }
    // The dump of what the window shows now, into a fresh folder.
    fs::path dump(ProgramRun& run, const std::string& name) {
        const fs::path folder = daemon->folder() / (name + "-" + std::to_string(++dumps));
        control("dump " + folder.string() + "\n");
        EXPECT_TRUE(run.wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run.out() << run.err_tail();
        return folder;
    }
    // Runs `commands`, then waits until they are through (the print after them has answered).
    void step(ProgramRun& run, const std::string& commands, const std::string& what) {
        const std::string mark = "ORVANE_TEST english_ui=";
        const std::size_t before = count_of(run.out(), mark);
        control(commands + "print english_ui\n");
        ASSERT_TRUE(run.wait_out(mark, before + 1)) << what << "\n" << run.out() << run.err_tail();
        EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << what << "\n" << run.out();
        EXPECT_EQ(run.out().find("ORVANE_TEST error"), std::string::npos) << what << "\n" << run.out();
    }
    std::size_t relayed(const std::string& what) const { return count_of(fake->out(), "FAKE relay doubao " + what + "\n"); }
    std::size_t service_starts() const { return count_of(fake->out(), "FAKE doubao start "); }
    void play_into(const std::string& device) {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", device, speech.string()}).status, 0);
    }

    int route_files = 0;
    int dumps = 0;
    std::vector<std::pair<std::string, std::string>> browser_environment;
};

TEST_F(ProgramManagedJourney, SignedInPaidFromTheBalanceThroughTheRelayUntilTheBalanceRunsOut) {
    const fs::path sessions = config / "Orvane" / "sessions";
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        write_settings(language);
        ASSERT_NO_FATAL_FAILURE(serve_profile(100'000'000));
        const fs::path browser_log = daemon->folder() / (std::string("browser-") + language.setting + ".log");
        auto environment = browser_environment;
        environment.emplace_back("ORVANE_FAKE_BROWSER_LOG", browser_log.string());
        ProgramRun run({}, {}, environment);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();

        // Signed in: the account page shows the balance, the ready page the price.
        ASSERT_NO_FATAL_FAILURE(step(run,
                                     "wait signed_in true 30000\nwait audio_ready true 30000\n"
                                     "wait service_access_ready true 30000\n" +
                                         press("Fake User") + "wait settings_open true 10000\nwait settings_tab 3 10000\n",
                                     "the account page"));
        // The page shows the account's answer once it is in.
        fs::path account;
        ASSERT_TRUE(test::wait_until([&] {
            account = dump(run, std::string("account-") + language.setting);
            return any_contains(shown_texts(account), language.available_balance);
        }, 30s)) << nlohmann::json(shown_texts(account));
        expect_shown_texts(account, {language.price}, {});
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.close_settings) + "wait settings_open false 10000\n", "closed"));

        // A meeting in both directions through the relay, with the captions of both.
        const std::size_t speak_relayed = relayed("direction=speak mode=meeting");
        const std::size_t listen_relayed = relayed("direction=listen mode=meeting");
        const std::size_t replies = count_of(fake->out(), "FAKE doubao reply ");
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.start) + "wait session_started true 60000\n", "the meeting"));
        ASSERT_TRUE(test::wait_until([&] {
            return fake->has("FAKE doubao start source=zh target=en\n") && fake->has("FAKE doubao start source=en target=zh\n") &&
                   relayed("direction=speak mode=meeting") == speak_relayed + 1 &&
                   relayed("direction=listen mode=meeting") == listen_relayed + 1;
        }, 60s)) << fake->out();
        play_into("PaidMic");
        play_into("OrvaneMeetingBus");
        ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") >= replies + 2; }, 60s))
            << fake->out();
        std::string rows;
        ASSERT_TRUE(test::wait_until([&] {
            rows = value(run, "chat_rows");
            return rows.find("\"mine\":true") != std::string::npos && rows.find("\"mine\":false") != std::string::npos &&
                   rows.find("fake doubao says ") != std::string::npos;
        }, 60s)) << rows;
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.stop) + "wait translating false 30000\n", "the stop"));

        // A venue session with two outputs through the relay.
        const std::size_t venue_relayed = relayed("direction=speak mode=venue");
        ASSERT_NO_FATAL_FAILURE(step(run,
                                     press(language.venue_rail) + "wait active_mode 2 10000\nwait venue_can_start true 30000\n" +
                                         press(language.venue_start) + "wait venue_state 2 30000\n",
                                     "the venue"));
        ASSERT_TRUE(test::wait_until([&] { return relayed("direction=speak mode=venue") == venue_relayed + 2; }, 60s))
            << fake->out();
        play_into("PaidMic");
        ASSERT_TRUE(test::wait_until([&] {
            rows = value(run, "venue_caption_rows");
            return rows.find("fake doubao says ") != std::string::npos;
        }, 60s)) << rows;
        ASSERT_NO_FATAL_FAILURE(step(run,
                                     press(language.stop) + "wait venue_running false 30000\n" + press(language.meeting_rail) +
                                         "wait active_mode 0 10000\n",
                                     "the venue's stop"));

        // The balance runs out mid-meeting: the account has nothing left, and the relay ends the
        // running sessions for it.
        const std::size_t records_before = std::distance(fs::directory_iterator(sessions), fs::directory_iterator());
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.start) + "wait session_started true 60000\n", "the paid meeting"));
        ASSERT_TRUE(test::wait_until([&] { return relayed("direction=listen mode=meeting") == listen_relayed + 2; }, 60s))
            << fake->out();
        const std::size_t replies_before = count_of(fake->out(), "FAKE doubao reply ");
        play_into("PaidMic");
        ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") > replies_before; }, 60s))
            << fake->out();
        ASSERT_TRUE(test::wait_until([&] { return value(run, "chat_rows").find("fake doubao says ") != std::string::npos; }, 60s));
        ASSERT_NO_FATAL_FAILURE(serve_profile(0));
        const std::size_t relay_closes = count_of(fake->out(), "FAKE relay-close INSUFFICIENT_BALANCE sessions=2\n");
        ASSERT_TRUE(fake->tell("relay-close INSUFFICIENT_BALANCE"));
        ASSERT_TRUE(test::wait_until(
            [&] { return count_of(fake->out(), "FAKE relay-close INSUFFICIENT_BALANCE sessions=2\n") > relay_closes; }, 30s))
            << fake->out();
        // The account is read anew: its page knows the balance is spent.
        ASSERT_NO_FATAL_FAILURE(step(run, "wait translating false 30000\nwait balance_insufficient true 30000\n", "the end"));
        EXPECT_EQ(value(run, "meeting_failure_cause"), "4");
        // The direction that ended last names itself; the text is the relay's for the balance.
        const std::string notice = value(run, "notice_text");
        EXPECT_TRUE(notice == "我说：余额不足，翻译已停止，请充值后重试" || notice == "我听：余额不足，翻译已停止，请充值后重试")
            << notice;
        const fs::path ended = dump(run, std::string("balance-end-") + language.setting);
        expect_shown_texts(ended, {language.balance_title, language.balance_line, language.top_up, language.retry,
                                   "fake doubao heard ", "fake doubao says "},
                           language.not_the_network);
        EXPECT_GE(count_of(nlohmann::json(shown_texts(ended)).dump(), nlohmann::json(language.balance_title).dump()), 2u)
            << "the banner's title and the chip";

        // The record of the meeting is whole and closed, its captions kept.
        std::vector<nlohmann::json> records;
        for (const auto& entry : fs::directory_iterator(sessions)) {
            records.push_back(nlohmann::json::parse(read_file(entry.path())));
        }
        ASSERT_EQ(records.size(), records_before + 1);
        const auto last = std::max_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.value("started_at", std::string()) < b.value("started_at", std::string());
        });
        EXPECT_FALSE(last->at("ended_at").is_null()) << last->dump(2);
        EXPECT_NE(last->at("captions").dump().find("fake doubao says "), std::string::npos) << last->dump(2);
        EXPECT_NE(last->at("bills").dump().find("余额不足，翻译已停止，请充值后重试"), std::string::npos) << last->dump(2);

        // Retry is refused for the balance before anything is sent: the account page opens.
        const std::size_t relayed_before = relayed("direction=speak mode=meeting");
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.retry) + "wait settings_open true 10000\nwait settings_tab 3 10000\n",
                                     "the retry"));
        EXPECT_EQ(value(run, "notice_text"), "余额不足");
        expect_shown_texts(dump(run, std::string("retry-") + language.setting), {language.refused_line}, {});
        // The top-up link opens through the launcher.
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.top_up), "the top-up"));
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(browser_log) && read_file(browser_log).find("\n") != std::string::npos; }, 30s));
        EXPECT_EQ(read_file(browser_log),
                  fake->value_of("ORVANE_SERVER_URL") + "/account/recharge?intent=rch_fake0123456789abcdef\n");
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.close_settings) + "wait settings_open false 10000\n", "closed"));
        // Start too, until the balance is back.
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.start) + "wait settings_open true 10000\n", "the refused start"));
        EXPECT_EQ(value(run, "notice_text"), "余额不足");
        EXPECT_EQ(relayed("direction=speak mode=meeting"), relayed_before) << "nothing was sent";

        // Topped up: the account page's refresh shows it, and a start runs.
        ASSERT_NO_FATAL_FAILURE(serve_profile(100'000'000));
        ASSERT_NO_FATAL_FAILURE(step(run, "wait settings_tab 3 10000\n" + press(language.refresh) +
                                              "wait balance_insufficient false 30000\n" + press(language.close_settings) +
                                              "wait settings_open false 10000\n",
                                     "the refresh"));
        const std::size_t starts = service_starts();
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.start) + "wait session_started true 60000\n", "the start again"));
        ASSERT_TRUE(test::wait_until([&] { return service_starts() >= starts + 2; }, 60s)) << fake->out();
        EXPECT_EQ(relayed("direction=speak mode=meeting"), relayed_before + 1);
        ASSERT_NO_FATAL_FAILURE(step(run, press(language.stop) + "wait translating false 30000\n", "the last stop"));
        control("quit\n");
        ASSERT_TRUE(run.expect_end(60s)) << run.err_tail();
    }
}

}  // namespace
}  // namespace orvane
