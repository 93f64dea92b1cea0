// The venue page's interface-thread state and its rendering: the choice lists (input, first
// speaker, service, source, target, voice), the further outputs' rows with their own speakers,
// the selected rows, the chosen devices' names and the flags that say whether the selection is
// usable. Every list shown is kept, so a handler can turn a chosen row back into its value.
//
// Thread contract: UI thread only. The view state is borrowed by one user at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "settings/settings.hpp"
#include "startup/device_state.hpp"
#include "venue/catalog.hpp"

namespace orvane {

// One row of a venue list: the value stored in the settings, then the label shown.
struct VenueChoice {
    std::string value;
    std::string label;

    friend bool operator==(const VenueChoice&, const VenueChoice&) = default;
};

inline constexpr std::uint8_t kNoPhaseShown = 6;

// The name each device was last listed under in this run, by id: a chosen device that is gone
// is named by it rather than by its id.
using VenueListedNames = std::map<std::string, std::string, std::less<>>;

// The names of one device listing, per role.
struct VenueDeviceNames {
    VenueListedNames capture;
    VenueListedNames output;
};

// Takes the names of every device `catalog` lists (a renamed device keeps its newest name).
void remember_listed_names(VenueDeviceNames& names, const venue::VenueCatalogSnapshot& catalog);

struct VenueViewState {
    // (generation, revision) of the captions the page shows.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> caption_mark;
    venue::VenueCatalogSnapshot catalog;
    // Every device the catalog listed in this run.
    VenueDeviceNames listed_names;
    std::vector<VenueChoice> input_choices;
    std::vector<VenueChoice> output_choices;
    std::vector<VenueChoice> service_choices;
    std::vector<VenueChoice> source_choices;
    std::vector<VenueChoice> target_choices;
    std::vector<VenueChoice> voice_choices;
    // The labels of the inputs, outputs, source languages and voices last given to the window;
    // none before the first rendering.
    std::optional<std::vector<std::string>> shown_input_labels;
    std::optional<std::vector<std::string>> shown_output_labels;
    std::optional<std::vector<std::string>> shown_source_labels;
    std::optional<std::vector<std::string>> shown_voice_labels;
    // Per further output, its speaker choices.
    std::vector<std::vector<VenueChoice>> row_choices;
    std::string rows_signature;
    // A refused start or a failed save of the venue record or settings, in both languages where
    // it has two, so the page follows a language switch.
    ui::BilingualText notice;
    std::string catalog_error;
    std::string render_signature;
    // The archive record of the current or last venue session.
    std::optional<std::string> archive_session_id;
    // The session whose devices went away with the sound server (its generation): its failure
    // is told as the sound service's loss, also once the service is back.
    std::optional<std::uint64_t> sound_server_lost_generation;
    std::uint64_t shown_generation = 0;
    std::uint8_t shown_phase = kNoPhaseShown;
    std::uint64_t archived_revision = 0;
    bool archive_finished = false;
};

using SharedVenueView = std::shared_ptr<UiCell<VenueViewState>>;

// A list of the choices' labels.
std::shared_ptr<ui::ListModel> choice_label_model(const std::vector<VenueChoice>& choices);

// "default" (the system default, named after the default device or "Unavailable"), one row per
// device, and, when the selection is neither "default" nor listed, a last row for it:
// "Unavailable · <name>" for a device the server has but the choices leave out (`withheld`: a
// virtual device, a cable, a route's endpoint), "Device disconnected · <name>" for a device that
// is gone, with the name it was last listed under in `listed` (its id when it was not listed in
// this run), "Select a device" (value "") for none.
std::vector<VenueChoice> venue_device_choices(const std::vector<venue::VenueDeviceChoice>& devices,
                                              const std::optional<std::string>& default_id,
                                              const std::string& selection, bool english,
                                              const VenueListedNames& listed = {},
                                              const std::vector<venue::VenueDeviceChoice>& withheld = {});

// Per further output, its speaker choices without the speakers the other outputs use (its own
// always stays); a row with no speaker and none free reads "Connect another speaker". A row's
// speaker that is gone is named as `listed` has it.
std::vector<std::vector<VenueChoice>> venue_speaker_hint(const VenueSettings& venue,
                                                         const venue::VenueCatalogSnapshot& catalog, bool english,
                                                         const VenueListedNames& listed = {});

// Fills the venue page from the stored settings and the view's catalog (a chosen device that is
// gone named by the view's `listed_names`). `managed`: the venue
// uses the Orvane service. The target list and the output rows are replaced only when their
// content changed.
void render_venue_view(ui::MainWindow& window, VenueViewState& view, const Settings& settings, bool managed);

}  // namespace orvane
