// The two language codes one meeting direction hands its translation service.
#pragma once

#include <string>

#include "orvane/api/direction.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

struct DirectionLanguages {
    // The language the direction translates into, in the service's own spelling.
    std::string target;
    // The language spoken on the direction's input, exactly as the choice holds it.
    std::string source;
    bool flag = false;  // always false when made by direction_language_codes
    ProviderKind service = ProviderKind::DoubaoAst;

    // The session's start options: target, source and the flag as the mixed-speech switch.
    StartRequest start_request() const;

    friend bool operator==(const DirectionLanguages&, const DirectionLanguages&) = default;
};

// The codes of `direction` for `service`: a one-pair choice is read backwards for Listen (the
// other side speaks the target language), a two-pair choice gives each direction its own pair.
// Only the target is normalised for the service; the source is never touched. Pure.
DirectionLanguages direction_language_codes(ProviderKind service, Direction direction, const LanguagePair& languages);

}  // namespace orvane
