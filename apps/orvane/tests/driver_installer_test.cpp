// The installer step with stub set-up programs in a temporary program folder, started through
// the launcher's child processes.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "orvane/cables/cable_driver.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/this_process.hpp"
#include "settings_test_support.hpp"
#include "windows_audio_setup/driver_installer.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Only the VB-CABLE status is set; the rest of the detection keeps its defaults.
AudioDriverDetection vb_cable(CableDriverStatus status) {
    AudioDriverDetection d;
    d.vb_cable = std::move(status);
    return d;
}

// Each test gets an empty in-memory driver tree. The tree is set through a free function and would
// outlast the fixture, so TearDown takes it out again.
class DriverInstaller : public ::testing::Test {
protected:
    void SetUp() override { set_driver_tree(platform::MemoryDriverTree::create()); }
    void TearDown() override { set_driver_tree(nullptr); }

    void stub(const std::string& body) {
        const auto path = folder_.path() / platform::program_file_name(kDriverSetupProgram);
        // The temporary stream closes the file at the end of this statement. That has to happen
        // before the script is started, as Linux refuses to execute a file that is still open for
        // writing.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
    }

    // The defaults describe a machine without the driver where no endpoint ever appears, with
    // limits short enough for the timeout paths to end within seconds. A test replaces single
    // members. Some of the functions hold this fixture, so the result must not outlive it.
    DriverInstallerDeps deps() {
        DriverInstallerDeps d;
        d.detect = [] { return Result<AudioDriverDetection, std::string>(vb_cable(CableDriverStatus::not_installed())); };
        d.program_folder = [this] { return Result<std::filesystem::path, std::string>(folder_.path()); };
        d.launcher = platform::system_launcher();
        d.refresh_cable_detection = [this] {
            ++refreshes;
            return Status<std::string>{};
        };
        d.collect_endpoints = [] { return Result<std::vector<AudioDeviceInfo>, std::string>(std::vector<AudioDeviceInfo>{}); };
        d.install_limit = 2s;
        d.terminate_grace = 500ms;
        d.endpoint_wait = 700ms;
        d.endpoint_poll = 100ms;
        return d;
    }

    test::TempDir folder_;
    int refreshes = 0;
};

TEST_F(DriverInstaller, ExitCodesAndStates) {
    struct Case {
        const char* name;
        const char* body;  // none: no stub
        CableDriverStatus status;
        std::optional<std::string> error;
    };
    // The first three rows have no stub and still do not get the text for an absent installer, so
    // the driver's status is judged before the program is looked for. Exit statuses keep eight
    // bits on POSIX systems: exit 3010 arrives as 194, which is 3010 - 11 * 256, and must still
    // ask for a restart. A death by signal 9 is told as 128 + 9 = 137.
    const Case cases[] = {
        {"already ready", nullptr, CableDriverStatus::ready(), std::nullopt},
        {"needs attention", nullptr, CableDriverStatus::needs_attention("Duplicate driver devices; check Device Manager"),
         "VB-CABLE 异常：Duplicate driver devices; check Device Manager；请在设备管理器检查，不会覆盖现有驱动"},
        {"restart pending", nullptr, CableDriverStatus::restart_required(), kVbCableNotReadyText},
        {"no installer beside the program", nullptr, CableDriverStatus::not_installed(), kInstallerMissingText},
        {"exit 3010", "exit 3010", CableDriverStatus::not_installed(), kRestartToFinishText},
        {"exit 7", "exit 7", CableDriverStatus::not_installed(), "驱动安装失败（7），请查看系统提示"},
        {"killed by signal 9", "kill -9 $$", CableDriverStatus::not_installed(), "驱动安装失败（137），请查看系统提示"},
        {"exit 0 without endpoints", "exit 0", CableDriverStatus::not_installed(), kEndpointsNotReadyText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stub of the row before is removed, or a row without a body would run it.
        std::filesystem::remove(folder_.path() / platform::program_file_name(kDriverSetupProgram));
        if (c.body != nullptr) stub(c.body);
        auto d = deps();
        d.detect = [status = c.status] { return Result<AudioDriverDetection, std::string>(vb_cable(status)); };
        const auto result = run_driver_installer(d);
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result) << result.error();
        }
    }
    EXPECT_GE(refreshes, 1);
}

// The Chinese window read "虚拟声卡安装失败：Cannot enumerate Windows audio driver identities":
// a device check's own text is for the log, the user reads what it means.
TEST_F(DriverInstaller, ADeviceCheckThatFailsIsToldInTheUsersTerms) {
    using Detection = Result<AudioDriverDetection, std::string>;
    using Endpoints = Result<std::vector<AudioDeviceInfo>, std::string>;
    struct Case {
        const char* name;
        std::function<void(DriverInstallerDeps&)> fault;
        const char* error;
    };
    // The first two rows start from different internal texts and end in the same sentence for the
    // user. The third error is already worded for the user and has to pass through unchanged.
    const Case cases[] = {
        {"detection",
         [](DriverInstallerDeps& d) {
             d.detect = [] { return Detection(fail(std::string("Cannot enumerate Windows audio driver identities"))); };
         },
         "无法读取音频设备"},
        {"endpoint listing",
         [](DriverInstallerDeps& d) {
             d.collect_endpoints = [] { return Endpoints(fail(std::string("Connection refused"))); };
         },
         "无法读取音频设备"},
        {"the detection refresh, with a text of the program's own",
         [](DriverInstallerDeps& d) {
             d.refresh_cable_detection = [] { return Status<std::string>(fail(std::string("保存设置失败：磁盘空间不足"))); };
         },
         "保存设置失败：磁盘空间不足"},
    };
    // An installer that succeeds lets the run go on to the checks that follow it, where the later
    // faults show.
    stub("exit 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = deps();
        c.fault(d);
        const auto result = run_driver_installer(d);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
}

// A hung installer used to keep "installing" set for good: it is now ended and reaped.
TEST_F(DriverInstaller, AHungInstallerIsEndedAndReaped) {
    const auto pid_file = folder_.path() / "pid";
    // The shell writes its own pid and ignores TERM, so a polite request does not end it. After
    // the 2 s limit and the 500 ms grace it takes a signal that cannot be ignored.
    stub("echo $$ > '" + pid_file.string() + "'\ntrap '' TERM\nwhile :; do sleep 0.1; done");
    const auto result = run_driver_installer(deps());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kInstallTimedOutText);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    // A pid of 0 would make the kill below address the test's own process group and succeed, so an
    // unread pid file has to fail here.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An ended child that was not waited for still
    // exists as a zombie, so this covers the reaping too.
    EXPECT_NE(::kill(pid, 0), 0) << "the stub is gone";
}

}  // namespace
}  // namespace orvane
