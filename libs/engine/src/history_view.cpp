/*
 * Turns stored sessions into the texts and rows that the history pages show, in the interface
 * language. history_lists builds the two row lists and the usage records, and history_session_view
 * builds one opened record; both rest on the same title and summary functions. Stored labels are
 * recognised by rebuilding them and comparing the text, so the functions that write labels and
 * those that show them must stay in step. Nothing is kept between calls, and the caller passes in
 * the current time.
 */
#include "orvane/engine/history_view.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "orvane/api/languages.hpp"
#include "orvane/api/token_usage.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/engine/stream_usage.hpp"
#include "orvane/engine/venue_captions.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

std::string_view pick(bool english, std::string_view zh, std::string_view en) { return english ? en : zh; }

// The local calendar date as a plain day number, not an instant in UTC. Subtracting one day then
// works across month and year ends: the day before 1 March is 28 or 29 February.
std::chrono::sys_days local_day(const LocalDateTime& time) {
    return std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(time.year),
                                                             std::chrono::month(time.month),
                                                             std::chrono::day(time.day)));
}

// Swaps the arrow for display and leaves the stored text alone: "A⇄B" is shown as "A↔B". The text
// after the last arrow is added once the loop ends.
std::string direction_for_display(std::string_view direction) {
    std::string out;
    out.reserve(direction.size());
    constexpr std::string_view kBothWays = "⇄";
    std::size_t at = 0;
    for (std::size_t found; (found = direction.find(kBothWays, at)) != std::string_view::npos;
         at = found + kBothWays.size()) {
        out += direction.substr(at, found - at);
        out += "↔";
    }
    out += direction.substr(at);
    return out;
}

constexpr std::string_view kPersonalKeyAccess = "个人 API";
constexpr std::string_view kManagedAccess = "Orvane 服务";

// The service's own name, as short as the history list's rows need it.
std::string_view service_short_name(ProviderKind service, bool english) {
    switch (service) {
        case ProviderKind::DoubaoAst: return pick(english, "豆包", "Doubao");
        case ProviderKind::GeminiLiveTranslate: return "Gemini";
        case ProviderKind::OpenAiTranslate: return "OpenAI";
        case ProviderKind::QwenLiveTranslate: return pick(english, "千问", "Qwen");
    }
    // A value that no case above names falls back on its model name.
    return stream_model_name(service);
}

// The service text of a record in the interface language. The labels this program writes
// (`session_service_label`) name the model; a `short_form` names the service instead, so that
// a list row of 263 px holds the whole line in both languages (the Qwen model name alone
// would fill it). Anything else is shown as stored.
std::string provider_for_display(std::string_view provider, bool english, bool short_form) {
    // These two stored names have no access part after a "·", so the label comparison below could
    // not find them.
    if (english && provider == "千问 Live") return "Qwen Live";
    if (english && provider == "豆包同声传译") return "Doubao Interpreter";
    // Stored labels are written in Chinese, so the long Chinese form needs no lookup.
    if (!english && !short_form) return std::string(provider);
    for (const ProviderKind service : kAllProviderKinds) {
        for (const bool personal_key : {true, false}) {
            // The record holds the label as text alone, so each service is tried with both kinds
            // of access until one rebuilds exactly the stored text. A label that differs by a
            // single character is shown as stored.
            if (provider == session_service_label(service, personal_key)) {
                const std::string_view access = personal_key ? pick(english, kPersonalKeyAccess, "Your own API")
                                                             : pick(english, kManagedAccess, "Orvane service");
                return fmt::format("{} · {}",
                                   short_form ? service_short_name(service, english) : stream_model_name(service),
                                   access);
            }
        }
    }
    return std::string(provider);
}

// A Qwen direction this program wrote, in the language `english` picks; anything else as stored.
std::string direction_in_language(const Session& session, bool english) {
    // Without both listen codes the four-part label cannot be rebuilt, so the stored text stands.
    if (session.listen_source_code.empty() || session.listen_target_code.empty()) return session.direction;
    const auto label = [&](bool in_english) {
        return qwen_direction_label(session.source_code, session.target_code, session.listen_source_code,
                                    session.listen_target_code, in_english);
    };
    // The stored text is replaced when it equals the label in the other language. A text already
    // in the wanted language matches nothing here and comes back unchanged, which is the same
    // result.
    return session.direction == label(!english) ? label(english) : session.direction;
}

// Whole numbers without decimals, others in their shortest exact decimal form, never with an
// exponent.
std::string format_count(double value) {
    // The fixed form can be long: 1e308 takes 309 digits, and the tiniest values take more than
    // 320 characters. 512 holds them all.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return fmt::format("{}", value);
    return std::string(buffer, result.ptr);
}

// A missing count differs from zero: a reported 0 is shown as "0".
std::string format_optional_count(const std::optional<double>& value, bool english) {
    return value ? format_count(*value) : std::string(pick(english, "未返回", "Not reported"));
}

// The query must already be in lowercase, as only the text is converted here. The caller lends
// scratch so that one buffer serves many captions; its content is overwritten on each call.
bool contains_lower(std::string_view text, std::string_view query, std::string& scratch) {
    text::to_lower_into(text, scratch);
    return scratch.find(query) != std::string::npos;
}

// Searches the title as it is shown, so with an English interface "untitled" finds the sessions
// that have no text. Captions are searched in full, beyond the part the title holds.
bool matches(const Session& session, std::string_view query, bool english, std::string& scratch) {
    if (query.empty()) return true;
    if (contains_lower(session_title(session, english), query, scratch)) return true;
    for (const Caption& caption : session.captions) {
        if (contains_lower(caption.original, query, scratch) || contains_lower(caption.translation, query, scratch)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// This text is stored in records and later compared by provider_for_display. If its wording
// changes, records with the old wording no longer match and are shown as stored, in Chinese even
// in an English interface.
std::string session_service_label(ProviderKind service, bool personal_key) {
    return fmt::format("{} · {}", stream_model_name(service), personal_key ? kPersonalKeyAccess : kManagedAccess);
}

// direction_in_language rebuilds this text to recognise a stored one, so its format and the
// language names are part of what old records depend on.
std::string qwen_direction_label(std::string_view speak_source, std::string_view speak_target,
                                 std::string_view listen_source, std::string_view listen_target, bool english) {
    return fmt::format("{} → {} / {} → {}", language_display_name(speak_source, english),
                       language_display_name(speak_target, english), language_display_name(listen_source, english),
                       language_display_name(listen_target, english));
}

std::string session_date_label(const Session& session, bool english, UtcTime now) {
    const LocalDateTime started = to_local(session.started_at);
    const std::chrono::sys_days day = local_day(started);
    const std::chrono::sys_days today = local_day(to_local(now));
    // Days are compared by local date, not by hours passed: a session from 23:50 is "Yesterday" at
    // 00:10. A day later than today gets the plain month and day.
    if (day == today) return std::string(pick(english, "今天", "Today"));
    if (day == today - std::chrono::days(1)) return std::string(pick(english, "昨天", "Yesterday"));
    if (english) return format_month_day_english(started);
    return fmt::format("{}月{}日", started.month, started.day);
}

std::string history_row_texts(const Session& session, bool english, bool with_day, UtcTime now) {
    // A session without an end is measured up to now. Minutes are rounded down but never below 1:
    // 40 s gives 1, 119 s gives 1 and 150 s gives 2. An end before the start also gives 1.
    const UtcTime end = session.ended_at.value_or(now);
    std::int64_t minutes = whole_seconds_between(session.started_at, end) / 60;
    if (minutes < 2) minutes = 1;
    // The service and direction names come from the record's file. The list row names the
    // service; the opened record's summary, which wraps, names the model.
    std::string summary = fmt::format("{} · {} {} · {}", format_hm(to_local(session.started_at)), minutes,
                                      pick(english, "分钟", "min"),
                                      display_clean(provider_for_display(session.provider, english, !with_day)));
    // with_day chooses between two forms: the list row stops here, while the opened record adds
    // the day in front and the direction at the end, and its service text is the long one.
    if (!with_day) return summary;
    return fmt::format("{} {} · {}", session_date_label(session, english, now), summary,
                       display_clean(direction_for_display(direction_in_language(session, english))));
}

// Takes the first caption whose original has visible text after cleaning; captions that are blank
// are passed over. If none is left, the untitled text stays.
std::string session_title(const Session& session, bool english) {
    std::string title(pick(english, "未命名会话", "Untitled session"));
    for (const Caption& caption : session.captions) {
        const std::string shown = display_clean(caption.original);
        const std::string_view trimmed = text::trim(shown);
        if (trimmed.empty()) continue;
        // As a user would write it: one space between words, none at the end where the cut falls.
        std::string words;
        bool space = false;
        std::size_t chars = 0;
        // Counts characters, not bytes; decode_at moves `at` past one whole character, so the
        // bytes between `from` and `at` are copied together. A run of white space becomes one
        // space, written when the next character comes. That space and character are added in one
        // pass, so words can reach kTitleChars + 1.
        for (std::size_t at = 0; at < trimmed.size() && chars < kTitleChars;) {
            const std::size_t from = at;
            const char32_t c = text::decode_at(trimmed, at);
            if (text::is_whitespace(c)) {
                space = true;
                continue;
            }
            if (space) {
                words.push_back(' ');
                ++chars;
            }
            space = false;
            words.append(trimmed.substr(from, at - from));
            ++chars;
        }
        // Cuts the possible extra character, then a space that the cut may have left at the end.
        title = text::trim_end(text::prefix_chars(words, kTitleChars));
        break;
    }
    // The prefix is added after the cut, so it does not count towards kTitleChars. An untitled
    // venue session gets it too.
    if (session.mode == kVenueMode) {
        return fmt::format("{} · {}", pick(english, "会场口译", "Venue interpretation"), title);
    }
    return title;
}

namespace {

// Keeps the order of the sessions given. The limit counts rows kept, so empty and unmatched
// sessions do not use it up.
std::vector<HistoryRow> collect_rows(std::span<const Session> sessions, std::string_view search, bool english,
                                     UtcTime now, std::size_t limit) {
    // Prepared once here, since matches() expects a trimmed, lowercase query. A search of blanks
    // becomes empty and matches every session.
    const std::string query = text::to_lower(text::trim(search));
    std::string scratch;
    std::vector<HistoryRow> rows;
    for (const Session& session : sessions) {
        if (rows.size() == limit) break;
        if (session_is_empty(session)) continue;
        if (!matches(session, query, english, scratch)) continue;
        HistoryRow row;
        row.date = session_date_label(session, english, now);
        row.id = session.id;
        row.summary = history_row_texts(session, english, false, now);
        row.title = session_title(session, english);
        // Compared with the last row kept, not the last session seen, so a day whose first session
        // is filtered out still gets its mark on the next one. A date is marked once if its
        // sessions stand next to each other.
        row.first_of_date = rows.empty() || rows.back().date != row.date;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// A session with no captions still counts as filled when one of its bills is not empty. With
// neither captions nor bills, all_of is true and the session is empty.
bool session_is_empty(const Session& session) {
    return session.captions.empty() && std::all_of(session.bills.begin(), session.bills.end(), [](const ArchivedBill& bill) {
               return bill_is_empty(bill.bill);
           });
}

std::vector<HistoryRow> history_rows(std::span<const Session> sessions, std::string_view search, bool english,
                                     UtcTime now) {
    return collect_rows(sessions, search, english, now, std::numeric_limits<std::size_t>::max());
}

// Sums one group of bills into a single record. The group must hold at least one bill, as front()
// is read below, and its bills are expected to share direction and model, as usage_records groups
// them.
UsageRecord usage_record(std::span<const ArchivedBill* const> group, const Session& session, bool english) {
    TokenUsage sum;
    // Stays empty until some bill reports a total, which keeps "not reported" apart from a real
    // total of 0.
    std::optional<double> total;
    std::uint64_t connected_ms = 0;
    bool incomplete = false;
    bool any_without_tokens = false;
    for (const ArchivedBill* archived : group) {
        const StreamBill& bill = archived->bill;
        if (bill.tokens) {
            sum.accumulate(*bill.tokens);
            if (const std::optional<double> bill_total = bill.tokens->total()) total = total.value_or(0.0) + *bill_total;
        } else {
            any_without_tokens = true;
        }
        // Stops at the largest value instead of wrapping round to a small one. The test subtracts
        // from the maximum, so it cannot overflow itself.
        connected_ms = bill.connected_ms > std::numeric_limits<std::uint64_t>::max() - connected_ms
                           ? std::numeric_limits<std::uint64_t>::max()
                           : connected_ms + bill.connected_ms;
        if (!bill.finalized || bill.error) incomplete = true;
    }
    const std::string_view partial = pick(english, "部分用量，未取得完整确认", "Partial usage; final confirmation unavailable");
    // The order of the checks decides the status. An unfinished or failed bill gives partial even
    // when tokens are known. With two finished bills, one reporting 100 tokens and the other none,
    // the total is 100 and the status is partial; if neither reports a total, the status says that
    // no usage was returned.
    std::string_view status = pick(english, "服务商已确认", "Provider confirmed");
    if (incomplete) {
        status = partial;
    } else if (!total) {
        status = pick(english, "服务商未返回 Token 用量", "Provider did not return token usage");
    } else if (any_without_tokens) {
        status = partial;
    }

    // The first bill stands for the whole group. Any direction other than "speak" is shown as
    // listening.
    const StreamBill& first = group.front()->bill;
    const std::string_view direction_label =
        first.direction == "speak" ? pick(english, "我说", "Speak") : pick(english, "我听", "Listen");
    const std::string model = display_clean(first.model);
    std::string model_lower(model);
    // Changes ASCII letters alone, so the bytes of other UTF-8 characters stay intact.
    std::transform(model_lower.begin(), model_lower.end(), model_lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    // A view into `model` or into a literal, so `model` must live until the title is formatted.
    std::string_view service = model;
    if (model_lower.find("qwen") != std::string::npos) {
        service = pick(english, "千问", "Qwen");
    } else if (model_lower.find("doubao") != std::string::npos) {
        service = pick(english, "豆包", "Doubao");
    }
    // Two decimals from milliseconds: 90000 ms gives "1.50".
    const std::string minutes = fmt::format("{:.2f}", static_cast<double>(connected_ms) / 60000.0);
    const std::string_view minutes_unit = pick(english, "分钟", "minutes");

    UsageRecord record;
    record.title = fmt::format("{} · {} {} · {}", service, minutes, minutes_unit, status);
    record.detail = fmt::format("{} · {} {} · {}", model, minutes, minutes_unit, status);
    if (group.size() > 1) {
        record.detail += fmt::format(" · {} {}", group.size(), pick(english, "段连接", "connections"));
    }
    // The breakdown appears when there is a total; a part that no bill gave is then shown as not
    // reported.
    if (total) {
        const auto count = [&](const std::optional<double>& value) { return format_optional_count(value, english); };
        record.detail += fmt::format("\n{}: {} · {}: {}\n{}: {} / {}: {} · {}: {} / {}: {}", pick(english, "输入", "Input"),
                                     count(sum.input_tokens), pick(english, "输出", "Output"), count(sum.output_tokens),
                                     pick(english, "输入音频", "Input audio"), count(sum.input_audio_tokens),
                                     pick(english, "文本", "text"), count(sum.input_text_tokens),
                                     pick(english, "输出音频", "Output audio"), count(sum.output_audio_tokens),
                                     pick(english, "文本", "text"), count(sum.output_text_tokens));
    }
    record.when = fmt::format("{} · {}", format_date_time(to_local(session.started_at)), direction_label);
    record.tokens = format_optional_count(total, english) + " Token";
    return record;
}

// Looks at the first kUsageRecordSessions sessions and no further. Unlike the row limit, empty
// sessions within that range use it up.
std::vector<UsageRecord> usage_records(std::span<const Session> sessions, bool english) {
    std::vector<UsageRecord> records;
    std::vector<std::vector<const ArchivedBill*>> groups;
    for (const Session& session : sessions.first(std::min(sessions.size(), kUsageRecordSessions))) {
        if (session_is_empty(session)) continue;
        groups.clear();
        // Groups the bills by direction and model, in the order each pair first appears: speak,
        // listen, speak with one model gives two records, the first covering two connections. The
        // groups hold pointers into session.bills, which stays unchanged meanwhile, and they are
        // cleared for each session so that sessions never mix.
        for (const ArchivedBill& bill : session.bills) {
            if (!bill.personal_api) continue;
            const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
                return group.front()->bill.direction == bill.bill.direction && group.front()->bill.model == bill.bill.model;
            });
            if (same != groups.end()) {
                same->push_back(&bill);
            } else {
                groups.push_back({&bill});
            }
        }
        for (const auto& group : groups) records.push_back(usage_record(group, session, english));
    }
    return records;
}

namespace {

// A caption's time from the record's start as the page shows it: values past the signed 64-bit
// range count as 0, as older records may hold them.
std::uint64_t shown_elapsed_ms(const Caption& caption) {
    return caption.elapsed_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                                    : caption.elapsed_ms;
}

}  // namespace

std::vector<HistoryCaption> caption_rows_for_history(const Session& session) {
    const bool meeting = session.mode == kMeetingMode;
    const bool venue = session.mode == kVenueMode;
    // Several outputs are told by the separator in the target code, as in "en / ja".
    const bool several_outputs = venue && session.target_code.find(" / ") != std::string::npos;
    // A venue record holds its outputs' captions one output after the other, each output from
    // the start: the page shows them in the order said (those said at once in output order).
    std::vector<const Caption*> order;
    order.reserve(session.captions.size());
    for (const Caption& caption : session.captions) order.push_back(&caption);
    // Sorts pointers, not the captions. The key is the time as shown, so a value out of range
    // sorts as 0, in line with the time on its row.
    if (venue) {
        std::stable_sort(order.begin(), order.end(),
                         [](const Caption* a, const Caption* b) { return shown_elapsed_ms(*a) < shown_elapsed_ms(*b); });
    }
    std::vector<HistoryCaption> rows;
    rows.reserve(session.captions.size());
    for (const Caption* said : order) {
        const Caption& caption = *said;
        HistoryCaption row;
        // The record's file is read as it is; what the page shows is cleaned.
        row.original = display_clean(caption.original);
        if (meeting && !caption.mine) {
            // The other side of a meeting: its own pair when one was recorded, else the
            // speak pair the other way round; each code falls back on its own.
            row.source_code = session.listen_source_code.empty() ? session.target_code : session.listen_source_code;
            row.target_code = session.listen_target_code.empty() ? session.source_code : session.listen_target_code;
        } else {
            row.source_code = session.source_code;
            row.target_code = session.target_code;
        }
        // If the sum cannot be made, the row shows the session's start time.
        const UtcTime at = add_milliseconds(session.started_at, shown_elapsed_ms(caption)).value_or(session.started_at);
        row.time = format_hms(to_local(at));
        row.translation = display_clean(caption.translation);
        // A venue record stored before its captions left a missing translation out holds the
        // output's language mark alone: no translation either.
        if (const std::string_view shown = text::trim(row.translation); several_outputs && shown.size() < 32) {
            // Trimming took the space after the mark away, so one is put back before the check. A
            // mark as long as the whole text means that nothing follows it.
            const std::string mark = fmt::format("{} ", shown);
            if (venue_language_mark(mark).size() == mark.size()) row.translation.clear();
        }
        row.mine = caption.mine;
        row.venue = venue;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the stored direction, not the translated one, so the answer does not change with the
// interface language.
bool session_is_english(const Session& session) {
    return session.direction == "en-zh" || session.direction.starts_with("English");
}

// The search applies to `rows` alone; the recent rows and the usage records ignore it.
HistoryLists history_lists(std::span<const Session> sessions, std::string_view search, bool english, UtcTime now) {
    HistoryLists lists;
    lists.records = usage_records(sessions, english);
    lists.recent_rows = collect_rows(sessions, {}, english, now, kRecentHistoryRows);
    lists.rows = history_rows(sessions, search, english, now);
    return lists;
}

std::optional<HistorySessionView> history_session_view(std::span<const Session> sessions, std::string_view id,
                                                       bool english, UtcTime now) {
    const auto found =
        std::find_if(sessions.begin(), sessions.end(), [&](const Session& session) { return session.id == id; });
    // An unknown id gives no view. If an id occurred twice, the first session would be taken.
    if (found == sessions.end()) return std::nullopt;
    HistorySessionView view;
    view.id = found->id;
    view.title = session_title(*found, english);
    view.summary = history_row_texts(*found, english, true, now);
    view.english = session_is_english(*found);
    view.captions = caption_rows_for_history(*found);
    return view;
}

}  // namespace orvane
