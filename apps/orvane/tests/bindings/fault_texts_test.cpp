// The window's words for what the system reported: files, devices and HTTP answers.
#include "bindings/fault_texts.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "account/account_http.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane {
namespace {

TEST(FaultTexts, AFileFaultIsNamedByItsCause) {
    const struct {
        const char* name;
        IoError error;
        const char* text;
    } cases[] = {
        {"disk full", IoError::from_errno(ENOSPC, "write settings.toml.tmp"), "磁盘空间不足"},
        {"read-only", IoError::from_errno(EROFS, "write settings.toml.tmp"), "文件夹为只读"},
        {"no permission", IoError::from_errno(EACCES, "write settings.toml.tmp"), "没有写入权限"},
        {"permission without a number", IoError{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"},
         "没有写入权限"},
        {"written short", IoError::from_file(FileError{FileError::Stage::Write, "settings.toml", 0}), "无法写入文件"},
        {"from a file's error", IoError::from_file(FileError{FileError::Stage::Rename, "settings.toml", ENOSPC}),
         "磁盘空间不足"},
        {"other", IoError::from_errno(EIO, "write"), "无法写入文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_fault_text(c.error), c.text);
    }
}

// A start on a full disk cannot save the settings nor the sign-in: the notice line tells both,
// in either order, and the window renders both pieces in English.
TEST(FaultTexts, TheFailedSaveOfTheSettingsAndOfTheSignInAreToldTogether) {
    const IoError full = IoError::from_errno(ENOSPC, "write settings.toml.tmp");
    const std::string both = "登录状态无法保存到本机，仅本次运行有效 · 保存设置失败：磁盘空间不足";
    EXPECT_EQ(settings_not_saved_notice("", full), "保存设置失败：磁盘空间不足");
    EXPECT_EQ(settings_not_saved_notice("请选择至少一路可用音频来源，并检查输出设备", full), "保存设置失败：磁盘空间不足");
    EXPECT_EQ(login_not_saved_notice(""), kLoginNotSavedNotice);
    EXPECT_EQ(login_not_saved_notice("声音服务不可用"), kLoginNotSavedNotice);
    // Settings first, then the sign-in; the sign-in first, then the settings.
    EXPECT_EQ(login_not_saved_notice(settings_not_saved_notice("", full)), both);
    EXPECT_EQ(settings_not_saved_notice(login_not_saved_notice(""), full), both);
    // Told again, nothing is added twice.
    EXPECT_EQ(login_not_saved_notice(both), both);
    EXPECT_EQ(settings_not_saved_notice(both, full), both);
    EXPECT_EQ(ui::localize_runtime_text_default(both, true),
              "Your sign-in could not be saved on this computer; it lasts for this run only · Could not save settings: "
              "Not enough disk space");
}

TEST(FaultTexts, ADeviceFaultSaysTheDeviceIsGoneOrUnusableAndKeepsTheProgramsOwnTexts) {
    const struct {
        const char* reported;
        bool away;
        const char* device;
        const char* list;
    } cases[] = {
        {"speak input unavailable: E2EMic.capture", false, "设备未连接", "无法读取音频设备"},
        {"configured Output endpoint OrvaneVirtualMic is unavailable", false, "设备未连接", "无法读取音频设备"},
        {"no physical output available", false, "设备未连接", "无法读取音频设备"},
        {"selected microphone interrupted; reconnecting", false, "设备未连接", "无法读取音频设备"},
        {"cubeb stream init: error", false, "设备无法使用", "无法读取音频设备"},
        {"Cannot enumerate Windows audio driver identities", false, "设备无法使用", "无法读取音频设备"},
        {"Cannot enumerate Windows audio driver identities", true, "声音服务不可用", "声音服务不可用"},
        // Already the program's own words, shown in the interface language.
        {"音频列表工作线程不可用", true, "音频列表工作线程不可用", "音频列表工作线程不可用"},
        {"无法打开所选麦克风，请检查音频设置", false, "无法打开所选麦克风，请检查音频设置", "无法打开所选麦克风，请检查音频设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        EXPECT_EQ(device_fault_text(c.reported, c.away), c.device);
        EXPECT_EQ(device_list_fault_text(c.reported, c.away), c.list);
    }
}

TEST(FaultTexts, AnHttpStatusIsSaidInTheProgramsWords) {
    EXPECT_EQ(status_fault_text(500), "服务错误 500");
    EXPECT_EQ(status_fault_text(502), "服务错误 502");
    EXPECT_EQ(status_fault_text(599), "服务错误 599");
    EXPECT_EQ(status_fault_text(401), "登录被拒绝");
    EXPECT_EQ(status_fault_text(403), "访问被拒绝");
    EXPECT_EQ(status_fault_text(429), "请求过于频繁");
}

}  // namespace
}  // namespace orvane
