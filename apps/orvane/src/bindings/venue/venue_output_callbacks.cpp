#include "bindings/venue/venue_output_callbacks.hpp"

#include <utility>

namespace orvane {

std::function<void(bool)> on_set_venue_multi_output(VenueEditHandler edit) {
    return [edit = std::move(edit)](bool enabled) { edit(VenueEdit{.code = VenueEdit::SetMultiOutput, .first = enabled ? 1 : 0}); };
}

std::function<void()> on_add_venue_output(VenueEditHandler edit) {
    return [edit = std::move(edit)] { edit(VenueEdit{.code = VenueEdit::AddOutput}); };
}

std::function<void(int)> on_remove_venue_output(VenueEditHandler edit) {
    return [edit = std::move(edit)](int row) { edit(VenueEdit{.code = VenueEdit::RemoveOutput, .first = row}); };
}

std::function<void(int, int, int)> on_set_venue_output_choice(VenueEditHandler edit) {
    return [edit = std::move(edit)](int row, int choice, int field) {
        edit(VenueEdit{.code = VenueEdit::SetOutputChoice, .first = row, .second = choice, .third = field});
    };
}

}  // namespace orvane
