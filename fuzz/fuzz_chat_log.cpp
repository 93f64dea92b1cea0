// The live caption log of a session: caption updates from the input, each a control byte
// (bit 0 the direction, bit 1 the side, bits 2-3 the phase, bits 4-6 the row's language flags,
// bit 7 render now), a length byte and that many bytes of text, applied in order; the log is
// rendered into display rows whenever asked and at the end.
//
// Promises: the n-th finished segment of a side pairs with the n-th of the other side of the
// same direction, and each row holds exactly what its segments were sent (deltas appended,
// replacements and final wordings in place), with the time and flags of the update that opened
// it; the display rows keep every printable character but white space, in order, hold no control
// character or direction override, stay UTF-8, never grow a side past the character limit, and
// the recent view is the end of the whole one.
#include <array>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/engine/chat_log.hpp"

namespace {

using namespace orvane;

// One side of one direction as the log should hold it.
struct SideModel {
    std::vector<std::string> segments;  // finished ones, then the open one if any
    std::vector<bool> finished;
    bool open = false;
};

struct RowOpening {
    std::string time;
    bool source_is_english = false;
    bool original_uses_spaces = false;
    bool translation_uses_spaces = false;
};

struct DirectionModel {
    std::array<SideModel, 2> sides;
    std::vector<RowOpening> rows;
};

std::string stamp(std::size_t index) {
    const std::size_t seconds = index % 86400;
    std::string out(8, '0');
    const std::array<std::size_t, 3> parts{seconds / 3600, seconds / 60 % 60, seconds % 60};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i * 3] = static_cast<char>('0' + parts[i] / 10);
        out[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2) out[i * 3 + 2] = ':';
    }
    return out;
}

void apply_to_model(DirectionModel& model, const CaptionUpdate& update, const RowOpening& opening) {
    if (update.text.empty() && update.phase != CaptionPhase::Final) return;
    SideModel& side = model.sides[update.side == CaptionSide::Original ? 0 : 1];
    if (!side.open) {
        side.segments.emplace_back();
        side.finished.push_back(false);
        side.open = true;
    }
    const std::size_t row = side.segments.size() - 1;
    if (row == model.rows.size()) model.rows.push_back(RowOpening{{}, opening.source_is_english,
                                                                  opening.original_uses_spaces,
                                                                  opening.translation_uses_spaces});
    if (!update.text.empty() && model.rows[row].time.empty()) model.rows[row].time = opening.time;
    std::string& text = side.segments.back();
    switch (update.phase) {
        case CaptionPhase::Delta: text += update.text; break;
        case CaptionPhase::Replacement: text = update.text; break;
        case CaptionPhase::Final:
            if (!update.text.empty()) text = update.text;
            side.finished.back() = true;
            side.open = false;
            break;
    }
}

void check_rows(const ChatLog& log, const std::array<DirectionModel, 2>& models) {
    std::array<std::size_t, 2> seen{};
    for (const ChatRow& row : log.rows()) {
        const std::size_t d = row.mine ? 0 : 1;
        const DirectionModel& model = models[d];
        const std::size_t k = seen[d]++;
        fuzz::check(k < model.rows.size(), "a row opens only for an update that needs one");
        for (std::size_t s = 0; s < 2; ++s) {
            const SideModel& side = model.sides[s];
            const std::string& text = s == 0 ? row.original : row.translation;
            const bool final = s == 0 ? row.original_final : row.translation_final;
            const bool present = k < side.segments.size();
            fuzz::check(text == (present ? side.segments[k] : std::string()),
                        "a row holds the n-th segment of each side of its direction");
            fuzz::check(final == (present && side.finished[k]), "a side is final exactly when its segment finished");
        }
        const RowOpening& opening = model.rows[k];
        fuzz::check(row.time.view() == opening.time, "a row's time is that of its first text");
        fuzz::check(row.source_is_english == opening.source_is_english &&
                        row.original_uses_spaces == opening.original_uses_spaces &&
                        row.translation_uses_spaces == opening.translation_uses_spaces,
                    "a row keeps the flags of the update that opened it");
    }
    fuzz::check(seen[0] == models[0].rows.size() && seen[1] == models[1].rows.size(),
                "every segment has its row");
}

// The text without its white space, as bytes.
std::string without_white_space(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        if (!utf8::is_whitespace(utf8::decode_at(text, at))) out.append(text.substr(start, at - start));
    }
    return out;
}

void check_rendering(const ChatLog& log, bool all_utf8) {
    const std::vector<CaptionRow> rows = log.caption_rows(false);
    std::array<std::string, 2> shown;
    for (const CaptionRow& row : rows) {
        fuzz::check(utf8::count_chars(row.original) <= kCaptionCharLimit &&
                        utf8::count_chars(row.translation) <= kCaptionCharLimit,
                    "no side of a display row passes the character limit");
        fuzz::check(is_display_clean(row.original) && is_display_clean(row.translation),
                    "display rows hold no control character or direction override");
        if (!all_utf8) continue;
        fuzz::check(utf8::is_valid(row.original) && utf8::is_valid(row.translation), "display rows stay UTF-8");
        shown[0] += without_white_space(row.original);
        shown[1] += without_white_space(row.translation);
    }
    if (all_utf8) {
        std::array<std::string, 2> sent;
        for (const ChatRow& row : log.rows()) {
            sent[0] += without_white_space(display_clean(row.original));
            sent[1] += without_white_space(display_clean(row.translation));
        }
        fuzz::check(shown == sent, "the display rows keep every printable character but white space, in order");
    }
    const std::vector<CaptionRow> recent = log.caption_rows(true);
    const std::size_t kept = std::min(rows.size(), kRecentCaptionRows);
    fuzz::check(recent.size() == kept && std::equal(recent.begin(), recent.end(), rows.end() - static_cast<std::ptrdiff_t>(kept)),
                "the recent view is the end of the whole log");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChatLog log;
    std::array<DirectionModel, 2> models;
    bool all_utf8 = true;
    std::size_t renders = 0;
    std::size_t index = 0;
    for (std::size_t at = 0; at < size; ++index) {
        const std::uint8_t control = data[at++];
        std::size_t length = 0;
        if (at < size) {
            length = data[at++];
            length = std::min(length, size - at);
        }
        CaptionUpdate update;
        update.text.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        update.side = (control & 0x02) != 0 ? CaptionSide::Translation : CaptionSide::Original;
        const unsigned phase = (control >> 2) & 3;
        update.phase = phase == 3 ? CaptionPhase::Final : static_cast<CaptionPhase>(phase);
        const Direction direction = (control & 0x01) != 0 ? Direction::Listen : Direction::Speak;
        const RowOpening opening{stamp(index), (control & 0x10) != 0, (control & 0x20) != 0, (control & 0x40) != 0};
        all_utf8 = all_utf8 && utf8::is_valid(update.text);

        log.apply_update(direction, opening.source_is_english, opening.original_uses_spaces,
                         opening.translation_uses_spaces, update, opening.time);
        apply_to_model(models[direction == Direction::Speak ? 0 : 1], update, opening);
        if ((control & 0x80) != 0 && renders < 16) {
            ++renders;
            check_rendering(log, all_utf8);
        }
    }
    check_rows(log, models);
    check_rendering(log, all_utf8);
    return 0;
}
