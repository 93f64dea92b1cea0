// The values start-up pushes into the window, from fixture settings, in their order.
#include "startup/initial_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/device_watch.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ui::MainWindow;

// Each row applies one edit to default settings and pushes them into a new headless window, so no
// index carries over from the row before. The expected numbers are row positions: "qwen" is
// provider 3 and "Harvey" is Qwen voice 5. The voice indexes follow their own settings whichever
// provider is selected: the Doubao voice rows give 1 and 2 with the provider at its default.
TEST(StartupValues, IndexesFromTheSettings) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        int provider;
        int doubao_voice;
        int qwen_voice;
        // Both "en-zh" and the unrelated pair "ja-en" expect 1, while the default expects 0. An
        // unknown direction therefore does not fall back to row 0 as an unknown Doubao voice does.
        int direction;
    };
    const Case cases[] = {
        {"defaults", [](Settings&) {}, 0, 0, 0, 0},
        {"gemini", [](Settings& s) { s.provider = "gemini"; }, 0, 0, 0, 0},
        {"qwen with Harvey", [](Settings& s) { s.provider = "qwen"; s.qwen_voice = "Harvey"; }, 3, 0, 5, 0},
        // An id of no row speaks with the live clone, row 0.
        {"cloned doubao voice", [](Settings& s) { s.doubao_voice = "S_abc123"; }, 0, 0, 0, 0},
        {"Jingqiang voice", [](Settings& s) { s.doubao_voice = "zh_male_jingqiangkanye_emo_mars_bigtts"; }, 0, 2, 0, 0},
        {"VV voice", [](Settings& s) { s.doubao_voice = "zh_female_vv_uranus_bigtts"; }, 0, 1, 0, 0},
        {"en-zh", [](Settings& s) { s.direction = "en-zh"; }, 0, 0, 0, 1},
        {"other pair", [](Settings& s) { s.direction = "ja-en"; }, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        c.edit(settings);
        const auto window = MainWindow::create_headless();
        // The last two arguments are the microphone names and the output name. They are empty
        // because only the indexes are checked here.
        push_service_values(*window, settings, ui::StartupTexts::standard(), {}, "");
        EXPECT_EQ(window->get_provider_index(), c.provider);
        EXPECT_EQ(test::number_of(*window, "doubao_voice_index"), c.doubao_voice);
        EXPECT_EQ(test::number_of(*window, "qwen_voice_index"), c.qwen_voice);
        EXPECT_EQ(test::number_of(*window, "direction_index"), c.direction);
    }
}

// The language is compared exactly, with no case folding and no prefix match: "EN" and "en-US"
// both leave the window out of English.
TEST(StartupValues, EnglishOnlyForExactlyEn) {
    for (const auto& [language, english] : std::vector<std::pair<std::string, bool>>{
             {"en", true}, {"EN", false}, {"en-US", false}, {"zh", false}}) {
        SCOPED_TRACE(language);
        Settings settings;
        settings.ui_language = language;
        const auto window = MainWindow::create_headless();
        push_first_window_values(*window, settings, false, "/cfg/Orvane/settings.toml", {});
        EXPECT_EQ(window->get_english_ui(), english);
    }
}

TEST(StartupValues, KeyStateOfTheSelectedService) {
    // Only a Doubao key and a Qwen workspace are stored, so the result depends on which service is
    // selected. Gemini is covered by the Doubao key, while Qwen needs its own and reports none
    // although "dk" is present.
    ProviderKeys keys;
    keys.doubao = "dk";
    keys.qwen_workspace_id = "ws-9";
    Settings settings;
    settings.provider = "gemini";
    auto window = MainWindow::create_headless();
    // The two flags say whether an account client exists and whether a sign-in is being restored;
    // the last argument is the venue hint. The second half of the test flips both flags.
    push_key_values(*window, settings, keys, true, false, "");
    EXPECT_TRUE(test::flag_of(*window, "personal_key_configured")) << "the Doubao key stands for Gemini";
    EXPECT_TRUE(test::flag_of(*window, "account_service_available"));
    EXPECT_EQ(test::text_of(*window, "api_key_status_text"), "已配置密钥");
    EXPECT_EQ(window->get_qwen_workspace(), "ws-9");
    EXPECT_TRUE(window->get_sign_in_required());

    settings.provider = "qwen";
    window = MainWindow::create_headless();
    // A workspace already in the window wins over the stored one: "mine" survives the push,
    // whereas the untouched window above took "ws-9". It has to be set before the push to show
    // this.
    window->set_qwen_workspace("mine");
    push_key_values(*window, settings, keys, false, true, "请选择可用的采集设备");
    EXPECT_FALSE(test::flag_of(*window, "personal_key_configured"));
    EXPECT_FALSE(test::flag_of(*window, "account_service_available")) << "no account client";
    EXPECT_EQ(test::text_of(*window, "api_key_status_text"), "未配置密钥");
    EXPECT_EQ(window->get_qwen_workspace(), "mine");
    EXPECT_TRUE(test::flag_of(*window, "sign_in_restoring"));
    EXPECT_EQ(test::text_of(*window, "venue_setup_hint"), "请选择可用的采集设备");
}

// The groups in start-up order on one window, as start-up pushes them.
TEST(StartupValues, GroupsInOrderWithTheNoticeReplacedByLaterNotices) {
    // Every value differs from the window's declared one, so each push is seen as a change.
    Settings settings;
    settings.ui_language = "en";
    settings.provider = "qwen";
    settings.qwen_voice = "Harvey";
    settings.doubao_voice = "zh_female_vv_uranus_bigtts";
    settings.direction = "en-zh";
    settings.qwen_workspace_id = "ws-1";
    settings.listen_source = "meeting-bus";
    // The settings hold only the device id. The label checked below, "Cable Output", comes from
    // looking this id up in the device list given to the first push.
    settings.windows_audio.speak_capture_id = "cable.capture";
    settings.speaker_volume = 40;
    settings.translation_node = NodePreference::Singapore;
    ProviderKeys keys;
    keys.qwen = "qk";
    const auto window = MainWindow::create_headless();
    // The log must exist before the first push, because the order check at the end reads the
    // positions of this group's writes from it.
    test::WriteLog first_group(*window);
    int sign_in_loads = 0;

    push_first_window_values(*window, settings, false, "/cfg/Orvane/settings.toml",
                             {{"cable.capture", "Cable Output"}});
    EXPECT_EQ(test::text_of(*window, "settings_file_path"), "/cfg/Orvane/settings.toml");
    EXPECT_TRUE(window->get_listen_via_meeting_bus());
    EXPECT_TRUE(window->get_virtual_devices_missing());
    EXPECT_TRUE(window->get_onboarding_visible());
    EXPECT_EQ(test::text_of(*window, "meeting_microphone_label"), "Cable Output");

    // The English switch rewrites the window's own texts; later writes are start-up's alone.
    test::WriteLog log(*window);
    // The two microphone names are joined with " / ". These lines keep the Chinese wording
    // although English is on, while the queue text pushed next is already English.
    push_service_values(*window, settings, ui::StartupTexts::standard(), {"USB Mic", "Headset"}, "Phones");
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "麦克风 USB Mic / Headset");
    EXPECT_EQ(test::text_of(*window, "translation_output_name"), "译语输出 Phones");

    AudioDeviceChoices choices;
    // The empty selector is row 0 and is listed as "Off", so the USB microphone is row 1. That is
    // why index 1 yields "USB Mic" in the readiness step.
    choices.microphones = {CaptureSourceSelector{}, CaptureSourceSelector{CaptureSourceSelector::Device{"usb", "USB Mic"}}};
    choices.microphone_index = 1;
    push_device_values(*window, choices, std::nullopt);
    EXPECT_EQ(test::text_of(*window, "translation_audio_queue_text"), "Translation audio queued: disconnected");
    EXPECT_THAT(test::texts_of(*window, "microphones"), ElementsAre("Off", "USB Mic"));

    // This step overwrites the microphone name from the service values, replacing the list of both
    // devices with the chosen one, so it has to run after them. The route problem keeps every
    // direction unready even though a microphone is selected.
    push_readiness_values(*window, choices, std::string("speak route missing"));
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 USB Mic");
    EXPECT_FALSE(test::flag_of(*window, "any_direction_ready"));
    push_speaker_volume(*window, settings);
    push_translation_node(*window, settings);
    push_key_values(*window, settings, keys, true, true, "请选择可用的采集设备");
    // All notices share one line, so the last write is what the user sees. Setting this one after
    // the readiness push lets it replace the route problem.
    window->set_notice_text(kCredentialsUnreadableNotice);
    // Registered late, as start-up does: the sign-in page's own raise found no handler.
    window->on_load_sign_in_methods([&] { ++sign_in_loads; });
    // This call comes after the handler is registered, so its request for the sign-in methods is
    // counted and the counter ends at 1. It also comes after the key values, since the status text
    // is expected last in the order below.
    finish_startup_values(*window);

    // The notice line: no usable audio, then the route problem, then the credentials.
    EXPECT_THAT(log.texts_written("notice_text"),
                ElementsAre("请选择至少一路可用音频来源，并检查输出设备", "Windows 虚拟声卡配置不可用：speak route missing",
                            kCredentialsUnreadableNotice));
    EXPECT_EQ(test::number_of(*window, "speaker_volume"), 40);
    EXPECT_EQ(window->get_translation_node_index(), 2);
    EXPECT_EQ(window->get_status_text(), "空闲");
    EXPECT_EQ(sign_in_loads, 1);

    // Part of the order the start-up list fixes.
    const auto first_in = [](const test::WriteLog& writes, std::string_view name) {
        // A property that was never written gets the largest size_t. As the left name of a pair it
        // cannot be less than anything, so a missing write fails the comparison with its
        // successor.
        const auto found = writes.positions(name);
        return found.empty() ? std::size_t(-1) : found.front();
    };
    const std::vector<std::string_view> group_a = {"windows_platform",        "settings_file_path",
                                                   "listen_via_meeting_bus",  "meeting_microphone_label",
                                                   "virtual_devices_missing", "english_ui",
                                                   "onboarding_visible"};
    // Comparing neighbours is enough: if each name comes before the next, the whole list is in
    // order.
    for (std::size_t i = 1; i < group_a.size(); ++i) {
        EXPECT_LT(first_in(first_group, group_a[i - 1]), first_in(first_group, group_a[i]))
            << group_a[i - 1] << " before " << group_a[i];
    }
    const auto first = [&](std::string_view name) { return first_in(log, name); };
    // Only the first write of each name counts. "notice_text" is written three times, the last one
    // after the key values, yet its place here is before "speaker_volume" because its first write
    // comes that early.
    const std::vector<std::string_view> order = {"provider_index", "qwen_voice_index", "doubao_voice_index", "direction_index",
        "qwen_workspace", "microphone_name", "translation_output_name", "translation_audio_queue_text",
        "notice_text", "speaker_volume", "translation_node_index", "service_rows",
        "personal_key_configured", "api_key_status_text", "sign_in_required", "sign_in_restoring", "venue_setup_hint",
        "status_text"};
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(first(order[i - 1]), first(order[i])) << order[i - 1] << " before " << order[i];
    }
}

}  // namespace
}  // namespace orvane
