/*
 * Words the texts about records that could not be saved or read, and brings two places in the
 * window into line with the archive: the shared notice line and the history page's own notice. The
 * text builders only format their arguments, while the show functions read the archive and write
 * to the window. Whether a notice is taken down depends on the state the caller sampled before it
 * changed the archive.
 */
#include "bindings/history/archive_notices.hpp"

#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {
namespace {

constexpr std::string_view kUnsavedPrefix = "会话记录暂未保存：";
constexpr std::string_view kSparePrefix = "会话记录已暂存到 ";

// Also the mark by which show_archive_save_state finds its own history notice again, so the text
// it sets and the text it tests must begin alike.
constexpr std::string_view kHistoryUnavailablePrefix = "会话记录不可用：";

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace

std::string write_cause_text(platform::WriteCause cause) {
    switch (cause) {
        case platform::WriteCause::NoSpace: return "磁盘空间不足";
        case platform::WriteCause::ReadOnly: return "文件夹为只读";
        case platform::WriteCause::Denied: return "没有写入权限";
        // Leaves the switch for the shared return below, which also catches a value outside the
        // enumerators.
        case platform::WriteCause::Other: break;
    }
    return "无法写入文件";
}

std::string archive_error_text(const ArchiveError& error) {
    if (error.kind == ArchiveError::Kind::Io) return write_cause_text(error.cause);
    return error.display();
}

std::string unsaved_record_notice(platform::WriteCause cause) {
    return fmt::format("{}{}；字幕保留在内存中，会自动重试", kUnsavedPrefix, write_cause_text(cause));
}

std::string spare_record_notice(const std::filesystem::path& spare_file) {
    return fmt::format("{}{}，下次启动时会恢复到历史记录", kSparePrefix, platform::shown_path(spare_file));
}

bool archive_notice_due(const Archive& archive) {
    return archive.save_trouble().has_value() || !archive.spare_copies().empty();
}

void show_archive_save_state(ui::MainWindow& window, const Archive& archive, bool shown_before) {
    const std::optional<ArchiveError>& trouble = archive.save_trouble();
    const auto& spares = archive.spare_copies();
    // Set before the spare check because both can hold at once: with an unsaved record and a spare
    // copy, the history page tells the cause while the notice line names the spare file.
    if (trouble) window.set_history_notice_text(std::string(kHistoryUnavailablePrefix) + write_cause_text(trouble->cause));
    if (!spares.empty()) {
        // Ids begin with their start time: the last one is the newest record.
        window.post_notice(ui::NoticeOwner::session_record, spare_record_notice(spares.rbegin()->second));
        return;
    }
    if (trouble) {
        window.post_notice(ui::NoticeOwner::session_record, unsaved_record_notice(trouble->cause));
        return;
    }
    // Reached only with no trouble and no spare copies. open_history_archive passes false, so a
    // start without either withdraws nothing.
    if (!shown_before) return;
    // Saved again: the record's notice goes, and only it (a notice written since stays).
    window.withdraw_notice(ui::NoticeOwner::session_record);
    // The prefix test leaves other history notices standing, such as the count of recovered
    // records.
    if (starts_with(window.get_history_notice_text(), kHistoryUnavailablePrefix)) window.set_history_notice_text("");
}

std::string unreadable_records_notice(std::size_t count, const std::filesystem::path& folder) {
    return fmt::format("无法读取的会话记录：{} 条，已原样保留在 {}", count, platform::shown_path(folder));
}

void show_loaded_records(ui::MainWindow& window, const Archive& archive, std::size_t recovered) {
    std::vector<std::string> pieces;
    if (recovered > 0) pieces.push_back(fmt::format("已恢复 {} 条暂存的会话记录", recovered));
    if (const std::size_t unreadable = archive.unreadable_records().size(); unreadable > 0) {
        pieces.push_back(unreadable_records_notice(unreadable, archive.folder()));
    }
    // With nothing to tell, the present notice is left alone. Two recovered and one unreadable
    // record give two pieces, the recovered count first.
    if (pieces.empty()) return;
    // Each piece is its own catalogue text, so the window localises them one by one.
    window.set_history_notice_text(fmt::format("{}", fmt::join(pieces, " · ")));
}

}  // namespace orvane
