// The account header, queued-audio line, driver status, route labels and the top-up page.
#include "startup/status_texts.hpp"

#include <gtest/gtest.h>

#include "orvane/ui/list_model.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using ui::MainWindow;

ProviderKeys keys_with_doubao() {
    ProviderKeys keys;
    keys.doubao = "dk";
    return keys;
}

TEST(AccountHeader, StartButtonFollowsWhatTheAccountCanAfford) {
    struct Case {
        const char* name;
        Profile account;
        int provider;
        bool personal;
        ProviderKeys keys;
        const char* text;
    };
    const Case cases[] = {
        {"one cent short", test::account_with(5'000'000, 999'999), 3, false, {}, kTopUpToStartText},
        {"exactly one window", test::account_with(5'000'000, 1'000'000), 3, false, {}, kStartTranslationText},
        {"balance caps the available amount", test::account_with(500'000, 5'000'000), 3, false, {}, kTopUpToStartText},
        {"session reserve adds to the available amount", test::account_with(5'000'000, 800'000, 800'000, 300'000, 1'100'000),
         0, false, {}, kStartTranslationText},
        {"window of 999 ms", test::account_with(5'000'000, 5'000'000, 0, 0, 1'000'000, 999), 0, false, {}, kServiceNotOpenText},
        {"window of 600001 ms", test::account_with(5'000'000, 5'000'000, 0, 0, 1'000'000, 600'001), 0, false, {},
         kServiceNotOpenText},
        {"window of 600000 ms", test::account_with(10'000'000, 10'000'000, 0, 0, 1'000'000, 600'000), 0, false, {},
         kStartTranslationText},
        {"gemini managed", test::account_with(5'000'000, 5'000'000), 1, false, {}, kServiceNotOpenText},
        {"openai personal", test::account_with(5'000'000, 5'000'000), 2, true, keys_with_doubao(), kServiceNotOpenText},
        {"personal key present", test::account_with(0, 0), 0, true, keys_with_doubao(), kStartTranslationText},
        {"personal key missing", test::account_with(0, 0), 3, true, keys_with_doubao(), kConfigurePersonalKeyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = MainWindow::create_headless();
        update_account_header(*window, c.account, c.personal, c.provider, c.keys);
        EXPECT_EQ(test::text_of(*window, "start_button_text"), c.text);
    }
}

TEST(AccountHeader, SignedInShowsTheAccountAndDropsALinkOfAnotherAccount) {
    const auto window = MainWindow::create_headless();
    window->set_account_id("u-0");
    window->set_recharge_url("https://account.orvane.example/account/recharge");
    Profile account = test::account_with(12'345'500, 2'000'000, 300'000);
    account.wallet.debt_micro = 1'000;
    update_account_header(*window, account, true, 0, keys_with_doubao());

    EXPECT_TRUE(window->get_signed_in());
    EXPECT_FALSE(window->get_managed_access());
    EXPECT_EQ(window->get_account_id(), "u-1");
    EXPECT_EQ(window->get_recharge_url(), "");
    EXPECT_EQ(test::text_of(*window, "account_name"), "Lin");
    EXPECT_EQ(test::text_of(*window, "sign_in_methods_text"), "Google · lin@example.com · u-1");
    EXPECT_TRUE(test::flag_of(*window, "google_linked"));
    EXPECT_FALSE(test::flag_of(*window, "phone_linked"));
    EXPECT_EQ(test::text_of(*window, "balance_text"), "可用余额 ¥2.000");
    EXPECT_EQ(test::text_of(*window, "balance_amount_text"), "¥2.000");
    EXPECT_EQ(test::text_of(*window, "balance_breakdown_text"), "余额 ¥12.346 · 已预留 ¥0.300 · 待冲抵 ¥0.001");
    EXPECT_TRUE(test::flag_of(*window, "personal_key_configured"));

    // The same account again keeps a link it was given.
    window->set_recharge_url("https://account.orvane.example/account/recharge");
    update_account_header(*window, account, true, 0, keys_with_doubao());
    EXPECT_EQ(window->get_recharge_url(), "https://account.orvane.example/account/recharge");
}

TEST(AccountHeader, SignedOutResetsTheHeader) {
    const auto window = MainWindow::create_headless();
    update_account_header(*window, test::account_with(5'000'000, 5'000'000), false, 0, {});
    window->set_recharge_url("https://x.example/account/recharge");
    update_account_header(*window, std::nullopt, false, 0, keys_with_doubao());

    EXPECT_FALSE(window->get_signed_in());
    EXPECT_TRUE(window->get_managed_access());
    EXPECT_EQ(test::text_of(*window, "account_name"), "未登录");
    EXPECT_EQ(test::text_of(*window, "start_button_text"), "登录后开始翻译");
    EXPECT_EQ(test::text_of(*window, "balance_text"), "余额待查询");
    EXPECT_EQ(test::text_of(*window, "balance_amount_text"), "余额待查询");
    EXPECT_EQ(test::text_of(*window, "price_label_text"), "价格待查询");
    EXPECT_EQ(test::text_of(*window, "price_value_text"), "");
    EXPECT_EQ(test::text_of(*window, "sign_in_methods_text"), "");
    EXPECT_EQ(window->get_account_id(), "");
    EXPECT_EQ(window->get_recharge_url(), "");
    EXPECT_FALSE(window->get_balance_insufficient());
    EXPECT_FALSE(test::flag_of(*window, "personal_key_configured"));
    EXPECT_EQ(test::number_of(*window, "sign_in_step"), 0);
    EXPECT_TRUE(test::texts_of(*window, "account_rows").empty());
    EXPECT_TRUE(test::texts_of(*window, "account_detail_rows").empty());
}

TEST(QueuedAudioText, BothLanguages) {
    EXPECT_EQ(queued_audio_status_text(true, 1234, false), "翻译待播音频：1.23 秒");
    EXPECT_EQ(queued_audio_status_text(true, 1234, true), "Translation audio queued: 1.23 s");
    EXPECT_EQ(queued_audio_status_text(true, 0, false), "翻译待播音频：0.00 秒");
    EXPECT_EQ(queued_audio_status_text(true, std::nullopt, true), "Translation audio queued: switching");
    EXPECT_EQ(queued_audio_status_text(false, 1234, false), "翻译待播音频：未连接");
}

TEST(RouteLabels, EndpointLabelByIdOrMissing) {
    const std::vector<AudioEndpoint> endpoints{{"sink.a", "Speakers A"}, {"sink.a", "Second A"}, {"X", "Cable X"}};
    EXPECT_EQ(endpoint_label("", endpoints, false), "未配置");
    EXPECT_EQ(endpoint_label("", endpoints, true), "Not configured");
    EXPECT_EQ(endpoint_label("sink.a", endpoints, true), "Speakers A");
    EXPECT_EQ(endpoint_label("x", endpoints, false), "设备未连接 · x");
    EXPECT_EQ(endpoint_label("gone", endpoints, true), "Device disconnected · gone");
}

TEST(RouteLabels, SpeakerRouteOnlyWhileTheMeetingBusIsTheSource) {
    const auto window = MainWindow::create_headless();
    WindowsAudioRoutes routes;
    routes.speak_capture_id = "mic.cap";
    routes.listen_render_id = "bus.render";
    const std::vector<AudioEndpoint> endpoints{{"mic.cap", "Virtual Mic"}, {"bus.render", "Meeting Bus"}};
    show_speaker_route_label(*window, routes, false, endpoints);
    EXPECT_EQ(test::text_of(*window, "meeting_microphone_label"), "Virtual Mic");
    EXPECT_EQ(test::text_of(*window, "meeting_speaker_label"), "你的耳机 · 在 Orvane 中采集会议应用");
    window->set_listen_via_meeting_bus(true);
    show_speaker_route_label(*window, routes, true, endpoints);
    EXPECT_EQ(test::text_of(*window, "meeting_speaker_label"), "Meeting Bus");
}

TEST(KeysAndVoices, FlagsInServiceOrderAndPresetVoicePositions) {
    ProviderKeys keys;
    keys.openai = "o";
    keys.qwen = "q";
    const auto flags = configured_key_flags(keys);
    ASSERT_EQ(flags->count(), 4);
    EXPECT_EQ(flags->cell(0).toBool(), false);
    EXPECT_EQ(flags->cell(1).toBool(), false);
    EXPECT_EQ(flags->cell(2).toBool(), true);
    EXPECT_EQ(flags->cell(3).toBool(), true);
    EXPECT_EQ(qwen_preset_voice_index("Harvey"), 5);
    EXPECT_EQ(qwen_preset_voice_index("Serena"), 1);
    EXPECT_EQ(qwen_preset_voice_index("tina"), 0);
    EXPECT_EQ(qwen_preset_voice_index("harvey"), 0);
}

TEST(DriverStatus, EveryStateHasItsLabelAndDetailInBothLanguages) {
    struct Case {
        const char* name;
        CableDriverStatus state;
        const char* label_zh;
        const char* label_en;
        const char* detail_zh;
        const char* detail_en;
        bool detail_shown;  // for the virtual devices, whose detail line is empty when installed or absent
    };
    const Case cases[] = {
        {"not installed", CableDriverStatus::not_installed(), "未安装", "Not installed", "未安装", "Not installed", false},
        {"not ready", CableDriverStatus::not_ready(), "待就绪", "Not ready",
         "驱动已注册，端点尚未就绪。请重新检测或重启 Windows；仍可使用系统采集。",
         "Registered, endpoints not ready. Detect again or restart Windows; system capture remains available.", true},
        {"restart required", CableDriverStatus::restart_required(), "待重启", "Restart required",
         "已安装，Windows 提示需要重启后才能使用此驱动。请保存工作并重启电脑。",
         "Installed. Windows requires a restart before this driver can be used.", true},
        {"needs attention", CableDriverStatus::needs_attention("code 28"), "异常", "Needs attention", "需要检查: code 28",
         "Needs attention: code 28", true},
        {"needs attention without a text", CableDriverStatus::needs_attention(""), "异常", "Needs attention", "需要检查: ",
         "Needs attention: ", true},
        {"ready", CableDriverStatus::ready(), "已就绪", "Ready", "已安装 · 端点就绪", "Installed · endpoints ready", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driver_state_label(false, c.state), c.label_zh);
        EXPECT_EQ(driver_state_label(true, c.state), c.label_en);
        EXPECT_EQ(driver_state_detail(false, c.state), c.detail_zh);
        EXPECT_EQ(driver_state_detail(true, c.state), c.detail_en);

        // What the window shows: the virtual devices' line, and the Hi-Fi Cable's while unverified.
        for (const bool english : {false, true}) {
            const auto window = MainWindow::create_headless();
            window->set_english_ui(english);
            AudioDriverDetection detection;
            detection.vb_cable = c.state;
            detection.hifi_cable = c.state;
            update_driver_status(*window, Settings{}, detection);
            EXPECT_EQ(test::text_of(*window, "virtual_devices_status_text"), english ? c.label_en : c.label_zh);
            EXPECT_EQ(test::text_of(*window, "virtual_devices_status_detail"),
                      c.detail_shown ? (english ? c.detail_en : c.detail_zh) : "");
            EXPECT_EQ(test::text_of(*window, "hifi_cable_status_text"), english ? c.label_en : c.label_zh);
            EXPECT_EQ(window->get_hifi_cable_status_detail(), english ? c.detail_en : c.detail_zh);
        }
    }
}

TEST(DriverStatus, TextsAndFlagsFromTheDetection) {
    const auto window = MainWindow::create_headless();
    Settings settings;
    settings.listen_source = "meeting-bus";
    settings.windows_audio_auto = true;
    AudioDriverDetection detection;
    detection.vb_cable = CableDriverStatus::needs_attention("code 28");
    detection.hifi_cable = CableDriverStatus::not_installed();
    window->set_hifi_cable_test_passed(true);
    update_driver_status(*window, settings, detection);
    EXPECT_EQ(test::text_of(*window, "virtual_devices_status_text"), "异常");
    EXPECT_EQ(test::text_of(*window, "virtual_devices_status_detail"), "需要检查: code 28");
    EXPECT_EQ(window->get_hifi_cable_status_detail(), "未安装");
    EXPECT_TRUE(test::flag_of(*window, "hifi_cable_missing"));
    EXPECT_FALSE(test::flag_of(*window, "hifi_cable_test_passed"));
    EXPECT_TRUE(window->get_listen_via_meeting_bus());
    EXPECT_TRUE(test::flag_of(*window, "windows_audio_auto_setup"));

    // Verified cables with the stored routes equal to the detected ones.
    detection.vb_cable = CableDriverStatus::ready();
    detection.hifi_cable = CableDriverStatus::ready();
    detection.routes.listen_render_id = "r";
    detection.endpoints = {AudioDevice{"r", "Hi-Fi Cable", 48000, 2, StreamDirection::Output, false}};
    settings.windows_cables_verified = "r:48000:2";
    settings.windows_audio.listen_render_id = "r";
    window->set_english_ui(true);
    update_driver_status(*window, settings, detection);
    EXPECT_EQ(test::text_of(*window, "virtual_devices_status_text"), "Ready");
    EXPECT_EQ(test::text_of(*window, "virtual_devices_status_detail"), "");
    EXPECT_EQ(window->get_hifi_cable_status_detail(), "Installed · cable signal and isolation check passed");
    EXPECT_TRUE(test::flag_of(*window, "hifi_cable_check_passed"));
    EXPECT_TRUE(window->get_hifi_cable_ready());
}

// What a browser double saw and how it answers.
struct FakeBrowser {
    std::vector<std::string> opened;
    Status<std::string> outcome;
    OpenInBrowser opener() {
        return [this](std::string url, std::function<void(Status<std::string>)> done) {
            opened.push_back(std::move(url));
            done(outcome);
        };
    }
};

TEST(RechargePage, OpensUnderTheLinksOriginAndKeepsTheLink) {
    auto loop = std::make_shared<ui::ManualUiLoop>();
    const auto window = MainWindow::create_headless();
    PendingLink link;
    FakeBrowser browser;
    window->set_recharge_url("old");
    open_recharge_page(ui::WeakWindow(window), loop, link,
                       PendingLinkEntry{"https://pay.example:8443/x/y?intent=rch_1#top", "u-1", 0}, 1, browser.opener());
    loop->run_pending();
    ASSERT_EQ(browser.opened.size(), 1U);
    EXPECT_EQ(browser.opened[0], "https://pay.example:8443/account/recharge?intent=rch_1#venue");
    EXPECT_EQ(window->get_recharge_url(), "");
    ASSERT_TRUE(link.lock().value()->has_value());
    EXPECT_EQ((*link.lock().value())->url, browser.opened[0]);

    browser.outcome = fail(std::string("无法打开系统浏览器"));
    open_recharge_page(ui::WeakWindow(window), loop, link, PendingLinkEntry{"https://pay.example/", "u-1", 0}, 0,
                       browser.opener());
    loop->run_pending();
    EXPECT_EQ(window->get_recharge_url(), "https://pay.example/account/recharge");
    EXPECT_EQ(test::text_of(*window, "account_status_text"), "无法打开系统浏览器；可复制链接或重试打开");

    open_recharge_page(ui::WeakWindow(window), loop, link, PendingLinkEntry{"not a url", "u-1", 0}, 0,
                       browser.opener());
    EXPECT_EQ(test::text_of(*window, "account_status_text"), "充值网页地址无效");
    EXPECT_EQ(browser.opened.size(), 2U);
}

TEST(RechargePage, FreshLinksOnlyForTheirAccount) {
    PendingLink link;
    *link.lock().value() = PendingLinkEntry{"https://a/account/recharge", "u-1", 0};
    EXPECT_TRUE(lookup_fresh_entry(link, "u-1", 1'000'000'000'000).has_value());
    EXPECT_FALSE(lookup_fresh_entry(link, "u-2", 0).has_value());
    *link.lock().value() = PendingLinkEntry{"https://a/account/recharge", "u-1", 5'000};
    EXPECT_TRUE(lookup_fresh_entry(link, "u-1", 4'999).has_value());
    EXPECT_FALSE(lookup_fresh_entry(link, "u-1", 5'000).has_value());
}

}  // namespace
}  // namespace orvane
