#include "orvane/engine/archive.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "orvane/core/atomic_file.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

constexpr std::string_view kLogTag = "ORVANE_ARCHIVE";

class SystemArchiveEnvironment final : public ArchiveEnvironment {
public:
    std::chrono::steady_clock::time_point monotonic_now() override { return std::chrono::steady_clock::now(); }
    UtcTime utc_now() override { return UtcTime::now(); }

    std::string uuid_v4_hex() override {
        std::array<unsigned char, 16> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            std::random_device device;
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
        }
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
        std::string hex;
        hex.reserve(32);
        for (const unsigned char byte : bytes) fmt::format_to(std::back_inserter(hex), "{:02x}", byte);
        return hex;
    }
};

ArchiveError io_error(std::string detail) { return ArchiveError{ArchiveError::Kind::Io, std::move(detail), {}}; }

ArchiveError io_error(const FileError& error) {
    return ArchiveError{ArchiveError::Kind::Io, error.display(), platform::write_cause_of(error.error_number)};
}

ArchiveError io_error(std::string_view action, const std::filesystem::path& path, const std::error_code& code) {
    ArchiveError error = io_error(fmt::format("{} {}: {}", action, platform::path_text(path), code.message()));
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        error.cause = platform::write_cause_of(code.value());
    }
    return error;
}

// SHA-256 of a record's bytes: what a spare copy holds, without keeping the bytes themselves.
std::array<unsigned char, 32> digest_of(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        panic("SHA-256 of a session record failed");
    }
    return digest;
}

bool is_valid_record_id(std::string_view id) {
    if (id.empty()) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Reads a record file without ever waiting on it: a FIFO or device that was swapped in after
// the listing is refused instead of read, and a symbolic link is not followed.
std::optional<std::string> read_record_file(const std::filesystem::path& path) {
    const platform::OsResult<platform::UniqueFd> file =
        platform::open_for_reading(path, {.no_follow = true, .non_blocking = true});
    if (!file) return std::nullopt;
    const int fd = file->get();
    const platform::OsResult<platform::FileStatus> info = platform::file_status(fd);
    if (!info || info->kind != platform::FileStatus::Kind::regular || info->size > kMaxSessionFileBytes) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info->size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since fstat; keep reading up to the cap.
            if (bytes.size() >= kMaxSessionFileBytes) {
                char probe = 0;
                const platform::OsResult<std::size_t> extra = platform::read_some(fd, &probe, 1);
                if (extra && *extra == 0) break;
                return std::nullopt;
            }
            bytes.resize(std::min<std::size_t>(kMaxSessionFileBytes, bytes.size() + 64 * 1024));
        }
        const platform::OsResult<std::size_t> n = platform::read_some(fd, bytes.data() + filled, bytes.size() - filled);
        if (!n) return std::nullopt;
        if (*n == 0) break;
        filled += *n;
    }
    bytes.resize(filled);
    return bytes;
}

// Two scans for one byte each: find_first_of would look up the pair once per character.
bool has_line_break(std::string_view text) {
    return std::memchr(text.data(), '\n', text.size()) != nullptr ||
           std::memchr(text.data(), '\r', text.size()) != nullptr;
}

void drop_blank_lines(Caption& caption) {
    if (has_line_break(caption.original)) caption.original = without_blank_lines(caption.original);
    if (has_line_break(caption.translation)) caption.translation = without_blank_lines(caption.translation);
}

// One archive file, or none when it is not a loadable record.
std::optional<Session> load_record(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = read_record_file(path);
    if (!bytes) return std::nullopt;
    Result<Session, json::Error> session = read_session_json(*bytes);
    if (!session) return std::nullopt;
    if (!is_valid_record_id(session->id) || session->id != platform::path_text(path.stem())) return std::nullopt;
    // Records written before blank lines were dropped on storing get the same treatment here.
    for (Caption& caption : session->captions) drop_blank_lines(caption);
    return std::move(*session);
}

void log_skipped(const std::filesystem::path& path) {
    log_line(LogStream::Err, kLogTag, "skipped unreadable session " + platform::path_text(path));
}

// Transcripts are private; a mode that cannot be changed is reported and the file used as it is.
void restrict_logged(const std::filesystem::path& path) {
    if (Status<std::string> limited = platform::restrict_to_owner(path); !limited) {
        log_line(LogStream::Err, kLogTag, "permissions not limited to the owner: " + limited.error());
    }
}

// The last moment a record that was never closed is known to have been running: its last
// caption or the latest end its bills recorded, else its start.
UtcTime last_known_activity(const Session& session) {
    UtcTime last = session.started_at;
    std::uint64_t latest_caption_ms = 0;
    for (const Caption& caption : session.captions) latest_caption_ms = std::max(latest_caption_ms, caption.elapsed_ms);
    if (auto at = add_milliseconds(session.started_at, latest_caption_ms)) last = std::max(last, *at);
    for (const ArchivedBill& filed : session.bills) {
        if (filed.bill.ended_at_ms == 0) continue;
        last = std::max(last, UtcTime::from_unix_ms(filed.bill.ended_at_ms));
    }
    return last;
}

// Every "*.json" regular file of `folder` (symbolic links and other kinds passed over), in
// listing order; an entry that cannot be examined is logged, added to `unexamined` and passed
// over.
Result<std::vector<std::filesystem::path>, ArchiveError> record_files(const std::filesystem::path& folder,
                                                                      std::vector<std::filesystem::path>& unexamined) {
    std::vector<std::filesystem::path> files;
    std::error_code code;
    std::filesystem::directory_iterator entries(folder, code);
    if (code) return fail(io_error("list folder", folder, code));
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(code)) {
        if (code) return fail(io_error("list folder", folder, code));
        const std::filesystem::path& path = entries->path();
        if (path.extension() != ".json") continue;
        std::error_code status_code;
        const std::filesystem::file_status status = entries->symlink_status(status_code);
        if (status_code) {
            // One entry that cannot be examined is that entry's problem, not the history's.
            log_skipped(path);
            unexamined.push_back(path);
            continue;
        }
        if (!std::filesystem::is_regular_file(status)) continue;
        files.push_back(path);
    }
    if (code) return fail(io_error("list folder", folder, code));
    return files;
}

void store_caption_text(std::string& stored, std::string_view text) {
    // Nearly every caption is one line; only those with a break are rebuilt.
    if (has_line_break(text)) {
        stored = without_blank_lines(text);
    } else if (stored != text) {
        stored.assign(text);
    }
}

}  // namespace

std::string ArchiveError::display() const {
    switch (kind) {
        case Kind::Io: return detail;
        case Kind::SessionActive: return "不能删除进行中的会话";
        case Kind::SessionUnknown: return "会话不存在";
        case Kind::NothingToExport: return "没有可导出的字幕";
    }
    return detail;
}

std::shared_ptr<ArchiveEnvironment> system_archive_environment() {
    return std::make_shared<SystemArchiveEnvironment>();
}

std::string without_blank_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (!text::trim(line).empty()) {
            if (!out.empty()) out += '\n';
            out += line;
        }
        if (end == text.size()) break;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

Archive::Archive(std::filesystem::path folder, std::vector<Session> sessions,
                 std::shared_ptr<ArchiveEnvironment> environment)
    : folder_(std::move(folder)),
      sessions_(std::move(sessions)),
      last_save_(environment->monotonic_now()),
      environment_(std::move(environment)) {}

Result<Archive, ArchiveError> Archive::load(std::filesystem::path folder,
                                            std::shared_ptr<ArchiveEnvironment> environment) {
    if (!environment) panic("Archive::load without an environment");
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fail(io_error("create folder", folder, code));
    restrict_logged(folder);

    std::vector<Session> sessions;
    std::vector<std::filesystem::path> unreadable;
    const std::vector<std::filesystem::path> files = ORVANE_TRY(record_files(folder, unreadable));
    for (const std::filesystem::path& path : files) {
        std::optional<Session> session = load_record(path);
        if (!session) {
            log_skipped(path);
            unreadable.push_back(path);
            continue;
        }
        restrict_logged(path);
        sessions.push_back(std::move(*session));
    }

    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session& a, const Session& b) { return a.started_at > b.started_at; });
    Archive archive(std::move(folder), std::move(sessions), std::move(environment));
    archive.unreadable_ = std::move(unreadable);
    // A record left open belongs to a run that ended without closing it.
    for (std::size_t i = 0; i < archive.sessions_.size(); ++i) {
        Session& session = archive.sessions_[i];
        if (session.ended_at) continue;
        session.ended_at = last_known_activity(session);
        log_line(LogStream::Err, kLogTag, "closed interrupted session " + session.id);
        if (Status<ArchiveError> saved = archive.save_session(i); !saved) {
            log_line(LogStream::Err, kLogTag, "update failed: " + saved.error().display());
        }
    }
    return archive;
}

const Session* Archive::find(std::string_view id) const {
    for (const Session& session : sessions_) {
        if (session.id == id) return &session;
    }
    return nullptr;
}

Session* Archive::find_mutable(std::string_view id) { return const_cast<Session*>(std::as_const(*this).find(id)); }

const Session* Archive::active_session() const { return active_id_ ? find(*active_id_) : nullptr; }

Status<ArchiveError> Archive::save_session(std::size_t index) {
    if (index >= sessions_.size()) panic(fmt::format("archive record {} of {} saved", index, sessions_.size()));
    const Session& session = sessions_[index];
    const std::filesystem::path target = folder_ / platform::path_from_text(session.id + ".json");
    const std::string bytes = session_json(session);
    Status<ArchiveError> outcome;
    if (Status<FileError> written = replace_file_atomically(target, bytes, ReplaceOptions{.owner_only = true});
        !written) {
        outcome = fail(io_error(written.error()));
    }
    note_saved(session.id, outcome);
    // A close that could not be written is done once the record is (by a retry, a bill, ...).
    if (outcome && close_pending_ && active_id_ == session.id) clear_active();
    if (const auto spare = spare_copies_.find(session.id); spare != spare_copies_.end()) {
        if (outcome) {
            if (Status<std::string> removed = platform::remove_file_if_present(spare->second); !removed) {
                log_line(LogStream::Err, kLogTag, "spare copy not removed: " + removed.error());
            }
            spare_written_.erase(session.id);
            spare_copies_.erase(spare);
        } else if (auto kept = save_spare_copy(session.id, bytes); !kept) {
            log_line(LogStream::Err, kLogTag, "spare copy failed: " + kept.error().display());
        }
    }
    return outcome;
}

void Archive::note_saved(const std::string& id, const Status<ArchiveError>& outcome) {
    if (outcome) {
        unsaved_.erase(id);
        if (unsaved_.empty()) save_trouble_.reset();
        return;
    }
    unsaved_.insert_or_assign(id, outcome.error());
    save_trouble_ = outcome.error();
}

Result<std::filesystem::path, ArchiveError> Archive::save_spare_copy(const Session& session) {
    return save_spare_copy(session.id, session_json(session));
}

Result<std::filesystem::path, ArchiveError> Archive::save_spare_copy(const std::string& id, const std::string& bytes) {
    if (!spare_folder_) return fail(io_error("no spare folder"));
    // The folder is tried again at a steady pace while the record cannot be written there; the
    // spare copy is written only when the record holds something the copy lacks, or the copy is
    // gone, not with every one of those tries.
    const RecordDigest digest = digest_of(bytes);
    if (const auto written = spare_written_.find(id);
        written != spare_written_.end() && written->second.digest == digest && spare_copy_intact(id)) {
        return spare_copies_.at(id);
    }
    // A copy that is gone keeps nothing: the record is unsaved again until a copy is written.
    const auto lost = [&](ArchiveError error) -> Result<std::filesystem::path, ArchiveError> {
        if (spare_copies_.contains(id) && !spare_copy_intact(id)) {
            log_line(LogStream::Err, kLogTag, "spare copy of session " + id + " is gone");
            spare_copies_.erase(id);
            spare_written_.erase(id);
        }
        return fail(std::move(error));
    };
    std::error_code code;
    std::filesystem::create_directories(*spare_folder_, code);
    if (code) return lost(io_error("create folder", *spare_folder_, code));
    restrict_logged(*spare_folder_);
    const std::filesystem::path target = *spare_folder_ / platform::path_from_text(id + ".json");
    if (Status<FileError> written = replace_file_atomically(target, bytes, ReplaceOptions{.owner_only = true}); !written) {
        return lost(io_error(written.error()));
    }
    spare_copies_.insert_or_assign(id, target);
    // A copy whose file cannot be looked at is written again with the next try.
    if (const platform::OsResult<platform::FileStatus> file = platform::path_status(target, false)) {
        spare_written_.insert_or_assign(id, SpareWritten{digest, *file});
    } else {
        spare_written_.erase(id);
    }
    return target;
}

bool Archive::spare_copy_intact(std::string_view id) const {
    const auto known = spare_copies_.find(id);
    if (known == spare_copies_.end()) return false;
    const platform::OsResult<platform::FileStatus> file = platform::path_status(known->second, false);
    if (!file) return false;
    const auto written = spare_written_.find(id);
    if (written == spare_written_.end()) return file->kind == platform::FileStatus::Kind::regular;
    return *file == written->second.file;
}

std::size_t Archive::recover_spare_records() {
    if (!spare_folder_) return 0;
    std::error_code code;
    if (!std::filesystem::is_directory(*spare_folder_, code)) return 0;
    // Spare copies are this program's own; one that cannot be examined stays where it is.
    std::vector<std::filesystem::path> unexamined;
    auto files = record_files(*spare_folder_, unexamined);
    if (!files) {
        log_line(LogStream::Err, kLogTag, "spare records unavailable: " + files.error().display());
        return 0;
    }
    std::size_t recovered = 0;
    for (const std::filesystem::path& path : *files) {
        std::optional<Session> session = load_record(path);
        if (!session) {
            log_skipped(path);
            continue;
        }
        if (!session->ended_at) session->ended_at = last_known_activity(*session);
        const std::string id = session->id;
        if (Session* known = find_mutable(id)) {
            *known = std::move(*session);
        } else {
            sessions_.push_back(std::move(*session));
        }
        // The copy stays listed as spare until the record is written where it belongs.
        spare_copies_.insert_or_assign(id, path);
        ++recovered;
        log_line(LogStream::Err, kLogTag, "recovered session " + id);
    }
    std::stable_sort(sessions_.begin(), sessions_.end(),
                     [](const Session& a, const Session& b) { return a.started_at > b.started_at; });
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (!spare_copies_.contains(sessions_[i].id)) continue;
        if (Status<ArchiveError> saved = save_session(i); !saved) {
            log_line(LogStream::Err, kLogTag, "update failed: " + saved.error().display());
        }
    }
    return recovered;
}

Result<std::string, ArchiveError> Archive::begin_session(std::string provider, std::string direction,
                                                         std::string mode, std::string source_code,
                                                         std::string target_code,
                                                         std::optional<std::pair<std::string, std::string>> listen_pair) {
    ORVANE_TRY(finish_active());
    const UtcTime now = environment_->utc_now();
    Session session;
    session.mode = std::move(mode);
    session.source_code = std::move(source_code);
    session.target_code = std::move(target_code);
    if (listen_pair) {
        session.listen_source_code = std::move(listen_pair->first);
        session.listen_target_code = std::move(listen_pair->second);
    }
    session.id = format_compact_utc_ms(now) + "-" + environment_->uuid_v4_hex();
    session.started_at = now;
    session.provider = std::move(provider);
    session.direction = std::move(direction);
    std::string id = session.id;
    sessions_.insert(sessions_.begin(), std::move(session));

    const auto started = environment_->monotonic_now();
    venue_times_ = VenueCaptionTimes{};
    active_id_ = id;
    active_started_ = started;
    last_save_ = started;
    active_dirty_ = true;
    ORVANE_TRY(save_session(0));
    active_dirty_ = false;
    return id;
}

Result<std::string, ArchiveError> Archive::begin_meeting_session(std::string provider, std::string direction,
                                                                 std::string source_code, std::string target_code) {
    return begin_session(std::move(provider), std::move(direction), std::string(kMeetingMode), std::move(source_code),
                         std::move(target_code), std::nullopt);
}

Result<std::string, ArchiveError> Archive::begin_meeting_session_with_pairs(
    std::string provider, std::string direction, std::string speak_source, std::string speak_target,
    std::string listen_source, std::string listen_target) {
    return begin_session(std::move(provider), std::move(direction), std::string(kMeetingMode), std::move(speak_source),
                         std::move(speak_target), std::pair(std::move(listen_source), std::move(listen_target)));
}

Status<ArchiveError> Archive::finish_active() {
    if (!active_id_) return {};
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].id != *active_id_) continue;
        // A close tried again keeps the end the session had when it was stopped.
        if (!close_pending_) sessions_[i].ended_at = environment_->utc_now();
        if (Status<ArchiveError> saved = save_session(i); !saved) {
            // Closed all the same when the record is safe elsewhere; the next start takes it in.
            if (!spare_copies_.contains(sessions_[i].id)) {
                if (auto kept = save_spare_copy(sessions_[i]); !kept) {
                    log_line(LogStream::Err, kLogTag, "spare copy failed: " + kept.error().display());
                    close_pending_ = true;
                    return saved;
                }
            }
            log_line(LogStream::Err, kLogTag,
                     fmt::format("kept session {} at {}", sessions_[i].id, platform::path_text(spare_copies_.at(sessions_[i].id))));
        }
        break;
    }
    clear_active();
    return {};
}

void Archive::clear_active() {
    venue_times_ = VenueCaptionTimes{};
    active_id_.reset();
    active_started_.reset();
    active_dirty_ = false;
    close_pending_ = false;
}

std::size_t Archive::retry_unsaved() {
    std::vector<std::string> ids;
    ids.reserve(unsaved_.size());
    for (const auto& [id, error] : unsaved_) ids.push_back(id);
    for (const std::string& id : ids) {
        const Session* session = find(id);
        if (session == nullptr) {
            note_saved(id, {});  // no longer listed: nothing left to write
            continue;
        }
        if (!save_session(static_cast<std::size_t>(session - sessions_.data()))) continue;
        if (active_id_ != id) continue;
        last_save_ = environment_->monotonic_now();
        active_dirty_ = false;
    }
    return unsaved_.size();
}

Status<ArchiveError> Archive::secure_unsaved() {
    if (retry_unsaved() == 0) return {};
    std::optional<ArchiveError> lost;
    for (const auto& [id, error] : unsaved_) {
        if (spare_copies_.contains(id)) continue;
        const Session* session = find(id);
        if (session == nullptr) continue;
        if (auto kept = save_spare_copy(*session); !kept) {
            log_line(LogStream::Err, kLogTag, "spare copy failed: " + kept.error().display());
            lost = save_trouble_ ? *save_trouble_ : error;
        }
    }
    if (lost) return fail(std::move(*lost));
    return {};
}

Status<ArchiveError> Archive::sync_active_captions(std::span<const CaptionRow> rows) {
    return store_active_captions([&](Session& session, std::uint64_t elapsed_ms) {
        std::vector<Caption>& captions = session.captions;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i == captions.size()) captions.push_back(Caption{false, {}, {}, elapsed_ms});
            Caption& caption = captions[i];
            store_caption_text(caption.original, rows[i].original);
            store_caption_text(caption.translation, rows[i].translation);
            caption.mine = rows[i].mine;
        }
        if (captions.size() > rows.size()) captions.resize(rows.size());
    });
}

Status<ArchiveError> Archive::sync_active_venue_captions(std::span<const std::span<const CaptionRow>> outputs) {
    return store_active_captions([&](Session& session, std::uint64_t elapsed_ms) {
        // The record's languages: its speech's, and its outputs' joined with " / " in output order.
        std::vector<std::string_view> codes = venue_target_codes(session.target_code);
        // An empty code after the last separator (or an empty list) names no output here.
        if (codes.back().empty()) codes.pop_back();
        VenueLanguages languages{session.source_code, {codes.begin(), codes.end()}};
        if (languages.targets.size() != outputs.size()) languages.targets.clear();
        session.captions = venue_times_.update(outputs, elapsed_ms, languages);
        for (Caption& caption : session.captions) drop_blank_lines(caption);
    });
}

template <class Fill>
Status<ArchiveError> Archive::store_active_captions(Fill fill) {
    if (!active_id_) return {};
    const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                    [&](const Session& session) { return session.id == *active_id_; });
    if (found == sessions_.end()) return {};
    Session& session = *found;

    const auto now = environment_->monotonic_now();
    std::uint64_t elapsed_ms = 0;
    if (active_started_ && now > *active_started_) {
        elapsed_ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *active_started_).count());
    }
    fill(session, elapsed_ms);

    active_dirty_ = true;
    if (now - last_save_ < kCaptionSaveInterval) return {};
    ORVANE_TRY(save_session(static_cast<std::size_t>(found - sessions_.begin())));
    last_save_ = now;
    active_dirty_ = false;
    return {};
}

Status<ArchiveError> Archive::save_active_if_due() {
    if (!active_id_ || !active_dirty_) return {};
    const auto now = environment_->monotonic_now();
    if (now - last_save_ < kCaptionSaveInterval) return {};
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].id != *active_id_) continue;
        ORVANE_TRY(save_session(i));
        last_save_ = now;
        active_dirty_ = false;
        return {};
    }
    return {};
}

Status<ArchiveError> Archive::record_bill(std::string_view record_id, const StreamBill& bill, bool personal_api) {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        Session& session = sessions_[i];
        if (session.id != record_id) continue;
        const auto same_stream = std::find_if(session.bills.begin(), session.bills.end(),
                                              [&](const ArchivedBill& filed) { return filed.bill.id == bill.id; });
        if (same_stream != session.bills.end()) {
            *same_stream = ArchivedBill{bill, personal_api};
        } else {
            session.bills.push_back(ArchivedBill{bill, personal_api});
        }
        if (bill.interim && active_id_ == record_id) {
            // A running stream's figures reach the disk with the captions' pace.
            const auto now = environment_->monotonic_now();
            active_dirty_ = true;
            if (now - last_save_ < kCaptionSaveInterval) return {};
            ORVANE_TRY(save_session(i));
            last_save_ = now;
            active_dirty_ = false;
            return {};
        }
        return save_session(i);
    }
    return {};
}

Status<ArchiveError> Archive::delete_session(std::string_view id) {
    if (active_id_ && *active_id_ == id) return fail(ArchiveError{ArchiveError::Kind::SessionActive, {}, {}});
    const auto found =
        std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& session) { return session.id == id; });
    if (found == sessions_.end()) return fail(ArchiveError{ArchiveError::Kind::SessionUnknown, {}, {}});
    const std::filesystem::path path = folder_ / platform::path_from_text(found->id + ".json");
    if (const platform::OsResult<void> removed = platform::remove_file(path); !removed) {
        ArchiveError error = io_error(fmt::format("remove {}: {}", platform::path_text(path), std::strerror(removed.error())));
        error.cause = platform::write_cause_of(removed.error());
        return fail(std::move(error));
    }
    note_saved(found->id, {});  // a removed record has nothing left to write
    sessions_.erase(found);
    return {};
}

SharedArchive::Guard lock_archive(SharedArchive& archive) {
    SharedArchive::Recovered recovered = archive.lock_recover();
    if (recovered.was_poisoned) {
        log_line(LogStream::Err, kLogTag, "recovering shared history after a worker panic");
    }
    return std::move(recovered.guard);
}

void archive_stream_bill(SharedArchive* archive, BillRoutes& routes, const StreamBill& bill) {
    const auto route = routes.find(bill.id);
    if (route == routes.end()) return;
    const BillRoute target = route->second;
    // The stream's final bill ends its route; interim ones leave it for the next.
    if (!bill.interim) routes.erase(route);
    if (archive == nullptr) return;
    SharedArchive::Guard guard = lock_archive(*archive);
    if (Status<ArchiveError> filed = guard->record_bill(target.record_id, bill, target.personal_api); !filed) {
        log_line(LogStream::Err, kLogTag, "usage save failed: " + filed.error().display());
    }
}

void finish_active_meeting_record(Archive& archive) {
    const Session* active = archive.active_session();
    if (active != nullptr && active->mode == kVenueMode) return;
    if (Status<ArchiveError> finished = archive.finish_active(); !finished) {
        log_line(LogStream::Err, kLogTag, "session finish failed: " + finished.error().display());
    }
}

void sync_active_meeting_captions(Archive& archive, std::span<const CaptionRow> rows) {
    const Session* active = archive.active_session();
    if (active != nullptr && active->mode == kVenueMode) return;
    if (Status<ArchiveError> synced = archive.sync_active_captions(rows); !synced) {
        log_line(LogStream::Err, kLogTag, "update failed: " + synced.error().display());
    }
}

}  // namespace orvane
