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

// The record's caption list of a venue session, built from the display rows of each output in
// turn (the outputs' rows one after the other, as every reader of the record expects). A row
// keeps the time at which its output first had it; a row whose speech grows after a finished
// sentence, or after a pause of its output, is stored as two captions, the speech before and the
// speech after, each at its own time (so each sentence keeps the time it was said), whether the row's translation came before the pause, with the later speech,
// after it or never (with several outputs each caption's translation starts with the row's
// language mark "[code] "). A translation that comes late belongs to the speech it translates:
// where the row's translation had not caught up with its speech at the pause, the sentences that
// come go to the speech before the pause until it has as many as that speech said, and the rest
// to the speech after; where that cannot be told (the speech before said no whole sentence),
// what came after the pause goes with the speech after it. A caption without a translation
// holds none (neither an empty text nor the mark alone), and a caption without text on either
// side is left out. A row that its service rewrites so that a later caption's start no longer
// lies in its text is one caption again. With several outputs each caption tells its output
// (Caption::output). One per running record; not thread safe (the archive's lock guards it).
class VenueCaptionTimes {
public:
    // The captions for `outputs` (each output's rows of its caption log, in order) at
    // `elapsed_ms` since the record opened.
    std::vector<Caption> update(std::span<const std::span<const CaptionRow>> outputs, std::uint64_t elapsed_ms);

private:
    // Where a stored caption of one row begins (bytes into the row's texts) and its time.
    struct Part {
        std::size_t original_at = 0;
        std::size_t translation_at = 0;  // what the translation held when the part began
        bool translation_pending = false;  // the translation lagged behind the speech then
        std::uint64_t elapsed_ms = 0;
    };
    struct Row {
        std::string original;
        std::string translation;
        std::vector<Part> parts;  // the first begins at 0
    };
    struct Output {
        std::vector<Row> rows;
        std::uint64_t changed_ms = 0;  // when the rows last changed (a late translation aside)
    };

    // Where the translation of part `p` (> 0) of `row` starts, in bytes (`mark`: the length of
    // the row's language mark).
    static std::size_t translation_start(const Row& row, std::size_t p, std::size_t mark);

    std::vector<Output> outputs_;
};

// The language mark ("[code] ") a venue caption's translation starts with when the record has
// several outputs, or empty.
std::string_view venue_language_mark(std::string_view translation);

}  // namespace orvane
