// The local history of translation sessions: one JSON file per record in one folder, the
// record of the running session kept current in memory and saved at bounded intervals.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/stream_bill.hpp"
#include "orvane/engine/utc_time.hpp"
#include "orvane/engine/venue_captions.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/private_files.hpp"

namespace orvane {

struct ArchiveError {
    enum class Kind : std::uint8_t {
        Io,              // the folder or a record's file; `detail` says which and why
        SessionActive,   // "不能删除进行中的会话"
        SessionUnknown,  // "会话不存在"
        NothingToExport, // "没有可导出的字幕": a venue record without a word to show
    };
    Kind kind = Kind::Io;
    std::string detail;
    // For Kind::Io: why the write failed, in the terms the user is told.
    platform::WriteCause cause = platform::WriteCause::Other;

    std::string display() const;
    friend bool operator==(const ArchiveError&, const ArchiveError&) = default;
};

// What the archive takes from the outside world. Tests replace it to fix time and ids.
class ArchiveEnvironment {
public:
    virtual ~ArchiveEnvironment() = default;
    virtual std::chrono::steady_clock::time_point monotonic_now() = 0;
    virtual UtcTime utc_now() = 0;
    // A random version-4 UUID as 32 lower-case hexadecimal digits without hyphens.
    virtual std::string uuid_v4_hex() = 0;
};

// The real clocks and the operating system's random source.
std::shared_ptr<ArchiveEnvironment> system_archive_environment();

// One per program run, shared between the UI thread and the engine thread behind one lock
// (SharedArchive); every operation below runs with that lock held by the caller. File writes
// happen under the lock, so two saves of one record never overlap.
class Archive {
public:
    // Caption changes reach the disk at most this often; bills and closing save at once.
    static constexpr std::chrono::seconds kCaptionSaveInterval{2};

    // Creates the folder (and its parents) if needed and reads every "*.json" regular file in
    // it. A file that cannot be read, parsed, or whose "id" is not the file's name is left on
    // disk, logged as "ORVANE_ARCHIVE skipped unreadable session PATH", listed in
    // unreadable_records() and passed over; it never stops the others from loading. Fails only when the folder cannot be created or
    // listed. Records are sorted newest first (stable).
    //
    // Transcripts are private: the folder is limited to its owner (0700) and so is every record
    // file in it (0600), also files written by earlier versions. A record that was never closed
    // (the program was killed or lost power) gets an end: the time of its last caption or of
    // the last end its bills recorded, whichever is later, else its start; it is written back
    // ("ORVANE_ARCHIVE closed interrupted session ID").
    static Result<Archive, ArchiveError> load(std::filesystem::path folder,
                                              std::shared_ptr<ArchiveEnvironment> environment =
                                                  system_archive_environment());

    Archive(Archive&&) noexcept = default;
    Archive& operator=(Archive&&) noexcept = default;

    const std::filesystem::path& folder() const { return folder_; }
    // All records, newest first.
    std::span<const Session> sessions() const { return sessions_; }
    const Session* find(std::string_view id) const;
    // The record of the running meeting or venue session, if any.
    const std::optional<std::string>& active_id() const { return active_id_; }
    const Session* active_session() const;
    // The record files load() passed over as unreadable (garbage, too large, wrong types, an id
    // that is not the file's name, an entry that could not be examined), each once. They
    // are left on disk as they were.
    std::span<const std::filesystem::path> unreadable_records() const { return unreadable_; }

    // Writes the record at `index` of sessions() to "<id>.json" through "<id>.json.tmp", with
    // fsync, readable by its owner only. On failure the previous file stays as it was, the
    // record counts as unsaved (save_trouble) and, when it was already kept in the spare folder,
    // that copy is brought up to date: written again only when the record changed since the copy
    // was written (a caption, a bill, its close) or the copy is no longer the file written (removed
    // or replaced from outside), so a retry of a folder that stays unwritable writes nothing else.
    // A success removes the record's spare copy. `index` must be in range.
    Status<ArchiveError> save_session(std::size_t index);

    // The folder for records that cannot be written to folder() when they are closed (a full
    // disk, a read-only folder); none keeps them in memory only.
    void set_spare_folder(std::optional<std::filesystem::path> folder) { spare_folder_ = std::move(folder); }
    // Takes in the records kept in the spare folder by an earlier run: each replaces the record
    // of the same id (or joins the list), is written to folder() and, once written, removed from
    // the spare folder ("ORVANE_ARCHIVE recovered session ID"). One that cannot be written stays
    // in the spare folder and is listed from memory. Returns how many were taken in.
    std::size_t recover_spare_records();

    // The error of the newest failed save while any record is not on disk as it is in memory;
    // none once every record has been written.
    const std::optional<ArchiveError>& save_trouble() const { return save_trouble_; }
    // Records closed while they could not be written to folder(), kept in the spare folder
    // instead: id to the spare file.
    const std::map<std::string, std::filesystem::path, std::less<>>& spare_copies() const { return spare_copies_; }

    // Closes the active record, then opens and saves a new one at the front of sessions(), and
    // returns its id. If closing fails, nothing is opened. If only the save fails, the record
    // stays open in memory and the error is returned.
    Result<std::string, ArchiveError> begin_session(std::string provider, std::string direction, std::string mode,
                                                    std::string source_code, std::string target_code,
                                                    std::optional<std::pair<std::string, std::string>> listen_pair);
    Result<std::string, ArchiveError> begin_meeting_session(std::string provider, std::string direction,
                                                            std::string source_code, std::string target_code);
    Result<std::string, ArchiveError> begin_meeting_session_with_pairs(std::string provider, std::string direction,
                                                                       std::string speak_source,
                                                                       std::string speak_target,
                                                                       std::string listen_source,
                                                                       std::string listen_target);

    // Sets the active record's end time and saves it, then forgets the active record. Without
    // one it does nothing. When the save fails the record is written to the spare folder
    // instead (spare_copies) and closed all the same; when that fails too, or without a spare
    // folder, the save's error is returned and the record stays active, its close pending: it
    // keeps the end time of this first close, and the first later write of it (retry_unsaved,
    // a bill, the next begin or finish_active) completes the close.
    Status<ArchiveError> finish_active();

    // Writes every record whose file lacks what memory holds (save_trouble) again; a record
    // whose close was pending is closed once written. Returns how many are still not written.
    // Nothing to write: nothing happens. Called at a steady pace while any record is unsaved,
    // whether a session runs or not.
    std::size_t retry_unsaved();

    // Before the program ends: every record that is not written is written now, else kept in
    // the spare folder. Returns the error of the newest failed save when some record is
    // neither (its captions would end with the program), else success.
    Status<ArchiveError> secure_unsaved();

    // Replaces the active record's captions with `rows` (positions already stored keep their
    // elapsed_ms, new ones get the time since the record opened) and saves when the last
    // successful caption save is at least kCaptionSaveInterval old. Line breaks are normalised
    // and blank lines dropped from the texts, so a stored caption never holds an empty line.
    // Without an active record: success, nothing changes.
    Status<ArchiveError> sync_active_captions(std::span<const CaptionRow> rows);

    // The same for a venue record, given each output's rows (stored one output after the other):
    // every row keeps the time its own output first had it, and text that comes after a pause of
    // its output is stored as a caption of its own (VenueCaptionTimes), so the record's times
    // tell when each piece was said.
    Status<ArchiveError> sync_active_venue_captions(std::span<const std::span<const CaptionRow>> outputs);

    // Writes the active record when it changed since its last write (captions or interim bills
    // held back by the 2-second pace, or a write that failed) and that write is at least
    // kCaptionSaveInterval old. Without such changes: success, nothing written. The engine calls
    // it while a session runs, so the last captions reach the disk without waiting for another
    // update, and a failed write is tried again.
    Status<ArchiveError> save_active_if_due();

    // Files a stream's bill in record `record_id`: replaces the bill with the same stream id or
    // appends it, and saves at once. An unknown record drops the bill (success). A running
    // stream's interim bill (StreamBill::interim) is saved at the pace of the captions.
    Status<ArchiveError> record_bill(std::string_view record_id, const StreamBill& bill, bool personal_api);

    // Deletes a closed record's file and then the record. Refuses the active record
    // (SessionActive) and unknown ids (SessionUnknown); a file that cannot be removed (a missing
    // one included) fails and keeps the record.
    Status<ArchiveError> delete_session(std::string_view id);

private:
    Archive(std::filesystem::path folder, std::vector<Session> sessions,
            std::shared_ptr<ArchiveEnvironment> environment);

    Session* find_mutable(std::string_view id);
    // Writes the record to the spare folder, unless its spare copy is still the file written
    // and holds these bytes; the spare file, or the error. When the copy can be written no more
    // and the one written before is gone (removed or replaced from outside), the record is no
    // longer listed as kept aside.
    Result<std::filesystem::path, ArchiveError> save_spare_copy(const Session& session);
    Result<std::filesystem::path, ArchiveError> save_spare_copy(const std::string& id, const std::string& bytes);
    // Remembers the outcome of writing record `id` to folder().
    void note_saved(const std::string& id, const Status<ArchiveError>& outcome);
    // Whether record `id`'s spare copy is on disk as this run last wrote it (a copy taken in
    // from an earlier run: as long as a file is there).
    bool spare_copy_intact(std::string_view id) const;
    // Forgets the active record (its close is done).
    void clear_active();
    // Lets `fill(session, elapsed_ms)` update the active record's captions, then saves at the
    // captions' pace.
    template <class Fill>
    Status<ArchiveError> store_active_captions(Fill fill);

    std::filesystem::path folder_;
    std::vector<Session> sessions_;
    std::vector<std::filesystem::path> unreadable_;
    std::optional<std::string> active_id_;
    std::optional<std::chrono::steady_clock::time_point> active_started_;
    std::chrono::steady_clock::time_point last_save_;
    std::shared_ptr<ArchiveEnvironment> environment_;
    std::optional<std::filesystem::path> spare_folder_;
    std::map<std::string, std::filesystem::path, std::less<>> spare_copies_;
    // What each spare copy written by this run holds (none for a copy taken in from an earlier
    // run: its first update rewrites it): the SHA-256 of its bytes, and the file as it was once
    // written, so that a copy removed or replaced from outside is written again.
    using RecordDigest = std::array<unsigned char, 32>;
    struct SpareWritten {
        RecordDigest digest;
        platform::FileStatus file;
    };
    std::map<std::string, SpareWritten, std::less<>> spare_written_;
    std::map<std::string, ArchiveError, std::less<>> unsaved_;
    std::optional<ArchiveError> save_trouble_;
    // The active record holds changes its file lacks.
    bool active_dirty_ = false;
    // The active record was closed but its close could not be written anywhere.
    bool close_pending_ = false;
    // The times of the active venue record's rows.
    VenueCaptionTimes venue_times_;
};

// The caption text as the archive stores it: "\r\n" and "\r" become "\n", and lines that are
// empty or white space only are dropped, so nothing that reads the archive back (the subtitle
// export's cue blocks in particular) ever meets a blank line inside a caption.
std::string without_blank_lines(std::string_view text);

using SharedArchive = Guarded<Archive>;

// Takes the archive's lock. A lock left poisoned by a thread that stopped on a violated
// assumption is taken over: "ORVANE_ARCHIVE recovering shared history after a worker panic"
// goes to standard error and the archive is used as it is.
SharedArchive::Guard lock_archive(SharedArchive& archive);

// Where the bill of a running stream is filed: the record that was active when it started.
struct BillRoute {
    std::string record_id;
    bool personal_api = false;
};
// Stream id to route, kept by the engine loop.
using BillRoutes = std::unordered_map<std::string, BillRoute>;

// Files a finished stream's bill: takes the stream's route out of `routes` and records the bill
// under the archive lock. Without a route or without an archive (null) the bill is dropped; a
// failed save is logged as "ORVANE_ARCHIVE usage save failed: ERROR".
void archive_stream_bill(SharedArchive* archive, BillRoutes& routes, const StreamBill& bill);

// The finalize-history step: closes the active record unless it is a venue record (the venue
// session closes its own), logging "ORVANE_ARCHIVE session finish failed: ERROR" on failure.
// The caller holds the archive lock.
void finish_active_meeting_record(Archive& archive);

// The engine loop's caption step: unless the running record is a venue record (the venue
// session stores its own captions), hands it the session's rows (Archive::sync_active_captions,
// which bounds how often they are saved), logging "ORVANE_ARCHIVE update failed: ERROR" when the
// save fails; the rows stay in memory and the next step saves again. The caller holds the
// archive lock.
void sync_active_meeting_captions(Archive& archive, std::span<const CaptionRow> rows);

}  // namespace orvane
