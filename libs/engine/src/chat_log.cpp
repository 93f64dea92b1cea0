/*
 * Caption updates arrive as deltas, replacements or finals for one side of one direction, and
 * apply_update files each into the log row where the n-th original and the n-th translation of
 * that direction meet. Reading is separate: caption_rows replays the whole log through a fresh
 * Renderer, in the order the rows were opened. For each log row the Renderer cleans both texts,
 * splits one side into sentences, divides the other to match, cuts over-long pairs, and merges the
 * pieces into display rows bounded by kCaptionCharLimit. Its buffers, counters and closed flag
 * carry over from row to row, so add must be called in log order and finish last.
 */
#include "orvane/engine/chat_log.hpp"

#include <algorithm>
#include <utility>

#include "orvane/api/languages.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/uint128.hpp"
#include "orvane/engine/utc_time.hpp"
#include "caption_layout.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace caption_layout {

// The ranges cover the text without gaps, so the whitespace after a cut opens the next range: "Hi.
// Yo." gives "Hi." and " Yo.". merge trims it later. At least one range always comes out, which
// lets callers pair sentences with pieces by index.
void split_sentences(const text::CharIndex& side, std::vector<Range>& out) {
    out.clear();
    const std::size_t count = side.size();
    std::size_t from = 0;
    bool cut = false;
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t c = side.at(i);
        if (!text::is_sentence_terminator(c)) continue;
        // The end-of-text test comes first so that at(i + 1) is never read past the last
        // character. Where a mark does not cut without space, "3.14" stays whole and a run such as
        // "?!" cuts only after its last mark.
        if (i + 1 == count || text::is_whitespace(side.at(i + 1)) || text::cuts_without_space(c)) {
            out.emplace_back(from, i + 1);
            from = i + 1;
            cut = true;
        }
    }
    if (from < count || !cut) out.emplace_back(from, count);
}

// Yields as many pieces as there are sentences, in order and covering `other` completely, though
// some may be empty. For example, with sentences of 10 and 30 characters and an `other` of 20, the
// target is 10 * 20 / 40 = 5. With terminators ending at 4 and 7, the distances are 1 and 2, so
// the cut falls at 4 and the pieces are [0, 4) and [4, 20).
void divide_other_side(std::span<const Range> sentences, std::size_t sentence_chars, const text::CharIndex& other,
                       std::vector<std::size_t>& scratch, std::vector<Range>& out) {
    out.clear();
    const std::size_t total_other = other.size();
    if (sentences.size() <= 1 || sentence_chars == 0) {
        out.emplace_back(0, total_other);
        return;
    }
    std::vector<std::size_t>& terminator_ends = scratch;
    terminator_ends.clear();
    for (std::size_t j = 0; j < total_other; ++j) {
        if (text::is_sentence_terminator(other.at(j))) terminator_ends.push_back(j + 1);
    }
    std::size_t previous = 0;
    std::size_t cumulative = 0;
    for (std::size_t i = 0; i + 1 < sentences.size(); ++i) {
        cumulative += length(sentences[i]);
        // The product is taken in 128 bits so it cannot overflow. The quotient fits the low word
        // because `cumulative` does not exceed `sentence_chars` when that is the true total, which
        // keeps the target within `total_other`.
        const auto target = static_cast<std::size_t>((UInt128::product(cumulative, total_other) / sentence_chars).low());
        // Candidates lie strictly between the previous cut and the end.
        const auto first = std::upper_bound(terminator_ends.begin(), terminator_ends.end(), previous);
        // A terminator at the very end is left out, since cutting there would leave nothing for
        // the remaining sentences.
        const auto last = std::lower_bound(first, terminator_ends.end(), total_other);
        // Without a candidate the proportional position itself is the cut, even if it falls inside
        // a word.
        std::size_t choice = target;
        if (first != last) {
            const auto above = std::lower_bound(first, last, target);
            if (above == last) {
                choice = *(above - 1);
            } else if (above == first) {
                choice = *above;
            } else {
                const std::size_t below = *(above - 1);
                // On a tie the earlier candidate wins.
                choice = target - below <= *above - target ? below : *above;
            }
        }
        // The lower bound matters when an earlier cut moved forward past this target and no
        // candidate is left: the cut then stays at `previous` and the piece is empty, instead of
        // the range running backwards.
        const std::size_t cut = std::clamp(choice, previous, total_other);
        out.emplace_back(previous, cut);
        previous = cut;
    }
    out.emplace_back(previous, total_other);
}

// Both sides shrink in the same proportion so that the pairs stay roughly aligned. If the limit
// were 100, sides of 250 and 50 would give 100 with 20, 100 with 20, and then 50 with 10. The
// closing push is unconditional, so a call adds at least one pair, even for two empty ranges.
void split_caption_pair(Range sentence, Range other, std::vector<PiecePair>& out) {
    const auto share = [](std::size_t size, std::size_t longest) {
        std::size_t take = size * kCaptionCharLimit / longest;
        // A very short side would round down to nothing on each pass and land whole in the last
        // pair. Taking at least one character spreads it over the first pairs instead; once it is
        // used up, it contributes empty ranges.
        if (size > 0 && take == 0) take = 1;
        return std::min(take, size);
    };
    while (length(sentence) > kCaptionCharLimit || length(other) > kCaptionCharLimit) {
        const std::size_t longest = std::max(length(sentence), length(other));
        const std::size_t a = share(length(sentence), longest);
        const std::size_t b = share(length(other), longest);
        out.push_back({{sentence.first, sentence.first + a}, {other.first, other.first + b}});
        sentence.first += a;
        other.first += b;
    }
    out.push_back({sentence, other});
}

std::vector<std::string> sentences_of(std::string_view text_in) {
    text::CharIndex index;
    index.assign(text_in);
    std::vector<Range> ranges;
    split_sentences(index, ranges);
    std::vector<std::string> out;
    for (const Range& range : ranges) out.emplace_back(index.slice(range.first, range.second));
    return out;
}

std::vector<std::string> divide_to_match(std::string_view sentence_side, std::string_view other) {
    text::CharIndex sentence_index;
    text::CharIndex other_index;
    sentence_index.assign(sentence_side);
    other_index.assign(other);
    std::vector<Range> sentences;
    std::vector<Range> pieces;
    std::vector<std::size_t> scratch;
    split_sentences(sentence_index, sentences);
    divide_other_side(sentences, sentence_index.size(), other_index, scratch, pieces);
    std::vector<std::string> out;
    for (const Range& range : pieces) out.emplace_back(other_index.slice(range.first, range.second));
    return out;
}

std::vector<std::pair<std::string, std::string>> split_caption_pair_text(std::string_view sentence,
                                                                        std::string_view other) {
    text::CharIndex sentence_index;
    text::CharIndex other_index;
    sentence_index.assign(sentence);
    other_index.assign(other);
    std::vector<PiecePair> pairs;
    split_caption_pair({0, sentence_index.size()}, {0, other_index.size()}, pairs);
    std::vector<std::pair<std::string, std::string>> out;
    for (const PiecePair& pair : pairs) {
        out.emplace_back(sentence_index.slice(pair.sentence.first, pair.sentence.second),
                         other_index.slice(pair.other.first, pair.other.second));
    }
    return out;
}

}  // namespace caption_layout

namespace {

using caption_layout::length;
using caption_layout::PiecePair;
using caption_layout::Range;

// Rendering state of one caption_rows call; buffers are reused from row to row.
class Renderer {
public:
    explicit Renderer(std::size_t expected_rows) { out_.reserve(expected_rows); }

    // Adds one log row to the output. The stages depend on each other: the sentences determine the
    // pieces, and the two lists are then read with the same index.
    void add(const ChatRow& row) {
        // Counted before the empty-row return, so that a segment's `row` remains the index in the
        // log even when rows are skipped.
        const std::size_t position = position_++;
        if (row.original.empty() && row.translation.empty()) return;
        // A service's caption is shown without its control characters and direction overrides;
        // the log itself keeps what was sent.
        const std::string_view shown_original = shown_text(row.original, clean_original_);
        // Each side needs its own buffer, because both views are in use at the same time.
        const std::string_view shown_translation = shown_text(row.translation, clean_translation_);
        original_.assign(shown_original);
        translation_.assign(shown_translation);
        // Segments carry the full shown text of the log row, not just the piece that landed in a
        // display row.
        segment_original_ = SharedText(std::string(shown_original));
        segment_translation_ = SharedText(std::string(shown_translation));
        // The original leads only when source_is_english is set; otherwise the translation is
        // split into sentences, whatever its language.
        const text::CharIndex& sentence_side = row.source_is_english ? original_ : translation_;
        const text::CharIndex& other_side = row.source_is_english ? translation_ : original_;
        caption_layout::split_sentences(sentence_side, sentences_);
        caption_layout::divide_other_side(sentences_, sentence_side.size(), other_side, terminator_ends_, pieces_);
        pairs_.clear();
        for (std::size_t i = 0; i < sentences_.size(); ++i) {
            caption_layout::split_caption_pair(sentences_[i], pieces_[i], pairs_);
        }
        for (std::size_t i = 0; i < pairs_.size(); ++i) merge(row, position, pairs_[i], i + 1 == pairs_.size());
    }

    // Trimming counts display rows, not log rows, and happens after everything is merged, so the
    // recent rows equal the tail of the full result. The output is moved out, which makes this the
    // last call on a Renderer.
    std::vector<CaptionRow> finish(bool recent_only) {
        if (recent_only && out_.size() > kRecentCaptionRows) {
            out_.erase(out_.begin(), out_.end() - static_cast<std::ptrdiff_t>(kRecentCaptionRows));
        }
        return std::move(out_);
    }

private:
    // The result views either the log's own string or `buffer`, so it holds only while both are
    // left unchanged.
    static std::string_view shown_text(const std::string& text, std::string& buffer) {
        if (is_display_clean(text)) return text;
        buffer = display_clean(text);
        return buffer;
    }

    // Must count exactly as append_piece does. If the limit were 100, a row of 60 characters that
    // uses spaces would take a piece of 39 (60 + 39 + 1) but not one of 40; without spaces, 40
    // would fit.
    static bool fits(std::size_t row_chars, std::size_t piece_chars, bool uses_spaces) {
        const std::size_t separator = row_chars > 0 && uses_spaces && piece_chars > 0 ? 1 : 0;
        return row_chars + piece_chars + separator <= kCaptionCharLimit;
    }

    static void append_piece(std::string& row_text, std::size_t& row_chars, bool uses_spaces, std::string_view piece,
                             std::size_t piece_chars) {
        // An empty piece adds no separator either, so a side with nothing to show does not gather
        // stray spaces.
        if (piece_chars == 0) return;
        if (!row_text.empty() && uses_spaces) {
            row_text += ' ';
            ++row_chars;
        }
        row_text += piece;
        row_chars += piece_chars;
    }

    // Appends one pair to the last display row or opens a new one. Both sides move together: if
    // either text would overflow, both start afresh, which keeps original and translation side by
    // side.
    void merge(const ChatRow& row, std::size_t position, const PiecePair& pair, bool last_pair_of_row) {
        const text::CharIndex& sentence_side = row.source_is_english ? original_ : translation_;
        const Range original_range = row.source_is_english ? pair.sentence : pair.other;
        const Range translation_range = row.source_is_english ? pair.other : pair.sentence;
        Range original_trimmed = original_range;
        Range translation_trimmed = translation_range;
        original_.trim(original_trimmed.first, original_trimmed.second);
        translation_.trim(translation_trimmed.first, translation_trimmed.second);
        const std::size_t original_chars = length(original_trimmed);
        const std::size_t translation_chars = length(translation_trimmed);

        // The separator counted is the one the display row being extended would add.
        const bool new_row = out_.empty() || out_.back().mine != row.mine ||
                             out_.back().source_is_english != row.source_is_english || closed_ ||
                             !fits(original_chars_, original_chars, out_.back().original_uses_spaces) ||
                             !fits(translation_chars_, translation_chars, out_.back().translation_uses_spaces);
        if (new_row) {
            // The time and the spacing flags come from the log row that opens the display row, and
            // later log rows merged into it follow them.
            out_.push_back(CaptionRow{{}, {}, row.time, row.mine, row.source_is_english, row.original_uses_spaces,
                                      row.translation_uses_spaces});
            original_chars_ = 0;
            translation_chars_ = 0;
        }
        CaptionRow& target = out_.back();
        // One log row adds a single segment per display row however many pairs it contributes.
        // Checking the last segment is enough because positions only increase.
        if (target.segments.empty() || target.segments.back().row != position) {
            target.segments.push_back(CaptionSegment{position, segment_original_, segment_translation_});
        }
        append_piece(target.original, original_chars_, target.original_uses_spaces,
                     original_.slice(original_trimmed.first, original_trimmed.second), original_chars);
        append_piece(target.translation, translation_chars_, target.translation_uses_spaces,
                     translation_.slice(translation_trimmed.first, translation_trimmed.second), translation_chars);

        // A full paragraph is closed at a sentence end, or at the end of a finished segment.
        const std::size_t sentence_chars = target.source_is_english ? original_chars_ : translation_chars_;
        // Past this test the sentence side is exactly full, so further text on that side would not
        // fit anyway. `closed_` therefore decides about pairs whose sentence side is empty: they
        // may still join an open row but not a closed one.
        if (sentence_chars < kCaptionCharLimit) {
            closed_ = false;
            return;
        }
        std::size_t end = pair.sentence.second;
        sentence_side.trim_end(pair.sentence.first, end);
        // The first test keeps a piece of only whitespace from looking at a character before its
        // own range.
        if (end > pair.sentence.first && text::is_sentence_terminator(sentence_side.at(end - 1))) {
            closed_ = true;
        } else {
            closed_ = last_pair_of_row && (row.source_is_english ? row.original_final : row.translation_final);
        }
    }

    std::string clean_original_;
    std::string clean_translation_;
    text::CharIndex original_;
    text::CharIndex translation_;
    std::vector<Range> sentences_;
    std::vector<Range> pieces_;
    std::vector<std::size_t> terminator_ends_;
    std::vector<PiecePair> pairs_;

    std::vector<CaptionRow> out_;
    std::size_t position_ = 0;  // of the next ChatRow in the log
    SharedText segment_original_;  // the ChatRow being added, as shown
    SharedText segment_translation_;
    // Characters of the last output row's two texts.
    std::size_t original_chars_ = 0;
    std::size_t translation_chars_ = 0;
    bool closed_ = false;
};

}  // namespace

void ChatLog::push_row(Direction direction, const LanguagePair& route, const CaptionUpdate& update) {
    const bool speak = direction == Direction::Speak;
    const std::string_view source = speak ? route.speak_source() : route.listen_source();
    const std::string_view target = speak ? route.speak_target() : route.listen_target();
    // The clock is read only for updates with text, since apply_update uses the stamp for nothing
    // else.
    const std::string stamp = update.text.empty() ? std::string() : local_clock_text_now();
    apply_update(direction, source == "en", language_separates_words(source), language_separates_words(target), update,
                 stamp);
}

void ChatLog::push_row_pair(std::string_view source_code, std::string_view target_code, const CaptionUpdate& update) {
    const std::string stamp = update.text.empty() ? std::string() : local_clock_text_now();
    // These rows share the Speak direction's sequence with push_row. Passing false for
    // source_is_english means the translation side is the one split into sentences.
    apply_update(Direction::Speak, false, language_separates_words(source_code), language_separates_words(target_code),
                 update, stamp);
}

// Pairs the two sides by count: `closed` is the number of finished segments on this side and also
// the place in `positions` of its current one. If two originals are final before any translation
// arrives, positions holds two rows, and the first translation text still goes to the first of
// them. The language flags are set by whichever update opens the row and are not changed
// afterwards.
void ChatLog::apply_update(Direction direction, bool source_is_english, bool original_uses_spaces,
                           bool translation_uses_spaces, const CaptionUpdate& update, std::string_view time_stamp) {
    // An empty delta or replacement changes nothing, so a replacement cannot clear a text. An
    // empty final must pass, because it still advances this side's count and keeps later segments
    // paired.
    if (update.text.empty() && update.phase != CaptionPhase::Final) return;
    const auto d = static_cast<std::size_t>(direction == Direction::Speak ? 0 : 1);
    const std::size_t s = update.side == CaptionSide::Original ? 0 : 1;
    std::vector<std::size_t>& positions = positions_[d];
    std::size_t& closed = closed_[d][s];
    // Invariant: closed <= positions.size(), so the next segment's row exists or is next to open.
    if (closed == positions.size()) {
        ChatRow row;
        row.mine = direction == Direction::Speak;
        row.source_is_english = source_is_english;
        row.original_uses_spaces = original_uses_spaces;
        row.translation_uses_spaces = translation_uses_spaces;
        rows_.push_back(std::move(row));
        // Both directions share `rows_`, so the log index has to be stored: after Speak, Listen,
        // Speak open rows in turn, Speak holds 0 and 2.
        positions.push_back(rows_.size() - 1);
    }
    ChatRow& row = rows_[positions[closed]];
    // The first text from either side sets the time; later updates leave it alone.
    if (!update.text.empty() && row.time.empty()) row.time = SharedText(std::string(time_stamp));
    std::string& text = s == 0 ? row.original : row.translation;
    switch (update.phase) {
        case CaptionPhase::Delta: text += update.text; break;
        case CaptionPhase::Replacement: text = update.text; break;
        case CaptionPhase::Final:
            // A final without text keeps what earlier deltas or replacements built up.
            if (!update.text.empty()) text = update.text;
            (s == 0 ? row.original_final : row.translation_final) = true;
            ++closed;
            break;
    }
}

// Rebuilds the rows from the full log on each call and leaves the log unchanged, so late text for
// an early row can shift the breaks in the rows after it.
std::vector<CaptionRow> ChatLog::caption_rows(bool recent_only) const {
    Renderer renderer(rows_.size());
    for (const ChatRow& row : rows_) renderer.add(row);
    return renderer.finish(recent_only);
}

std::string local_clock_text_now() { return format_hms(to_local(UtcTime::now())); }

}  // namespace orvane
