// What the history page shows about past sessions: the searchable record list grouped by day,
// the five most recent records, one record's detail, and the usage of the personal API keys.
// Every text exists in Chinese and English (`english` picks). Pure functions of the records
// and of `now`; the caller holds the archive lock and hands the results to the main window.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/api/provider_kind.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/utc_time.hpp"

namespace orvane {

// One line of the record lists; members in this order.
struct HistoryRow {
    std::string date;     // day label of the record's start
    std::string id;
    std::string summary;  // history_row_texts without the day
    std::string title;
    bool first_of_date = false;  // the day label differs from the previous row's

    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// One caption of an opened record; members in this order.
struct HistoryCaption {
    std::string original;
    std::string source_code;  // language of the original
    std::string target_code;  // language of the translation
    std::string time;         // local "%H:%M:%S" of started_at + elapsed_ms
    std::string translation;
    bool mine = false;
    bool venue = false;  // the record's mode is "venue"

    friend bool operator==(const HistoryCaption&, const HistoryCaption&) = default;
};

// One usage line of the personal API keys; members in this order.
struct UsageRecord {
    std::string tokens;
    std::string detail;
    std::string when;
    std::string title;

    friend bool operator==(const UsageRecord&, const UsageRecord&) = default;
};

inline constexpr std::size_t kRecentHistoryRows = 5;
inline constexpr std::size_t kUsageRecordSessions = 100;
inline constexpr std::size_t kTitleChars = 36;

// "今天" / "Today", "昨天" / "Yesterday", else "3月7日" / "Mar 07", comparing local dates.
std::string session_date_label(const Session& session, bool english, UtcTime now);

// The service text of a record as this program writes it: the service's model name
// (stream_model_name), " · " and "个人 API" on the user's own key or "Orvane 服务" through the
// Orvane service. Stored so whatever the interface language; the history page shows its
// English form in the English interface.
std::string session_service_label(ProviderKind service, bool personal_key);

// The direction text of a meeting record on Qwen's two pairs: "{speak source} → {speak target}
// / {listen source} → {listen target}", the languages' display names in the language `english`
// picks. Stored in the interface language of its start; the history page shows it in the
// interface language of the moment.
std::string qwen_direction_label(std::string_view speak_source, std::string_view speak_target,
                                 std::string_view listen_source, std::string_view listen_target, bool english);

// "09:30 · 12 分钟 · provider" (English: "min", and the provider in English: the old Qwen and
// Doubao texts, and the service texts session_service_label writes). With `with_day`: the day
// label, " ", that, " · " and the direction with "⇄" shown as "↔" (a Qwen direction this program
// wrote in the language of the moment). A record never closed runs until `now`; anything under
// 2 minutes shows 1. Only the display changes: the record keeps what it stores.
std::string history_row_texts(const Session& session, bool english, bool with_day, UtcTime now);

// The first 36 characters of the first caption original that is not blank, as a user would write
// a name (runs of white space one space, none at the end), or "未命名会话" /
// "Untitled session"; venue records get "会场口译 · " / "Venue interpretation · " in front.
std::string session_title(const Session& session, bool english);

// Whether a record holds nothing to show: no caption, and no bill or only empty ones
// (bill_is_empty). A start that never reached its service leaves such a record, kept on disk
// with its failed bill; neither the history lists nor the usage list show it.
bool session_is_empty(const Session& session);

// Records that are not empty (session_is_empty) whose title or a caption text contains the
// search text (trimmed, compared in Unicode lower case), in archive order.
std::vector<HistoryRow> history_rows(std::span<const Session> sessions, std::string_view search, bool english,
                                     UtcTime now);

// One usage line for bills of one record that share direction and model (`group` not empty).
UsageRecord usage_record(std::span<const ArchivedBill* const> group, const Session& session, bool english);

// Usage lines of the newest kUsageRecordSessions records, empty ones (session_is_empty) left out:
// their personal-API bills grouped by direction and model in order of first appearance.
std::vector<UsageRecord> usage_records(std::span<const Session> sessions, bool english);

// The detail rows of one record, one per caption: in record order, and for a venue record in
// the order said (by time; captions of the same time keep the record's order). A translation of a
// venue record of several outputs that is its language mark alone ("[en] ", as records stored
// before a missing translation was left out hold it) shows as no translation.
std::vector<HistoryCaption> caption_rows_for_history(const Session& session);

// True when the record's direction text is "en-zh" or begins with "English".
bool session_is_english(const Session& session);

// The three lists of the history page.
struct HistoryLists {
    std::vector<UsageRecord> records;      // usage of the personal API keys
    std::vector<HistoryRow> recent_rows;   // first kRecentHistoryRows rows, no search
    std::vector<HistoryRow> rows;          // all rows matching the search
};
HistoryLists history_lists(std::span<const Session> sessions, std::string_view search, bool english, UtcTime now);

// What opening one record shows, in the order the window receives it.
struct HistorySessionView {
    std::string id;
    std::string title;
    std::string summary;  // with the day
    bool english = false;
    std::vector<HistoryCaption> captions;
};
// None for an unknown id, so the page stays as it is.
std::optional<HistorySessionView> history_session_view(std::span<const Session> sessions, std::string_view id,
                                                       bool english, UtcTime now);

}  // namespace orvane
