/*
 * Installs the virtual cable driver only when detection reports it as not installed, and turns
 * each failure into a text for the user. Control runs straight down run_driver_installer: check
 * the driver state, find the helper beside the program, start it, wait for its exit code, then
 * poll until the new endpoints show up. Detection, launching and refreshing come through
 * DriverInstallerDeps, which also holds the time limits.
 */
#include "windows_audio_setup/driver_installer.hpp"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "bindings/fault_texts.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/path_text.hpp"
#include "orvane/platform/this_process.hpp"

namespace orvane {

namespace {

// Waits for the installer; a hung one is asked to end, then killed, and always reaped.
Result<int, std::string> wait_for_installer(platform::ChildProcess& child, const DriverInstallerDeps& deps) {
    // Two layers: a failed result means the wait itself went wrong, an empty value inside it means
    // the limit passed with the child still running.
    auto ended = child.wait_for(deps.install_limit);
    if (!ended) return 1;  // a failed wait counts as exit code 1
    if (*ended) return (*ended)->exit_code();
    (void)child.terminate();
    auto after_term = child.wait_for(deps.terminate_grace);
    // A failed second wait is treated like a child that is still running, so both lead to the
    // kill.
    if (!after_term || !*after_term) (void)child.kill();
    return fail(std::string(kInstallTimedOutText));
}

// A device check of the installer that failed: the system's text goes to the log, the user reads
// what it means ("无法读取音频设备"; a text of the program's own as it is).
std::string device_check_failure(std::string_view check, std::string_view error) {
    log_linef(LogStream::Err, "ORVANE_DRIVERS", "{} failed: {}", check, error);
    return device_list_fault_text(error, false);
}

}  // namespace

Result<std::filesystem::path, std::string> DriverInstallerDeps::running_program_folder() {
    std::error_code error;
    const auto program = platform::running_program_path(error);
    if (error) return fail(error.message());
    if (!program.has_parent_path()) return fail(std::string(kNoProgramFolderText));
    return program.parent_path();
}

Status<std::string> run_driver_installer(const DriverInstallerDeps& deps) {
    const auto detection = deps.detect();
    if (!detection) return fail(device_check_failure("detection", detection.error()));
    switch (detection->vb_cable.kind) {
        case CableDriverStatus::Kind::Ready: return {};
        case CableDriverStatus::Kind::NeedsAttention:
            return fail(fmt::format("VB-CABLE 异常：{}；请在设备管理器检查，不会覆盖现有驱动", detection->vb_cable.message));
        // Already registered, so the installer is not run again; only NotInstalled gets past this
        // switch.
        case CableDriverStatus::Kind::NotReady:
        case CableDriverStatus::Kind::RestartRequired: return fail(std::string(kVbCableNotReadyText));
        case CableDriverStatus::Kind::NotInstalled: break;
    }

    const auto folder = ORVANE_TRY(deps.program_folder());
    const auto installer = folder / platform::program_file_name(kDriverSetupProgram);
    std::error_code error;
    // The error_code overload does not throw: a missing file, a folder or an unreadable path all
    // give false and the same text.
    if (!std::filesystem::is_regular_file(installer, error)) return fail(std::string(kInstallerMissingText));

    platform::ChildSpec spec;
    spec.program = platform::path_text(installer);
    spec.stdin_stream = platform::ChildStdio::null();
    spec.stdout_stream = platform::ChildStdio::null();
    auto child = deps.launcher->spawn(spec);
    if (!child) return fail(fmt::format("安装未获授权或无法启动（{}）", child.error().code));
    if (!*child) return fail(std::string("无法跟踪驱动安装进程"));

    // A timeout returns from here with its own text. A wait that failed yields 1 and ends below as
    // 驱动安装失败（1）.
    const int code = ORVANE_TRY(wait_for_installer(**child, deps));
    // A POSIX exit status keeps only the low 8 bits: 3010 arrives as 194.
    if (code == kRestartRequiredExitCode || code == (kRestartRequiredExitCode & 0xFF)) {
        return fail(std::string(kRestartToFinishText));
    }
    if (code != 0) return fail(fmt::format("驱动安装失败（{}），请查看系统提示", code));

    const auto deadline = std::chrono::steady_clock::now() + deps.endpoint_wait;
    for (;;) {
        // Tested before each round, so a zero endpoint_wait fails without a single check. With the
        // defaults, 15000 ms at 300 ms per pause allows at most 50 rounds.
        if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(kEndpointsNotReadyText));
        if (auto refreshed = deps.refresh_cable_detection(); !refreshed) {
            return fail(device_check_failure("cable detection", refreshed.error()));
        }
        const auto endpoints = deps.collect_endpoints();
        if (!endpoints) return fail(device_check_failure("endpoint listing", endpoints.error()));
        const auto speak = detect_vb_cable_routes(*endpoints);
        if (!speak) return fail(device_check_failure("cable routes", speak.error()));
        // An empty result is no error, only endpoints that have not appeared yet, so the loop
        // pauses and tries again.
        if (*speak) return {};
        std::this_thread::sleep_for(deps.endpoint_poll);
    }
}

}  // namespace orvane
