// The times of a running venue record's captions: each output's rows keep the time their own
// text first arrived, whatever the other outputs do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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
// keeps the time at which its output first had it; a row whose speech grows after a pause of
// its output, while both its sides show text, is stored as two captions, the text before and the
// text after the pause (with several outputs the later caption starts with the row's language
// mark "[code] " too). A translation, or a side's first text, that comes after a pause stays with
// the row's caption before it, so no caption holds one side or the mark alone. A row that its
// service rewrites so that a later caption's start no longer lies in its text is one caption
// again. With several outputs each caption tells its output (Caption::output). One per running
// record; not thread safe (the archive's lock guards it).
class VenueCaptionTimes {
public:
    // The captions for `outputs` (each output's rows of its caption log, in order) at
    // `elapsed_ms` since the record opened.
    std::vector<Caption> update(std::span<const std::span<const CaptionRow>> outputs, std::uint64_t elapsed_ms);

private:
    // Where a stored caption of one row begins (bytes into the row's texts) and its time.
    struct Part {
        std::size_t original_at = 0;
        std::size_t translation_at = 0;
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

    std::vector<Output> outputs_;
};

}  // namespace orvane
