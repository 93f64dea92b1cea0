// What the window says of a fault that the operating system, the sound server or an HTTP answer
// reported: a short text in the user's terms, in Chinese (the window's runtime localizer gives
// the English form). The system's own text is for the log; the callers log it where no other
// line already does.
#pragma once

#include <string>
#include <string_view>

#include "orvane/api/engine_error.hpp"
#include "orvane/ui/session_failure_cause.hpp"
#include "settings/io_error.hpp"

namespace orvane {

// The texts of the sound server being away.
// The notice line while it is away.
inline constexpr char kSoundServerAwayNotice[] = "声音服务不可用，恢复后会自动重新连接";
// A start made while it is away: the status line, and the notice line in place of the above
// (the route watch takes either down when the server is back).
inline constexpr char kSoundServerAwayStartStatus[] = "无法开始：声音服务不可用";
inline constexpr char kSoundServerAwayStartNotice[] = "声音服务不可用，恢复前无法开始翻译";
// An install of the virtual devices asked for (or ending) while it is away: the notice line in
// place of the above, taken down as they are.
inline constexpr char kSoundServerAwayInstallNotice[] = "声音服务不可用，恢复前无法安装虚拟声卡";
// A device fault or a device check that the server's absence explains.
inline constexpr char kSoundServerAwayFault[] = "声音服务不可用";

// A file that could not be written or read: "磁盘空间不足", "文件夹为只读", "没有写入权限" or
// "无法写入文件".
std::string file_fault_text(const IoError& error);

// The same for a settings save that failed, its error logged ("ORVANE_SETTINGS save failed:
// ERROR").
std::string settings_save_fault_text(const IoError& error);

// A start on a disk that takes no writes fails twice: the settings (the detected cable routes)
// and the rotated sign-in cannot be saved. The notice line tells both, whichever comes second
// joining the first: "登录状态无法保存到本机，仅本次运行有效 · 保存设置失败：CAUSE" (the window's
// runtime localizer renders each piece in the interface language).
inline constexpr char kLoginNotSavedNotice[] = "登录状态无法保存到本机，仅本次运行有效";
inline constexpr char kSettingsNotSavedPrefix[] = "保存设置失败：";
// The notice for a failed settings save ("保存设置失败：CAUSE", its error logged), with the
// sign-in's notice kept before it while `current_notice` holds that.
std::string settings_not_saved_notice(std::string_view current_notice, const IoError& error);
// The sign-in's notice, with a failed settings save kept after it while `current_notice` holds one.
std::string login_not_saved_notice(std::string_view current_notice);

// A device that could not be opened or listed, as its follower or the device lists reported it:
// the text itself when it is already one of the program's own texts; "声音服务不可用" while the
// sound server is away; "设备未连接" for a device the server does not list; else
// "设备无法使用".
std::string device_fault_text(std::string_view reported, bool sound_server_away);

// The device lists could not be read: as device_fault_text, with "无法读取音频设备" for any
// other cause.
std::string device_list_fault_text(std::string_view reported, bool sound_server_away);

// A service session's failure as the window tells it: a read of the connection that failed
// after the session was made ("socket read failed", "doubao read failed", the system's cause
// left out) is the connection that broke, "翻译服务连接已中断"; any other text is itself.
std::string session_fault_text(std::string_view reported);

// The cause of a service session's failure, from the kind of the error the session reported
// (a venue output's included): ConnectionDropped for a connection the session's transport lost
// after it was made (EngineError::ConnectionLost), BalanceSpent for the Orvane service's end or
// refusal for the balance (EngineError::BalanceSpent), else Unreachable; never from its words,
// which may be a service's own message.
ui::SessionFailureCause session_fault_cause(const EngineError& reported);

}  // namespace orvane
