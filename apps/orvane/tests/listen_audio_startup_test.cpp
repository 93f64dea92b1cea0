// The start-up steps of the "I hear" path: the fallback source list when the host cannot list,
// and the list entries the route watch and the handlers use, which name their source exactly.
#include "startup/listen_audio.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "binding_test_support.hpp"
#include "fake_audio_host_support.hpp"

namespace orvane::startup {
namespace {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::StoppedAppSource;
using audio_sources::SystemSource;

TEST(ListenSourcesAtStartup, HostThatCannotListGivesTheFixedEntriesAndItsLine) {
    test::StderrCapture err;
    const auto listed = list_listen_sources("/nonexistent/orvane-audio-host", "app:/opt/zoom/zoom", true);
    err.restore();
    EXPECT_EQ(err.text(), "ORVANE_SOURCES No such file or directory\n");
    std::vector<std::string> labels;
    for (const auto& source : listed.sources) labels.push_back(workers::audio_source_label(source));
    EXPECT_EQ(labels, (std::vector<std::string>{"关闭", "会议扬声器 · Hi-Fi Cable（推荐）", "系统声音（所有应用）",
                                                "应用未运行 · /opt/zoom/zoom"}));
    EXPECT_EQ(listed.index, 3u);
    EXPECT_TRUE(listed.meeting_bus_listed);
}

TEST(ListenSourcesAtStartup, HostListIsUsedWithTheStoredChoiceSelected) {
    test::FakeAudioHost host;
    host.script(
        R"(stdout [{"id":"pid:4242","label":"Meet","exe":"/opt/meet/meet","start_time":7,"active":true}])"
        "\n");
    const auto listed = list_listen_sources(test::FakeAudioHost::program(), "app:/opt/meet/meet", false);
    ASSERT_EQ(listed.sources.size(), 3u);
    EXPECT_EQ(listed.index, 2u);
    EXPECT_EQ(listed.selected(), (workers::AudioSource{RunningAppSource{7, "/opt/meet/meet", "Meet", 4242}}));
}

// The device choices hold the sources themselves; the watch timers ask what each one taps.
TEST(ListenSourceEntries, TappingAndMeetingBusKinds) {
    struct Case {
        workers::AudioSource source;
        bool taps;
        bool meeting_bus;
    };
    const Case cases[] = {
        {workers::AudioSource{OffSource{}}, false, false},
        {workers::AudioSource{MeetingBusSource{}}, true, true},
        {workers::AudioSource{SystemSource{}}, true, false},
        {workers::AudioSource{StoppedAppSource{"/opt/zoom/zoom"}}, false, false},
        {workers::AudioSource{RunningAppSource{133000000000000000ull, "/opt/meet/meet", "Meet (beta)", 4242}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.setting_value());
        EXPECT_EQ(taps_audio(c.source), c.taps);
        EXPECT_EQ(is_meeting_bus(c.source), c.meeting_bus);
    }
}

// The capture paths' notices as start-up gives them: a capture that stopped (the host's output
// ended, or the process gives no audio without permission) also marks the listen source not
// ready; a failed capture shows its notice and leaves the readiness as it was.
TEST(ListenCaptureNotices, OnlyAStoppedCaptureMarksTheSourceNotReady) {
    const auto window = ui::MainWindow::create_headless();
    test::CommandChannel channel;
    workers::CaptureContext context = listen_capture_context("/nonexistent/orvane-audio-host", nullptr,
                                                             channel.ends.commands, nullptr, ui::WeakWindow(window));
    struct Case {
        const char* name;
        std::function<void()> notice;
        std::string text;
        bool ready_after;
    };
    const Case cases[] = {
        {"interrupted", context.show_capture_interrupted, "对方音频采集已中断；请重新选择来源", false},
        {"no permission", context.show_no_permission,
         "Zoom 进程音频无权限，已停止我听；请改选 OrvaneMeetingBus 会议扬声器", false},
        {"failed", context.show_capture_failed, "对方音频采集失败；请重新选择来源或检查录制权限", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->set_notice_text("");
        window->set_listen_source_ready(true);
        ASSERT_TRUE(c.notice);
        c.notice();
        EXPECT_EQ(window->get_notice_text(), c.text);
        EXPECT_EQ(window->get_listen_source_ready(), c.ready_after);
    }
}

}  // namespace
}  // namespace orvane::startup
