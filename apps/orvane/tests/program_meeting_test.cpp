// The meeting handlers in the real program with no one signed in, raised through the test
// control channel as the window raises them (the controls that raise them are on the signed-in
// page, which the sign-in page covers here): a refused start and the session settings; then the
// interface language switched by the landing page's button as the user switches it; the
// settings file read back afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramMeeting = ProgramFixture;

TEST_F(ProgramMeeting, StartIsRefusedSignedOutAndSessionSettingsAreSaved) {
    const auto file = config / "Orvane" / "settings.toml";
    // A speaker plugged in after start-up is listed by the next refresh.
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(daemon->add_sink("Desk", "Desk Speakers"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "Desk"}).status, 0);
    {
        std::ofstream control(fifo);
        // The UI's start action, then what the refusal left.
        control << "set translating true\nset status_text 正在连接\ninvoke toggle_translation\n"
                   "print translating\nprint status_text\nprint notice_text\nprint sign_in_open\n"
                   // The session settings.
                   "invoke set_direction 1\nprint status_text\ninvoke set_speaker_volume 250\n"
                   // The catalog worker lists the devices afresh.
                   "invoke refresh_audio_devices\nprint audio_devices_refreshing\n"
                   "wait audio_devices_refreshing false 30000\nprint status_text\nprint translation_outputs\n"
                   "invoke select_translation_node 3\nprint translation_node_index\n"
                   // A listen source past the end of the list changes nothing.
                   "print listen_source_index\ninvoke select_listen_source 99\nprint listen_source_index\n"
                   // The landing page's language button, as the user switches to Chinese.
                   + switch_language_to(false, true) +
                   "invoke stop_translation\nprint status_text\nprint elapsed_text\nquit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    const std::string out = run.out();
    std::size_t from = 0;
    for (const std::string line :
         {"ORVANE_TEST translating=false\n", "ORVANE_TEST status_text=准备就绪\n", "ORVANE_TEST notice_text=需要登录\n",
          "ORVANE_TEST sign_in_open=true\n", "ORVANE_TEST status_text=方向已更改\n",
          "ORVANE_TEST audio_devices_refreshing=true\n", "ORVANE_TEST status_text=音频设备已刷新\n",
          // The default interface language is English.
          "ORVANE_TEST translation_outputs=[\"System default · Desk Speakers\",\"Desk Speakers\"]\n",
          "ORVANE_TEST translation_node_index=0\n", "ORVANE_TEST listen_source_index=0\n",
          "ORVANE_TEST listen_source_index=0\n", "ORVANE_TEST status_text=已停止\n",
          "ORVANE_TEST elapsed_text=00:00\n"}) {
        const auto at = out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        from = at + line.size();
    }
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("direction = \"en-zh\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("speaker_volume = 100"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ui_language = \"zh\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace orvane
