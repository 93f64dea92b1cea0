// The questions the venue page and its start ask before anything starts: which venue settings a
// session really uses, whether the devices, outputs, key and languages allow a start (and the one
// sentence that says why not), which speaker each output plays on, the voice and label of a
// session, one user selection applied to a working copy, the default of an added output, and
// whether the account may start. Pure functions of their arguments; UI thread by convention.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/api/account_records.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/session.hpp"
#include "settings/settings.hpp"
#include "venue/catalog.hpp"

namespace orvane::venue {

inline constexpr std::size_t kMaxVenueOutputs = 32;

// The venue choice kinds as the window numbers them.
enum class VenueChoiceKind : int { Input = 0, Output = 1, Service = 2, Source = 3, Target = 4, Voice = 5 };

// The id of the listed device a selection designates: "default" the catalog's default for the
// role, "uid:<id>" that id; only a listed id counts.
std::optional<std::string> resolve_catalog_device(const std::vector<VenueDeviceChoice>& devices,
                                                  const std::optional<std::string>& default_id,
                                                  std::string_view selection);

// "qwen" 3, "gemini" 1, "openai" 2, any other name (Doubao) 0.
ProviderKind provider_kind_from_name(std::string_view service);

// The key of the kind is present and not blank after trimming.
bool venue_key_configured(const ProviderKeys& keys, ProviderKind kind);

// The venue section a session runs with: a stored "gemini" or "openai" becomes "doubao" with its
// default target; every other service is kept as it is.
VenueSettings effective_venue_settings(const VenueSettings& venue);

// The service a session of these venue settings runs on (that of effective_venue_settings:
// Doubao for a stored "gemini" or "openai"), and so the one whose personal key the page's key
// flag and readiness check ask for, the key dialog names and the start connects with.
ProviderKind venue_session_kind(const VenueSettings& venue);

// The personal key of venue_session_kind is present and not blank after trimming.
bool venue_session_key_configured(const VenueSettings& venue, const ProviderKeys& keys);

// One speaker id per output, the first output first, or the (bilingual) reason they do not work.
Result<std::vector<std::string>, std::string> venue_output_speakers(const VenueSettings& venue,
                                                                    const VenueCatalogSnapshot& catalog, bool english);

// What the readiness check reads besides the settings and keys.
struct VenueReadinessInputs {
    const VenueCatalogSnapshot& catalog;
    std::string_view catalog_error;
    bool english = false;
    int qwen_workspace_state = 0;  // the window's; Qwen in personal mode is blocked unless 0
    bool managed = true;
};

// What blocks a start: the one text that says why, and whether it is the missing (or blank)
// personal key of the service, which a start answers by asking for the key.
struct VenueReadinessBlocker {
    std::string text;
    bool personal_key_missing = false;
};

// None when a start may go on, else what blocks it, in this order: the catalog error, the
// capture device, the outputs, the personal key (and the Qwen workspace), the target language,
// the voice.
std::optional<VenueReadinessBlocker> venue_readiness_blocker(const VenueReadinessInputs& inputs,
                                                             const Settings& settings, const ProviderKeys& keys);

// The text of venue_readiness_blocker, or none.
std::optional<std::string> venue_readiness_check(const VenueReadinessInputs& inputs, const Settings& settings,
                                                 const ProviderKeys& keys);

// The (new source, new target) of a swap, or none when the swap is not possible (multi-output,
// a target that cannot be a source, or a reversed pair the service refuses).
std::optional<std::pair<std::string, std::string>> reversed_venue_languages(const Settings& settings);

// The session's voice options; in managed mode no personal voice (saved clone or realtime
// clone) is carried. Error: the voice resolution's text.
Result<SessionOptions, std::string> venue_route_for_session(bool managed, const Settings& settings,
                                                            const ProviderKeys& keys);

// "<model> · <access>" for the archive, named after the service of `venue` as given.
std::string venue_route_label(const VenueSettings& venue, bool managed);

// Applies one selection to the working copy; the error text ("invalid venue choice", "saved
// Doubao voice is hidden", "personal voice ids are unavailable in managed mode") when refused,
// in which case the copy may have been changed and must be dropped.
std::optional<std::string> select_venue_provider_choice(VenueSettings& venue, bool managed, int kind,
                                                        std::string_view value);

// Appends one further output: the first catalog speaker no output uses ("" when none is free)
// and the first allowed target no output has (else the first allowed, else "en").
void append_venue_output(VenueSettings& venue, const VenueCatalogSnapshot& catalog);

enum class VenueAdmission : std::uint8_t { NeedsSignIn, PriceUnavailable, BalanceInsufficient, PersonalKeyMissing, Admitted };

// The meeting start's admission with the venue's verdicts.
VenueAdmission venue_admission(const std::optional<Profile>& account, bool personal, ProviderKind kind,
                               bool key_configured);

// The venue notice of a refusal ("" for Admitted).
std::string_view venue_admission_notice(VenueAdmission verdict);

}  // namespace orvane::venue
