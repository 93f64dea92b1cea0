// The venue page's four output edits (multi-output switch, add, remove, a row's speaker or
// target): each only hands one edit to the venue edit handler that the venue set-up owns, which
// applies, saves and re-renders.
#pragma once

#include <functional>

namespace orvane {

// One change of the venue set-up: 0 multi-output on/off (first = the flag), 1 add an output,
// 2 remove the further output `first`, 3 set a field of a further output (first = row, second =
// the chosen row of its list, third = the field: 1 speaker, 4 target language).
struct VenueEdit {
    // The four kinds of edit, by their codes.
    enum Code : int { SetMultiOutput = 0, AddOutput = 1, RemoveOutput = 2, SetOutputChoice = 3 };

    int code = SetMultiOutput;
    int first = 0;
    int second = 0;
    int third = 0;

    friend bool operator==(const VenueEdit&, const VenueEdit&) = default;
};

using VenueEditHandler = std::function<void(const VenueEdit&)>;

// The handler of set_venue_multi_output: edit 0 with the flag.
std::function<void(bool)> on_set_venue_multi_output(VenueEditHandler edit);
// The handler of add_venue_output: edit 1.
std::function<void()> on_add_venue_output(VenueEditHandler edit);
// The handler of remove_venue_output: edit 2 with the row.
std::function<void(int)> on_remove_venue_output(VenueEditHandler edit);
// The handler of set_venue_output_choice (row, choice, field): edit 3.
std::function<void(int, int, int)> on_set_venue_output_choice(VenueEditHandler edit);

}  // namespace orvane
