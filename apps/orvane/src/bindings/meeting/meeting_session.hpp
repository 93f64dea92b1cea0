// The meeting page's start and stop, and the settings a meeting session uses: direction,
// service, translated-speech output, node, microphone, speaker volume and the recommended
// listen source.
//
// Starting never sends Start: it admits the session, opens its archive record and arms each
// ready direction with a Stop whose number becomes the direction's pending start; the route
// watcher starts the direction under that number once its devices report ready.
//
// Thread contract: UI thread only; nothing happens once the window is gone.
#pragma once

#include <memory>

#include "bindings/meeting/meeting_bindings.hpp"

namespace orvane {

inline constexpr char kStopVenueFirstNotice[] = "请先停止会场口译";
inline constexpr char kReadyStatus[] = "准备就绪";
inline constexpr char kStoppedStatus[] = "已停止";
inline constexpr char kSignInRequiredNotice[] = "需要登录";
inline constexpr char kPriceUnavailableNotice[] = "所选模型价格暂不可用";
inline constexpr char kInsufficientBalanceNotice[] = "余额不足";
inline constexpr char kInsufficientBalanceAccountText[] = "余额不足，请前往网页充值";
inline constexpr char kKeyMissingNotice[] = "请配置个人密钥";
inline constexpr char kNoDirectionReadyNotice[] = "请选择至少一路可用音频来源，并检查输出设备";
inline constexpr char kMicrophoneWorkerMissing[] = "麦克风工作线程不可用";
inline constexpr char kListenWorkerMissing[] = "对方来源工作线程不可用";
inline constexpr char kOutputWorkerMissing[] = "译声输出工作线程不可用";
inline constexpr char kArchiveSaveFailedPrefix[] = "保存会话失败：";

// toggle_translation: the admission checks, the archive record and the arming of both
// directions. Every refusal leaves `translating` false.
void on_toggle_translation(const MeetingBindings& bindings);
// stop_translation: abandons a pending audio preparation, stops both directions, resets the
// session timer and closes the meeting's archive record (never a venue record).
void on_stop_translation(const MeetingBindings& bindings);

// set_direction: index 1 "en-zh", anything else "zh-en"; ends a running session.
void on_set_direction(const MeetingBindings& bindings, int index);
// select_provider: Doubao or Qwen while signed in and idle; ends a running session.
void on_select_provider(const MeetingBindings& bindings, int index);
// select_translation_output: moves translated speech to another device without stopping.
void on_select_translation_output(const MeetingBindings& bindings, int index);
// select_translation_node: 0 automatic, 1 Shanghai, 2 Singapore; only while idle.
void on_select_translation_node(const MeetingBindings& bindings, int index);
// select_microphone: moves the Speak capture without stopping.
void on_select_microphone(const MeetingBindings& bindings, int index);
// set_speaker_volume: the Listen playback volume, 0..100, applied and stored.
void on_set_speaker_volume(const MeetingBindings& bindings, int value);
// select_recommended_source: switches a meeting-bus listen source to the system audio.
void on_select_recommended_source(const MeetingBindings& bindings);

// Registers the handlers above.
void install_meeting_session_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
