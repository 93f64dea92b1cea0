// What the window says when session records cannot be written where they belong: while a
// session runs, after it was closed into the spare folder, and after a start that took spare
// records back in or found records it could not read. The texts name the cause in the user's terms, never the system's error text.
//
// Thread contract: UI thread; the caller holds the archive lock.
#pragma once

#include <cstddef>
#include <string>

#include "orvane/engine/archive.hpp"
#include "orvane/platform/private_files.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane {

// The cause in Chinese (the runtime localizer gives the English form): "磁盘空间不足",
// "文件夹为只读", "没有写入权限", "无法写入文件".
std::string write_cause_text(platform::WriteCause cause);

// What the user is told of a failed action on a record (saving, exporting or deleting one), in
// Chinese: the kind's own text ("会话不存在", "不能删除进行中的会话", "没有可导出的字幕"),
// or for a folder or file that failed its cause (write_cause_text). The system's error text
// (ArchiveError::display) is for the log.
std::string archive_error_text(const ArchiveError& error);

// "会话记录暂未保存：CAUSE；字幕保留在内存中，会自动重试".
std::string unsaved_record_notice(platform::WriteCause cause);
// "会话记录已暂存到 PATH，下次启动时会恢复到历史记录", PATH as platform::shown_path gives it.
std::string spare_record_notice(const std::filesystem::path& spare_file);

// Whether the archive has something to say: a record not written, or kept in the spare folder.
bool archive_notice_due(const Archive& archive);

// Brings the notice line and the history page's notice up to date with the archive: a record
// kept in the spare folder names where it is; an unsaved record says so with its cause and the
// history notice "会话记录不可用：CAUSE". Once everything is written, and only when
// `shown_before` says these notices were up (archive_notice_due before the change), the record's
// notice is withdrawn from the notice line (MainWindow::withdraw_notice: what stood before it
// shows again, a notice written since stays) and a history notice of this kind is cleared.
void show_archive_save_state(ui::MainWindow& window, const Archive& archive, bool shown_before);

// "无法读取的会话记录：N 条，已原样保留在 FOLDER", the folder as notices show paths (from "~/" when
// it lies below the home folder, so its end fits the window).
std::string unreadable_records_notice(std::size_t count, const std::filesystem::path& folder);

// Start-up, once the archive is loaded and spare records were taken in: the history notice
// "已恢复 N 条暂存的会话记录" when there were any, and the unreadable records' notice when the load
// passed any over, joined by " · " when both apply; nothing else. Called once per start, so
// each is told once.
void show_loaded_records(ui::MainWindow& window, const Archive& archive, std::size_t recovered);

}  // namespace orvane
