// The settings side of the voice manager's list of saved Doubao clones. Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.hpp"

namespace orvane {

// One row of the voice manager's list of saved cloned voices.
struct SavedVoiceRow {
    std::string detail;
    std::string key;  // what the selection setting holds when this voice is chosen
    std::string name;
    bool needs_confirmation = false;  // awaits the user's consent to its postpaid use
    bool usable = false;              // may be used for translation now
    bool selected = false;            // the chosen saved clone

    friend bool operator==(const SavedVoiceRow&, const SavedVoiceRow&) = default;
};

// One row per entry of `doubao_clones`, in list order, none skipped or merged. A row awaits
// confirmation when its voice is Ready in a Postpaid slot and not yet approved; it is usable
// when the voice passes the translation check and no receipt for the same slot (same kind and
// id) is still Pending, Unknown or training; it is selected when its speaker id equals
// `selected_doubao_clone` byte for byte. The rows copy their texts.
std::vector<SavedVoiceRow> build_doubao_clone_rows(const Settings& settings);

}  // namespace orvane
