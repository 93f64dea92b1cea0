// The caption log of a running session: it pairs the n-th finished original of a direction with
// its n-th finished translation, and renders the whole log into display rows (sentences, the
// other side divided to match, 512-character cuts, paragraphs of one speaker).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/api/language_pair.hpp"
#include "orvane/engine/direction.hpp"

namespace orvane {

// The values are the services' transcript codes: append only, never reorder.
enum class CaptionSide : std::uint8_t {
    Original = 0,     // recognised speech
    Translation = 1,
};

enum class CaptionPhase : std::uint8_t {
    Delta = 0,        // continues the current segment
    Replacement = 1,  // the whole current segment so far
    Final = 2,        // the segment is finished; a non-empty text is its final wording
};

// One caption update of a direction.
struct CaptionUpdate {
    std::string text;  // may be empty
    CaptionSide side = CaptionSide::Original;
    CaptionPhase phase = CaptionPhase::Delta;
};

// An immutable text shared by reference count: cheap to copy, safe to hand to another thread.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    bool empty() const { return view().empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }

private:
    std::shared_ptr<const std::string> text_;
};

// One pair of segments; members in this order.
struct ChatRow {
    std::string original;
    std::string translation;
    SharedText time;  // local "%H:%M:%S" of the first non-empty text the row received
    bool original_final = false;
    bool translation_final = false;
    bool mine = false;               // the Speak direction
    bool source_is_english = false;  // the source language code is exactly "en"
    bool original_uses_spaces = false;
    bool translation_uses_spaces = false;
};

// One segment pair of the log (one ChatRow: a segment of speech and the segment of translation
// the service sent for it, each closed by its final) that a display row holds: the ChatRow's
// position in ChatLog::rows() and its two texts whole, as shown (a display row holds them cut
// into sentence pieces, each trimmed, and joined with the other rows'). A ChatRow cut over two
// display rows stands in both.
struct CaptionSegment {
    std::size_t row = 0;
    SharedText original;
    SharedText translation;

    friend bool operator==(const CaptionSegment&, const CaptionSegment&) = default;
};

// One display row.
struct CaptionRow {
    std::string original;
    std::string translation;
    SharedText time;  // of the first ChatRow merged into it, as are the flags
    bool mine = false;
    bool source_is_english = false;
    bool original_uses_spaces = false;
    bool translation_uses_spaces = false;
    // The segment pairs merged into the row, in order: which speech each piece of translation
    // translates, as the service told it.
    std::vector<CaptionSegment> segments = {};

    friend bool operator==(const CaptionRow&, const CaptionRow&) = default;
};

// No side of a display row grows past this many characters.
inline constexpr std::size_t kCaptionCharLimit = 512;
// The session page gets at most this many display rows.
inline constexpr std::size_t kRecentCaptionRows = 200;

// A log has one owner and is used on that owner's thread without locks. Every call renders
// from scratch; nothing is cached. To clear it, replace it by an empty log.
class ChatLog {
public:
    // A meeting update: the row's languages come from the session's language route and the
    // direction (the Listen direction of a one-pair route runs the other way); the time stamp
    // is the local time of the call. Not real-time safe.
    void push_row(Direction direction, const LanguagePair& route, const CaptionUpdate& update);

    // A venue update: applied as the Speak direction (so `mine`) and never as English source,
    // whatever the codes are; the codes only decide where words are separated by spaces.
    void push_row_pair(std::string_view source_code, std::string_view target_code, const CaptionUpdate& update);

    // The common step: an empty non-final update changes nothing; otherwise the update goes to
    // the row of the direction's next unfinished segment on that side, opening it if needed.
    // `time_stamp` becomes the row's time when the row has none yet and the text is not empty.
    void apply_update(Direction direction, bool source_is_english, bool original_uses_spaces,
                      bool translation_uses_spaces, const CaptionUpdate& update, std::string_view time_stamp);

    // Renders the whole log; with `recent_only`, only the last kRecentCaptionRows display rows.
    // The display rows hold each text as display_clean leaves it.
    // Linear in the log's text.
    std::vector<CaptionRow> caption_rows(bool recent_only) const;

    std::span<const ChatRow> rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }

private:
    std::vector<ChatRow> rows_;
    std::array<std::vector<std::size_t>, 2> positions_;   // per direction: indexes into rows_
    std::array<std::array<std::size_t, 2>, 2> closed_{};  // per direction and side: finished segments
};

// The local wall-clock time now, "%H:%M:%S".
std::string local_clock_text_now();

}  // namespace orvane
