// The times of a running venue record's captions: each output's rows keep the time their own
// text first arrived, whatever the other outputs do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/session_record.hpp"

namespace orvane {

// After this long without a change to an output's rows, the speech that comes next is stored as
// a caption of its own, at the time it came, even where the caption log joins it to the
// paragraph before: so no stored caption spans a pause, and its time is when it was said. A
// translation that comes after such a pause belongs to the speech before it, and the pause goes
// on until speech comes.
inline constexpr std::uint64_t kVenuePauseMs = 4000;

// The languages of a venue record: its speech's, and each output's translation's, in output order
// (empty where unknown: the sentence rules common to all languages read it).
struct VenueLanguages {
    std::string source;
    std::vector<std::string> targets;
};

// The record's caption list of a venue session, built from the display rows of each output in
// turn (the outputs' rows one after the other, as every reader of the record expects). Each
// segment pair the service sent (a segment of speech, closed by its final, and the segment of
// translation it sent for it: CaptionRow::segments) is a caption of its own, at the time its
// output first had it; the translation stays with its speech however late it comes and however
// the two languages count sentences. A segment whose speech grows after a pause of its output is
// stored as two captions, the speech before the pause and the speech after, each at its own
// time; inside a segment nothing but the sentence rules of each side's language tells which
// translation belongs to which speech: the speech before the pause keeps as many translated
// sentences as it began, and never fewer than had come by the pause (a translation cannot
// translate what was not yet said). A rewrite by the service re-reads each caption's place from
// the text it stores: a later caption that began after a finished sentence begins after as many
// sentences of the new wording; one that no longer has a place joins the caption before. With
// several outputs each caption's translation starts with the row's language mark "[code] ". A
// caption without a translation holds none (neither an empty text nor the mark alone), and a
// caption without text on either side is left out. With several outputs each caption tells its
// output (Caption::output). One per running record; not thread safe (the archive's lock guards
// it). Rows without segments (made by hand) are each one segment.
class VenueCaptionTimes {
public:
    // The captions for `outputs` (each output's rows of its caption log, in order) at
    // `elapsed_ms` since the record opened.
    std::vector<Caption> update(std::span<const std::span<const CaptionRow>> outputs, std::uint64_t elapsed_ms,
                                const VenueLanguages& languages = {});

private:
    // Where a stored caption of one segment begins and its time.
    struct Part {
        std::size_t original_at = 0;            // bytes into the segment's speech
        std::size_t translation_sentences = 0;  // of the segment's translation, those of the parts before
        std::uint64_t elapsed_ms = 0;
    };
    // A segment pair.
    struct Segment {
        std::size_t row = 0;  // of the caption log
        bool mine = false;
        std::string original;
        std::string translation;  // without the language mark
        std::string mark;
        std::vector<Part> parts;  // the first begins at 0
    };
    struct Output {
        std::vector<Segment> segments;
        std::uint64_t changed_ms = 0;  // when the rows last changed (a late translation aside)
    };

    std::vector<Output> outputs_;
};

// The language mark ("[code] ") a venue caption's translation starts with when the record has
// several outputs, or empty.
std::string_view venue_language_mark(std::string_view translation);

// The language code a mark of venue_language_mark names ("de" of "[de] "); empty for an empty mark.
std::string_view venue_mark_code(std::string_view mark);

// The languages of a venue record's outputs: its target code lists them joined with " / " (each
// code, an empty one too, in output order; at least one), and with more than one output every
// caption's translation starts with "[code] ".
std::vector<std::string_view> venue_target_codes(std::string_view joined);

}  // namespace orvane
