// Installing the virtual cables when the Speak cable is missing: start orvane-driver-setup from
// the program's folder, wait for it (at most a minute), read its exit code, and after a
// successful run wait for the new endpoints to appear.
//
// On this build the helper needs no elevation prompt (it loads the sound server's cable modules
// as the user) and is done in seconds, so it is started directly rather than through an
// elevated shell, and its wait has a limit: a helper that hangs would otherwise keep the
// installing overlay up for good. It is then ended and the user reads "驱动安装失败（超时），
// 请查看系统提示".
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvane/cables/cable_detection.hpp"
#include "orvane/core/result.hpp"

namespace orvane::platform {
class Launcher;
}

namespace orvane {

inline constexpr char kDriverSetupProgram[] = "orvane-driver-setup";
inline constexpr char kInstallerMissingText[] = "当前开发目录没有驱动安装组件，请使用完整 Orvane 安装包";
inline constexpr char kNoProgramFolderText[] = "缺少应用目录";
inline constexpr char kRestartToFinishText[] = "驱动已安装；请保存工作并重启 Windows 后打开 Orvane";
inline constexpr char kEndpointsNotReadyText[] = "驱动已安装，但端点尚未就绪；请重启 Windows 后打开 Orvane";
inline constexpr char kVbCableNotReadyText[] = "VB-CABLE 已注册但端点尚未就绪，请重新检测或重启 Windows；不会重复安装";
inline constexpr char kInstallTimedOutText[] = "驱动安装失败（超时），请查看系统提示";
// Exit code 3010: installed, Windows must restart (a POSIX parent sees it as 3010 & 0xFF).
inline constexpr int kRestartRequiredExitCode = 3010;

struct DriverInstallerDeps {
    std::function<Result<AudioDriverDetection, std::string>()> detect = [] { return detect_audio_driver_identities(); };
    // The folder holding orvane-driver-setup: the running program's folder by default.
    std::function<Result<std::filesystem::path, std::string>()> program_folder = running_program_folder;
    std::shared_ptr<platform::Launcher> launcher;
    // The cable detection refresh after a successful run: detects and installs the routes into
    // the shared settings under their lock (saving them when they change).
    std::function<Status<std::string>()> refresh_cable_detection;
    std::function<Result<std::vector<AudioDeviceInfo>, std::string>()> collect_endpoints = [] {
        return collect_audio_endpoints();
    };
    std::chrono::milliseconds install_limit{60'000};
    std::chrono::milliseconds terminate_grace{2'000};
    std::chrono::milliseconds endpoint_wait{15'000};
    std::chrono::milliseconds endpoint_poll{300};

    // The folder of the running program. Errors: the system's text; kNoProgramFolderText.
    static Result<std::filesystem::path, std::string> running_program_folder();
};

// Nothing to do when the Speak cable is ready; otherwise the installer's outcome. Blocks the
// calling worker thread for the installer's run (at most install_limit, then SIGTERM and, after
// terminate_grace, SIGKILL) plus up to endpoint_wait. Error texts are the users' texts: a device
// check that fails reads "无法读取音频设备" (its own text goes to the log, "ORVANE_DRIVERS
// detection failed: …"), unless it is one of the program's texts.
Status<std::string> run_driver_installer(const DriverInstallerDeps& deps);

}  // namespace orvane
