// The runtime text localizer and its catalogue.
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "orvane/ui/runtime_text.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::ui {
namespace {

struct LocalizeCase {
    const char* text;
    bool english;
    const char* expected;
};

TEST(RuntimeText, RendersTheProgramsTexts) {
    const LocalizeCase cases[] = {
        // A template: the path is inserted unchanged.
        {"已导出到 /p", true, "Exported to /p"},
        {"Exported to /p", false, "已导出到 /p"},
        // Values localized too (flag set); a value that matches nothing stays as it is.
        {"Export failed: disk full", false, "导出失败：disk full"},
        {"保存设置失败：连接失败", true, "Could not save settings: Connection failed"},
        // The account's phone method: its masked number as it is, or the word that it is linked.
        {"Google · lin@example.com · 手机号 已绑定 · u-9", true, "Google · lin@example.com · Phone linked · u-9"},
        {"手机号 已绑定 · u-9", true, "Phone linked · u-9"},
        {"手机号 138****8000", true, "Phone 138****8000"},
        // Values not localized (flag clear).
        {"无法连接到 连接失败", true, "Couldn't connect to 连接失败"},
        // The key store's notices name two files, either of which may hold spaces.
        {"本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：~/my data/orvane-seal/key；如需重新开始，"
         "请移走该文件和 ~/.config/Orvane/credentials.dpapi 后重启 Orvane，再重新登录并保存 API 密钥",
         true,
         "The local sealing key cannot be used, so the saved API keys cannot be opened. Back it up or repair it first. "
         "File: ~/my data/orvane-seal/key. To start over, move that file and ~/.config/Orvane/credentials.dpapi away, "
         "restart Orvane, then sign in and save your API keys again"},
        {"凭据文件读取失败，未写入新密钥。密封密钥无法使用：/k；如需重新开始，请移走该文件和 /c 后重启 Orvane，再重新登录并保存 API 密钥",
         true,
         "Could not read the credentials file; the new key was not saved. The sealing key cannot be used: /k. To start "
         "over, move that file and /c away, restart Orvane, then sign in and save your API keys again"},
        {"凭据文件读取失败，未写入新密钥。文件：/c；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥", true,
         "Could not read the credentials file; the new key was not saved. File: /c. To start over, move that file away, "
         "restart Orvane and save your API keys again"},
        {"本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：~/.config/Orvane/credentials.dpapi，或其密封密钥 "
         "~/my data/orvane-seal/key；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥",
         true,
         "The local credentials file cannot be read. Back it up or repair it first so the stored keys are not overwritten. "
         "File: ~/.config/Orvane/credentials.dpapi, or its sealing key ~/my data/orvane-seal/key. To start over, move both "
         "files away, restart Orvane, then sign in and save your API keys again"},
        {"凭据文件读取失败，未写入新密钥。文件：/c，或其密封密钥 /k；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥",
         true,
         "Could not read the credentials file; the new key was not saved. File: /c, or its sealing key /k. To start over, "
         "move both files away, restart Orvane, then sign in and save your API keys again"},
        {"密封密钥无法使用，新密钥仅本次运行可用。文件：/k；如需重新开始，请移走该文件后重启 Orvane，再重新登录并保存 API 密钥", true,
         "The sealing key cannot be used, so the new key lasts for this run only. File: /k. To start over, move that file "
         "away, restart Orvane, then sign in and save your API keys again"},
        // Automatic placeholders.
        {"耳返已开启，混入音量 30%", true, "Translated monitoring is on, mix volume 30%"},
        {"12 / min", false, "12 / 分钟"},
        // Placeholders in another order in the other language.
        {"Orvane 服务 · UTC a — b · c d · 版本 e · 用量单号 f", true, "Orvane service · UTC a — b · d c · version e · usage f"},
        {"Orvane service · UTC a — b · d c · version e · usage f", false, "Orvane 服务 · UTC a — b · c d · 版本 e · 用量单号 f"},
        // A code before ": " stays; the message after it is localized.
        {"HTTP_503: 连接失败", true, "HTTP_503: Connection failed"},
        {"E2: Connection failed", false, "E2: 连接失败"},
        {"Http_503: 连接失败", true, "Http_503: 连接失败"},
        {"HTTP 503: 连接失败", true, "HTTP 503: 连接失败"},
        {": 连接失败", true, ": 连接失败"},
        // Texts joined with " · " go piece by piece when no entry takes the whole.
        {"已就绪 · 未开始", true, "Ready · Idle"},
        {"Ready · Idle", false, "准备就绪 · 未开始"},
        {"已就绪 ·  · 空闲", true, "Ready ·  · Idle"},
        {"设备未连接 · USB Mic", true, "Device disconnected · USB Mic"},
        // Whole entries.
        {"空闲", true, "Idle"},
        {"Idle", false, "未开始"},  // the longer of the two keys whose English is "Idle"
        {"连接失败：", true, "Connection failed:"},
        {"连接失败", true, "Connection failed"},
        {"▶   开始双向翻译", true, "▶   Start two-way translation"},
        // The first English form of a key that occurs twice wins; both forms read back.
        {"我说", true, "What I say"},
        {"I speak", false, "我说"},
        {"What I hear", false, "我听"},
        // Already in the requested language, or nothing known: unchanged.
        {"Idle", true, "Idle"},
        {"空闲", false, "空闲"},
        {"hello world", true, "hello world"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.english ? " -> en" : " -> zh"));
        EXPECT_EQ(localize_runtime_text_default(c.text, c.english), c.expected);
    }
}

TEST(RuntimeText, DepthLimitsNesting) {
    EXPECT_EQ(localize_runtime_text("空闲", true, 4), "Idle");
    EXPECT_EQ(localize_runtime_text("空闲", true, 5), "空闲");
    // Each template level localizes its value one level deeper; the sixth level is left alone.
    std::string nested = "空闲";
    for (int i = 0; i < 6; ++i) nested = "保存设置失败：" + nested;
    std::string expected = "保存设置失败：空闲";
    for (int i = 0; i < 5; ++i) expected = "Could not save settings: " + expected;
    EXPECT_EQ(localize_runtime_text_default(nested, true), expected);
}

struct TemplateCase {
    const char* name;
    std::vector<CatalogueEntry> entries;
    const char* text;
    bool english;
    const char* expected;
};

TEST(RuntimeText, ParsesTemplatesAndLeavesMalformedOnesLiteral) {
    const TemplateCase cases[] = {
        {"UnknownGroupIsLiteral", {{"坏{x}模板", "bad {x} template", false}}, "坏{x}模板", true, "bad {x} template"},
        {"UnclosedBraceEndsTheParse", {{"值 {0} 与 {", "value {0} and {", false}}, "值 7 与 {", true, "value 7 and {"},
        {"PlusSignedIndex", {{"{+1} 和 {0}", "{0} and {+1}", false}}, "a 和 b", true, "b and a"},
        {"MinusIsNotAPlaceholder", {{"{-1}个", "{-1} items", false}}, "5个", true, "5个"},
        {"MinusTemplateIsLiteral", {{"{-1}个", "{-1} items", false}}, "{-1}个", true, "{-1} items"},
        {"LonePlusIsNotAPlaceholder", {{"{+}点", "{+} dot", false}}, "{+}点", true, "{+} dot"},
        {"IndexBeyond64BitsIsLiteral",
         {{"数{99999999999999999999}", "n{99999999999999999999}", false}},
         "数{99999999999999999999}",
         true,
         "n{99999999999999999999}"},
        {"ExplicitIndexesDoNotAdvanceAutomaticOnes", {{"{}-{5}-{}", "{1}|{5}|{0}", false}}, "a-b-c", true, "c|b|a"},
        {"PlaceholderNeedsALiteralAfterIt", {{"{0}{1}", "{1}{0}", false}}, "ab", true, "ab"},
        {"MissingValueMeansNoMatch", {{"仅 {0}", "only {1}", false}}, "仅 x", true, "仅 x"},
        {"ALaterCaptureReplacesAnEarlierOne", {{"{0}-{0}", "<{0}>", false}}, "a-b", true, "<b>"},
        {"TheLastPlaceholderTakesTheRest", {{"前{0}", "pre{0}", false}}, "前", true, "pre"},
        {"MoreLiteralTextWinsOverCatalogueOrder",
         {{"已{0}", "done {0}", false}, {"已导出到 {0}", "Exported to {0}", false}},
         "已导出到 x",
         true,
         "Exported to x"},
        {"EqualLengthKeepsCatalogueOrder", {{"甲", "A", false}, {"甲", "B", false}}, "甲", true, "A"},
        {"EqualLengthKeepsCatalogueOrderBackwards", {{"甲", "A", false}, {"乙", "A", false}}, "A", false, "甲"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RuntimeTextCatalogue catalogue(c.entries);
        EXPECT_EQ(catalogue.localize(c.text, c.english, 0), c.expected);
    }
}

// ---- the catalogue ----

bool has_placeholder(std::string_view text) {
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close == std::string_view::npos) return false;
        const auto inside = text.substr(open + 1, close - open - 1);
        if (inside.empty() || inside.find_first_not_of("+0123456789") == std::string_view::npos) return true;
    }
    return false;
}

TEST(RuntimeTextCatalogue, HasTheProgramsEntries) {
    const auto entries = runtime_text_catalogue();
    ASSERT_EQ(entries.size(), 1083u);
    EXPECT_EQ(runtime_texts().size(), 1083u);
    size_t templates = 0;
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.chinese));
        EXPECT_FALSE(entry.chinese.empty());
        EXPECT_FALSE(entry.english.empty());
        EXPECT_EQ(has_placeholder(entry.chinese), has_placeholder(entry.english));
        if (has_placeholder(entry.chinese)) {
            ++templates;
        } else {
            EXPECT_FALSE(entry.localize_values) << "plain entries insert nothing";
        }
    }
    EXPECT_EQ(templates, 104u);
}

TEST(RuntimeTextCatalogue, NineKeysOccurMoreThanOnceWithDifferentEnglish) {
    std::map<std::string_view, std::vector<std::string_view>> forms;
    for (const auto& entry : runtime_text_catalogue()) {
        if (!has_placeholder(entry.chinese)) forms[entry.chinese].push_back(entry.english);
    }
    EXPECT_EQ(forms.size(), 967u);
    size_t repeated = 0;
    for (const auto& [key, english] : forms) {
        if (english.size() < 2) continue;
        ++repeated;
        EXPECT_EQ(std::set<std::string_view>(english.begin(), english.end()).size(), english.size()) << key;
    }
    EXPECT_EQ(repeated, 9u);
    EXPECT_EQ(forms["我说"].front(), "What I say");
    EXPECT_EQ(forms["我说"].size(), 3u);
}

TEST(RuntimeTextCatalogue, EveryKeyRendersAsItsFirstEnglishForm) {
    std::set<std::string_view> seen;
    for (const auto& entry : runtime_text_catalogue()) {
        if (has_placeholder(entry.chinese) || !seen.insert(entry.chinese).second) continue;
        SCOPED_TRACE(std::string(entry.chinese));
        EXPECT_EQ(localize_runtime_text_default(entry.chinese, true), entry.english);
    }
}

TEST(RuntimeTextCatalogue, EveryEnglishFormReadsBackAsChinese) {
    // Where several keys share an English form, the key with the most literal text wins.
    std::map<std::string_view, std::string_view> first_key;
    for (const auto& entry : runtime_text_catalogue()) {
        if (has_placeholder(entry.chinese)) continue;
        auto [at, inserted] = first_key.emplace(entry.english, entry.chinese);
        if (!inserted && entry.chinese.size() > at->second.size()) at->second = entry.chinese;
    }
    for (const auto& [english, chinese] : first_key) {
        SCOPED_TRACE(std::string(english));
        EXPECT_EQ(localize_runtime_text_default(english, false), chinese);
    }
}

TEST(RuntimeTextCatalogue, KeysWithATrailingColonAreSeparateEntries) {
    EXPECT_EQ(localize_runtime_text_default("我的麦克风：", true), "My microphone:");
    EXPECT_EQ(localize_runtime_text_default("我的麦克风", true), "My microphone");
    EXPECT_EQ(localize_runtime_text_default("对方音频来源：", true), "Incoming audio source:");
}

// The notices of a start that could not begin, as the application writes them: the Chinese
// interface shows them as they are, the English one reads every piece in English.
TEST(RuntimeTextCatalogue, StartFailureNoticesReadInEitherLanguage) {
    const struct {
        std::string_view chinese;
        std::string_view english;
    } cases[] = {
        {"我说：网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。",
         "Speaking: The network dropped or the service is unavailable. Translation stopped; captions so far are kept."},
        {"我说：账户服务校验失败：Orvane 服务端不可达",
         "Speaking: Account service check failed: The Orvane service cannot be reached"},
        {"我听：账户服务校验失败：服务请求失败：500 Internal Server Error",
         "Listening: Account service check failed: Service request failed: 500 Internal Server Error"},
        {"账户服务暂不可用，正在重试…", "The account service is unavailable; retrying…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chinese));
        EXPECT_EQ(localize_runtime_text_default(c.chinese, true), c.english);
        EXPECT_EQ(localize_runtime_text_default(c.chinese, false), c.chinese);
    }
}

// Texts that the application writes in Chinese only (a failed volume save, a retried
// microphone, the relay's close reasons, node and installer errors): an English interface used
// to show them untranslated, also inside the "我说：" / "我听：" notices.
TEST(RuntimeTextCatalogue, ApplicationNoticesReadInEnglish) {
    const struct {
        std::string_view chinese;
        std::string_view english;
    } cases[] = {
        {"音量保存失败：failed to write whole buffer", "Could not save the volume: failed to write whole buffer"},
        // What the system reported, in the user's terms.
        {"音量保存失败：磁盘空间不足", "Could not save the volume: Not enough disk space"},
        {"保存设置失败：文件夹为只读", "Could not save settings: The folder is read-only"},
        {"所选麦克风不可用，正在重试：设备未连接", "Selected microphone unavailable, retrying: Device disconnected"},
        {"虚拟麦克风不可用：声音服务不可用", "Virtual microphone unavailable: The sound service is unavailable"},
        {"译语输出不可用：设备无法使用", "Translated-audio output unavailable: The device cannot be used"},
        {"刷新音频来源失败，保留原选择：无法读取音频设备",
         "Could not refresh audio sources. Previous selection retained: Could not read the audio devices"},
        {"我听：账户服务校验失败：服务请求失败：服务错误 500",
         "Listening: Account service check failed: Service request failed: service error 500"},
        {"服务请求失败：登录被拒绝", "Service request failed: sign-in refused"},
        {"声音服务不可用，恢复后会自动重新连接", "The sound service is unavailable; audio reconnects when it returns"},
        {"无法开始：声音服务不可用", "Cannot start: the sound service is unavailable"},
        {"声音服务不可用，恢复前无法开始翻译",
         "The sound service is unavailable; translation can't start until it returns"},
        {"声音服务不可用，恢复前无法安装虚拟声卡",
         "The sound service is unavailable; the virtual devices can't be installed until it returns"},
        {"所选麦克风不可用，正在重试：无法打开所选麦克风，请检查音频设置",
         "Selected microphone unavailable, retrying: Unable to open the selected microphone. Check audio settings"},
        {"我说：余额不足，翻译已停止，请充值后重试", "Speaking: Insufficient balance; translation stopped. Top up and try again"},
        {"我听：翻译服务连接已关闭（代码 1011）", "Listening: The translation service closed the connection (code 1011)"},
        {"我说：翻译服务连接已中断", "Speaking: The connection to the translation service was interrupted"},
        {"我说：登录或使用授权已失效，请重新登录后重试",
         "Speaking: Sign-in or usage authorization has expired; sign in again and try again"},
        {"我听：线路探测超时", "Listening: The route check timed out"},
        {"我说：翻译节点响应无效", "Speaking: The translation node's answer is invalid"},
        {"虚拟声卡安装失败：驱动安装失败（超时），请查看系统提示",
         "Virtual audio installation failed: Audio driver installation failed (timed out). Check the Windows prompt."},
        {"虚拟声卡安装失败：VB-CABLE 已注册但端点尚未就绪，请重新检测或重启 Windows；不会重复安装",
         "Virtual audio installation failed: VB-CABLE is registered but its endpoints are not ready; detect again or "
         "restart Windows. It is not installed again"},
        {"无法打开浏览器：无法打开系统浏览器", "Could not open the browser: The system browser could not be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chinese));
        EXPECT_EQ(localize_runtime_text_default(c.chinese, true), c.english);
        EXPECT_EQ(localize_runtime_text_default(c.chinese, false), c.chinese);
    }
}

// The texts the engine and the handlers compose around another runtime text: the venue runner's
// frames, which read alike in both languages, and the handlers' English forms around an error's
// text. Each shows its message in the interface language, however the two were written. The
// English interface read "venue output 1: 翻译节点暂不可达，请检查网络后重试" and "Delete failed:
// 会话不存在".
TEST(RuntimeTextCatalogue, ComposedTextsShowTheirMessageInTheInterfaceLanguage) {
    const LocalizeCase cases[] = {
        // The venue runner: a drive's error, a failed task, the transcript task inside an output.
        {"venue output 1: 翻译节点暂不可达，请检查网络后重试", true,
         "venue output 1: Translation nodes cannot be reached right now; check the network and try again"},
        {"venue output 1: 翻译节点暂不可达，请检查网络后重试", false, "venue output 1: 翻译节点暂不可达，请检查网络后重试"},
        {"venue output 12: Translation nodes cannot be reached right now; check the network and try again", false,
         "venue output 12: 翻译节点暂不可达，请检查网络后重试"},
        {"venue output 2: 翻译节点拒绝连接（HTTP 403）", true, "venue output 2: The translation node rejected the connection (HTTP 403)."},
        {"venue output 1: missing api key for Doubao", true, "venue output 1: missing api key for Doubao"},
        {"venue output 1: missing api key for Doubao", false, "venue output 1: 缺少 Doubao 的 API 密钥"},
        {"venue output task failed: 磁盘空间不足", true, "venue output task failed: Not enough disk space"},
        {"venue output 3: venue transcript task: 磁盘空间不足", true, "venue output 3: venue transcript task: Not enough disk space"},
        {"venue output 1: key <redacted> was refused", true, "venue output 1: key <redacted> was refused"},
        {"venue output 1: key <redacted> was refused", false, "venue output 1: key <redacted> was refused"},
        // The handlers' two forms of a failed delete, export and venue settings save.
        {"Delete failed: 会话不存在", true, "Delete failed: The session does not exist"},
        {"删除失败：会话不存在", false, "删除失败：会话不存在"},
        {"Delete failed: The session does not exist", false, "删除失败：会话不存在"},
        {"Delete failed: 不能删除进行中的会话", true, "Delete failed: A session in progress cannot be deleted"},
        {"Export failed: 磁盘空间不足", true, "Export failed: Not enough disk space"},
        {"Export failed: remove /h/a.txt: Permission denied", true, "Export failed: remove /h/a.txt: Permission denied"},
        {"Could not save venue settings: 文件夹为只读", true, "Could not save venue settings: The folder is read-only"},
        {"Could not save venue settings: 文件夹为只读", false, "会场配置保存失败：文件夹为只读"},
        // A Chinese frame around an English message reads wholly Chinese, and one the other
        // language wrote nests as deep as it goes.
        {"保存设置失败：Not enough disk space", false, "保存设置失败：磁盘空间不足"},
        {"Speaking: venue output 1: 磁盘空间不足", true, "Speaking: venue output 1: Not enough disk space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.english ? " -> en" : " -> zh"));
        EXPECT_EQ(localize_runtime_text_default(c.text, c.english), c.expected);
    }
}

// Every text the session records' actions show (opening the records, exporting one from History or
// the venue page, deleting one), each reason in each frame it comes in, in both languages. The
// English window read "Export failed: 没有可导出的字幕".
TEST(RuntimeTextCatalogue, TheRecordsTextsReadInBothLanguages) {
    const struct {
        const char* chinese;
        const char* english;
    } reasons[] = {
        {"会话不存在", "The session does not exist"},
        {"不能删除进行中的会话", "A session in progress cannot be deleted"},
        {"没有可导出的字幕", "There are no subtitles to export"},
        {"磁盘空间不足", "Not enough disk space"},
        {"文件夹为只读", "The folder is read-only"},
        {"没有写入权限", "No permission to write"},
        {"无法写入文件", "The file could not be written"},
    };
    // `back`: the Chinese frame the English one reads back as, where two share their English.
    const struct {
        const char* chinese;
        const char* english;
        const char* back;
    } frames[] = {
        {"导出失败：", "Export failed: ", "导出失败："},
        {"删除失败：", "Deletion failed: ", "删除失败："},
        {"会话记录不可用：", "Session history unavailable: ", "会话记录不可用："},
        {"保存会场记录失败：", "Could not save venue history: ", "会场记录保存失败："},
    };
    for (const auto& frame : frames) {
        for (const auto& reason : reasons) {
            const std::string chinese = std::string(frame.chinese) + reason.chinese;
            const std::string english = std::string(frame.english) + reason.english;
            SCOPED_TRACE(chinese);
            EXPECT_EQ(localize_runtime_text_default(chinese, true), english);
            EXPECT_EQ(localize_runtime_text_default(chinese, false), chinese);
            EXPECT_EQ(localize_runtime_text_default(english, false), std::string(frame.back) + reason.chinese);
        }
    }
    // The English forms the history handlers write themselves, and the outcomes.
    const LocalizeCase cases[] = {
        {"Export failed: 没有可导出的字幕", true, "Export failed: There are no subtitles to export"},
        {"Delete failed: 无法写入文件", true, "Delete failed: The file could not be written"},
        {"Delete failed: 不能删除进行中的会话", false, "删除失败：不能删除进行中的会话"},
        {"已导出到 /home/u/Downloads/Orvane-1.srt", true, "Exported to /home/u/Downloads/Orvane-1.srt"},
        {"已导出：/home/u/Downloads/Orvane-1.srt", true, "Exported: /home/u/Downloads/Orvane-1.srt"},
        {"Exported: /home/u/Downloads/Orvane-1.srt", false, "已导出：/home/u/Downloads/Orvane-1.srt"},
        {"已删除这条记录", true, "Record deleted"},
        {"Record deleted", false, "已删除这条记录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.english ? " -> en" : " -> zh"));
        EXPECT_EQ(localize_runtime_text_default(c.text, c.english), c.expected);
    }
}

// The start-up's history notice of the records taken back from the spare folder: one record in
// the singular, more in the plural, alone or joined with the unreadable records' notice.
TEST(RuntimeTextCatalogue, RecoveredRecordsReadInTheRightNumber) {
    const LocalizeCase cases[] = {
        {"已恢复 1 条暂存的会话记录", true, "Recovered 1 session record that was kept aside"},
        {"已恢复 2 条暂存的会话记录", true, "Recovered 2 session records that were kept aside"},
        {"已恢复 11 条暂存的会话记录", true, "Recovered 11 session records that were kept aside"},
        {"已恢复 1 条暂存的会话记录 · 无法读取的会话记录：3 条，已原样保留在 /s", true,
         "Recovered 1 session record that was kept aside · Session records that could not be read: 3, left as they are "
         "in /s"},
        {"Recovered 1 session record that was kept aside", false, "已恢复 1 条暂存的会话记录"},
        {"Recovered 2 session records that were kept aside", false, "已恢复 2 条暂存的会话记录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.english ? " -> en" : " -> zh"));
        EXPECT_EQ(localize_runtime_text_default(c.text, c.english), c.expected);
    }
}

TEST(RuntimeTextCatalogue, IsSharedAndSafeToBuildFromManyThreads) {
    // The compiled catalogue is built once; racing first users all see the same object.
    std::vector<const RuntimeTextCatalogue*> seen(8, nullptr);
    std::vector<orvane::test::BoundedThread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.push_back(orvane::test::BoundedThread([&seen, i] {
            seen[i] = &runtime_texts();
            (void)localize_runtime_text_default("空闲", true);
        }));
    }
    for (auto& thread : threads) thread.join();
    for (auto* catalogue : seen) EXPECT_EQ(catalogue, &runtime_texts());
}

}  // namespace
}  // namespace orvane::ui
