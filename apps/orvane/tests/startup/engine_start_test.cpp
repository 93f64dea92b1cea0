// What start-up hands the engine: the window steps on a headless window and the services of a
// program without the managed service.
#include "startup/engine_start.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using startup::MainWindowEngineSteps;

class StubSession final : public ProviderSession {
public:
    ProviderKind kind() const noexcept override { return ProviderKind::DoubaoAst; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest, ProviderEventSender) override {
        co_return session_audio_format(ProviderKind::DoubaoAst);
    }
    Status<EngineError> send_audio(AudioChunk) override { return {}; }
    void mark_closing() override {}
};

TEST(EngineWindowSteps, StartFailureStopsTheSessionAndShowsItsText) {
    auto window = ui::MainWindow::create_headless();
    int stops = 0;
    window->on_stop_translation([&] { ++stops; });
    window->set_translating(true);
    MainWindowEngineSteps(*window, nullptr).show_session_start_failure("no key");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "访问校验失败");
    EXPECT_EQ(test::text_of(*window, "notice_text"), "no key");
}

TEST(EngineWindowSteps, ConnectedOnlyWhileTranslatingIsShownAndAFailureEndsIt) {
    auto window = ui::MainWindow::create_headless();
    MainWindowEngineSteps steps(*window, nullptr);
    steps.mark_session_started();
    EXPECT_FALSE(window->get_session_started()) << "a stopped session stays stopped";
    window->set_translating(true);
    steps.mark_session_started();
    EXPECT_TRUE(window->get_session_started());
    EXPECT_EQ(window->get_status_text(), "会话已开始");
    steps.show_connection_failure("reset by peer", ui::SessionFailureCause::ConnectionDropped);
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "连接失败");
    EXPECT_EQ(window->get_meeting_failure_cause(), 1) << "the cause is the failure's own value";
    EXPECT_EQ(test::text_of(*window, "notice_text"), "reset by peer");

    // The account check refused a start: no connection failed, so the banner naming the
    // translation service stays away.
    window->set_translating(true);
    steps.show_access_refusal("我说：账户服务校验失败：Orvane 服务端不可达");
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "访问校验失败");
    EXPECT_EQ(test::text_of(*window, "notice_text"), "我说：账户服务校验失败：Orvane 服务端不可达");
}

// A failure ends the session and keeps its captions in one step: after no single change does the
// window stand as a meeting stopped normally, whose page has no captions (a page that reacted to
// that moment once queued work that outlived it).
TEST(EngineWindowSteps, AFailureKeepsTheCaptionsShownThroughEveryChange) {
    auto window = ui::MainWindow::create_headless();
    MainWindowEngineSteps steps(*window, nullptr);
    window->set_translating(true);
    CaptionRow row;
    row.original = "大家好";
    row.translation = "Hello everyone";
    steps.apply_live_captions(LiveCaptions{{row}, ""});
    const auto shown_rows = [&] {
        const auto rows = ui::WindowAccess::model(*window, ui::Prop::shown_caption_rows);
        return rows ? rows->rowCount() : -1;
    };
    ASSERT_EQ(shown_rows(), 1);
    std::vector<std::string> emptied_after;
    ui::WindowAccess::set_change_observer(*window, [&](ui::Prop prop) {
        if (shown_rows() != 1) emptied_after.emplace_back(ui::property_info(prop).name);
    });
    steps.show_connection_failure("reset by peer", ui::SessionFailureCause::ConnectionDropped);
    ui::WindowAccess::set_change_observer(*window, {});
    EXPECT_EQ(emptied_after, std::vector<std::string>{});
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "连接失败");
    EXPECT_EQ(shown_rows(), 1);
}

// The program leaves no hook of the engine empty: an empty one would silently switch a check off
// (the session account watch once was).
TEST(ProgramEngineServices, WithAnAccountClientEveryHookIsSet) {
    auto tls = net::TlsClientConfig::from_environment();
    ASSERT_TRUE(tls) << tls.error().display();
    AccountClient client = AccountClient::create("http://127.0.0.1:9", std::move(*tls));
    const EngineServices services = startup::program_engine_services(std::move(client));
    EXPECT_EQ(empty_engine_services(services), std::vector<std::string_view>{});
    EXPECT_TRUE(services.service_configured());
}

// Without an account client there is no account to watch; every other hook is set.
TEST(ProgramEngineServices, WithoutAnAccountClientOnlyTheAccountWatchIsEmpty) {
    const EngineServices services = startup::program_engine_services(std::nullopt);
    EXPECT_EQ(empty_engine_services(services), std::vector<std::string_view>{"account_watch"});
    EXPECT_FALSE(services.service_configured());
}

TEST(EngineWindowSteps, AStallShowsInTheInterfaceLanguageAndItsEndRestoresOnlyItsOwnText) {
    struct Case {
        bool english;
        const char* stalled;
    };
    for (const Case c : {Case{false, "翻译服务暂无响应，正在等待"},
                         Case{true, "The translation service is not responding; waiting"}}) {
        SCOPED_TRACE(c.stalled);
        auto window = ui::MainWindow::create_headless();
        window->set_english_ui(c.english);
        MainWindowEngineSteps steps(*window, nullptr);
        window->set_status_text("已停止");
        steps.show_service_stall(true);
        EXPECT_EQ(window->get_status_text(), "已停止") << "no session, nothing to say";

        window->set_translating(true);
        steps.mark_session_started();
        steps.show_service_stall(true);
        EXPECT_EQ(window->get_status_text(), c.stalled);
        steps.show_service_stall(false);
        EXPECT_EQ(window->get_status_text(), "会话已开始");

        // A newer status (a recovered device) stays when the stall ends.
        steps.show_service_stall(true);
        window->set_status_text("虚拟麦克风已恢复");
        steps.show_service_stall(false);
        EXPECT_EQ(window->get_status_text(), "虚拟麦克风已恢复");
    }
}

// The page draws its notice line, not the status text: a stall is told there while it lasts
// (in Chinese, which the runtime text table shows in the interface language) and taken down
// when the service answers again, unless a later notice replaced it.
TEST(MainWindowEngineSteps, AServiceStallIsTheNoticeLineWhileItLasts) {
    auto window = ui::MainWindow::create_headless();
    MainWindowEngineSteps steps(*window, nullptr);
    steps.show_service_stall(true);
    EXPECT_EQ(window->get_notice_text(), "") << "no session, nothing to say";

    window->set_translating(true);
    steps.mark_session_started();
    steps.show_service_stall(true);
    EXPECT_EQ(window->get_notice_text(), "翻译服务暂无响应，正在等待");
    steps.show_service_stall(false);
    EXPECT_EQ(window->get_notice_text(), "");

    // A later notice stays when the stall ends.
    steps.show_service_stall(true);
    window->set_notice_text("所选麦克风不可用，正在重试：gone");
    steps.show_service_stall(false);
    EXPECT_EQ(window->get_notice_text(), "所选麦克风不可用，正在重试：gone");

    // A session that ended while its service stalled: the stall's end (told at the drive's end)
    // still takes the notice down.
    window->set_notice_text("");
    steps.show_service_stall(true);
    window->set_translating(false);
    steps.show_service_stall(false);
    EXPECT_EQ(window->get_notice_text(), "");
}

TEST(PersonalKeyEngineServices, WithoutAnAccountClientEveryStartIsRefused) {
    const EngineServices services = startup::personal_key_engine_services(fail(std::string("no tls")), std::nullopt);
    EXPECT_FALSE(services.service_configured());
    EXPECT_EQ(services.usable_access_token(), std::nullopt);
}

// With an account client every engine service is set, the session account watch included;
// without one only the watch stays empty, since no session can start to be watched.
TEST(PersonalKeyEngineServices, EveryServiceIsSetAndTheAccountWatchNeedsAnAccountClient) {
    auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {}, .resolve_overrides = {}});
    ASSERT_TRUE(tls) << tls.error().display();
    const AccountClient client = AccountClient::create("https://127.0.0.1:9", std::move(*tls));
    EXPECT_TRUE(empty_engine_services(startup::personal_key_engine_services(fail(std::string("no tls")), client)).empty());
    EXPECT_EQ(empty_engine_services(startup::personal_key_engine_services(fail(std::string("no tls")), std::nullopt)),
              std::vector<std::string_view>{"account_watch"});
}

TEST(PersonalKeyEngineServices, ManagedRoutesAreRefusedAndPersonalRoutesPassOrSayWhyNot) {
    const EngineServices services = startup::personal_key_engine_services(fail(std::string("tls: bad CA file")), std::nullopt);
    const auto relay = services.relay_url_for_provider("doubao");
    ASSERT_FALSE(relay);
    EXPECT_EQ(relay.error(), "Orvane 服务端尚未配置");
    const auto managed = services.managed_route_config(ProviderKind::DoubaoAst, {}, {}, NodePreference::Auto);
    ASSERT_FALSE(managed);
    EXPECT_EQ(managed.error(), "Orvane 服务端尚未配置");
    const auto wrapped_managed = services.managed_route_config_for_engine(std::make_unique<StubSession>(), false,
                                                                          ProviderKind::DoubaoAst, true, nullptr, nullptr);
    EXPECT_FALSE(wrapped_managed);
    const auto wrapped_personal = services.managed_route_config_for_engine(std::make_unique<StubSession>(), true,
                                                                           ProviderKind::DoubaoAst, true, nullptr, nullptr);
    ASSERT_TRUE(wrapped_personal);
    EXPECT_NE(*wrapped_personal, nullptr);
    // The TLS set-up failed: no session, and the start reports why.
    auto session = services.open_provider_session(ProviderKind::DoubaoAst, {}, {});
    EXPECT_EQ(session, nullptr);
    const auto personal = services.personal_route_config(std::move(session), "meeting");
    ASSERT_FALSE(personal);
    EXPECT_EQ(personal.error(), "tls: bad CA file");
}

TEST(EngineCompletion, AnEngineThatNeverConfirmsOrIsGoneIsReportedAndTheExitGoesOn) {
    using namespace std::chrono_literals;
    const std::string timed_out = "ORVANE_ARCHIVE shutdown usage confirmation timed out";
    {
        auto silent = make_unbounded_channel<std::monostate>();
        test::StderrCapture err;
        EXPECT_FALSE(startup::await_engine_completion(silent.receiver, 50ms)) << "an engine that never confirms";
        EXPECT_TRUE(err.contains(timed_out));
    }
    {
        auto gone = make_unbounded_channel<std::monostate>();
        { auto dropped = std::move(gone.sender); }
        test::StderrCapture err;
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(startup::await_engine_completion(gone.receiver, 60s));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 30s) << "an ended engine ends the wait at once";
        EXPECT_TRUE(err.contains(timed_out));
    }
    {
        auto confirmed = make_unbounded_channel<std::monostate>();
        ASSERT_TRUE(confirmed.sender.try_send(std::monostate{}).has_value());
        test::StderrCapture err;
        EXPECT_TRUE(startup::await_engine_completion(confirmed.receiver, 60s));
        EXPECT_FALSE(err.contains(timed_out));
    }
}

}  // namespace
}  // namespace orvane
