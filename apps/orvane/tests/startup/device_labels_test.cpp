// The device and listen-source labels in both interface languages, and the lists the window
// shows from them.
#include "startup/device_labels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/status_texts.hpp"
#include "startup_test_support.hpp"

namespace orvane {
namespace {

using audio_sources::AudioSource;
using testing::ElementsAre;

TEST(DeviceLabels, ChoiceLabelsInTheInterfaceLanguage) {
    struct Case {
        const char* label;
        const char* chinese;
        const char* english;
    };
    // A label is translated when it matches a known text exactly, or when it starts with a known
    // prefix and the separator. In the latter case only the prefix changes: in "系统默认 · Desk · 关闭"
    // all after the first separator is kept. A trailing space, as in "关闭 ", already prevents a
    // match.
    const Case cases[] = {
        {"关闭", "关闭", "Off"},
        {"系统默认", "系统默认", "System Default"},
        {"系统默认（未找到扬声器）", "系统默认（未找到扬声器）", "System default (speaker not found)"},
        {"系统默认 · USB 耳机", "系统默认 · USB 耳机", "System default · USB 耳机"},
        // A device name that itself holds the separator or a known label stays whole.
        {"系统默认 · Desk · 关闭", "系统默认 · Desk · 关闭", "System default · Desk · 关闭"},
        {"设备未连接 · alsa_input.usb", "设备未连接 · alsa_input.usb", "Device disconnected · alsa_input.usb"},
        // A device's own name is the user's, also when it reads like one of ours.
        {"麦克风阵列", "麦克风阵列", "麦克风阵列"},
        {"关闭 ", "关闭 ", "关闭 "},
        {"我的系统默认", "我的系统默认", "我的系统默认"},
        {"OrvaneVirtualMic", "OrvaneVirtualMic", "OrvaneVirtualMic"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The Chinese form is also the stored form, so asking for Chinese returns each label
        // unchanged.
        EXPECT_EQ(localize_device_label(c.label, false), c.chinese);
        EXPECT_EQ(localize_device_label(c.label, true), c.english);
    }
}

TEST(DeviceLabels, ListenSourceLabelsInTheInterfaceLanguage) {
    using namespace audio_sources;
    struct Case {
        const char* name;
        AudioSource source;
        bool meeting_bus_listed;
        const char* chinese;
        const char* english;
    };
    // The listed flag changes the text of the meeting bus alone, between recommended and not
    // ready. A running application shows its own name and process id, 4242 here, in both
    // languages; a stopped one has only its path, after a translated prefix.
    const Case cases[] = {
        {"off", AudioSource{OffSource{}}, true, "关闭", "Off"},
        {"meeting bus listed", AudioSource{MeetingBusSource{}}, true, "会议扬声器 · Hi-Fi Cable（推荐）",
         "Meeting speakers · Hi-Fi Cable (recommended)"},
        {"meeting bus not listed", AudioSource{MeetingBusSource{}}, false, "会议扬声器 · Hi-Fi Cable（未就绪）",
         "Meeting speakers · Hi-Fi Cable (not ready)"},
        {"system", AudioSource{SystemSource{}}, false, "系统声音（所有应用）", "System audio (all apps)"},
        {"running application", AudioSource{RunningAppSource{std::nullopt, "/usr/bin/zoom", "腾讯会议", 4242}}, true,
         "腾讯会议 (4242)", "腾讯会议 (4242)"},
        {"stopped application", AudioSource{StoppedAppSource{"/opt/zoom/zoom"}}, true, "应用未运行 · /opt/zoom/zoom",
         "App not running · /opt/zoom/zoom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listen_source_label(c.source, false, c.meeting_bus_listed), c.chinese);
        EXPECT_EQ(listen_source_label(c.source, true, c.meeting_bus_listed), c.english);
    }
}

// Shows the same choices twice, first in English and then in Chinese. The labels are made anew on
// each call, so a change of language needs show_audio_devices_in_ui to be called again.
TEST(DeviceLabels, TheWindowsListsFollowTheInterfaceLanguage) {
    using namespace audio_sources;
    AudioDeviceChoices choices;
    // One of each kind: an empty selector shows as off, a device by its own name, and a missing
    // one by the id that was stored for it.
    choices.microphones = {workers::CaptureSourceSelector{},
                           workers::CaptureSourceSelector{workers::CaptureSourceSelector::Device{"m1", "USB 麦克风"}},
                           workers::CaptureSourceSelector{workers::CaptureSourceSelector::MissingUid{"gone"}}};
    // A default AudioSource means off, so the first entry needs no explicit OffSource.
    choices.listen_sources = {AudioSource{}, AudioSource{MeetingBusSource{}}, AudioSource{SystemSource{}},
                              AudioSource{StoppedAppSource{"/opt/meet"}}};
    // Outputs carry ready-made label text in Chinese, unlike microphones and sources, whose labels
    // are built from their kind. The English list therefore depends on translating the prefix in
    // "系统默认 · Phones".
    choices.translation_outputs = {OutputDeviceChoice{"default", "系统默认 · Phones"}, OutputDeviceChoice{"uid:p", "Phones"}};
    choices.meeting_bus_listed = true;
    // Counts from zero, so 2 points at the system source. The index goes by position and is
    // independent of the label's language.
    choices.listen_source_index = 2;

    const auto window = ui::MainWindow::create_headless();
    window->set_english_ui(true);
    show_audio_devices_in_ui(*window, choices);
    EXPECT_THAT(test::texts_of(*window, "microphones"), ElementsAre("Off", "USB 麦克风", "Device disconnected · gone"));
    EXPECT_THAT(test::texts_of(*window, "listen_sources"),
                ElementsAre("Off", "Meeting speakers · Hi-Fi Cable (recommended)", "System audio (all apps)",
                            "App not running · /opt/meet"));
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("System default · Phones", "Phones"));
    EXPECT_EQ(test::number_of(*window, "listen_source_index"), 2);

    window->set_english_ui(false);
    // Changed together with the language, so the second pass also shows that the meeting bus label
    // follows the flag in the choices and isn't kept from the first pass.
    choices.meeting_bus_listed = false;
    show_audio_devices_in_ui(*window, choices);
    EXPECT_THAT(test::texts_of(*window, "microphones"), ElementsAre("关闭", "USB 麦克风", "设备未连接 · gone"));
    EXPECT_THAT(test::texts_of(*window, "listen_sources"),
                ElementsAre("关闭", "会议扬声器 · Hi-Fi Cable（未就绪）", "系统声音（所有应用）", "应用未运行 · /opt/meet"));
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认 · Phones", "Phones"));
}

}  // namespace
}  // namespace orvane
