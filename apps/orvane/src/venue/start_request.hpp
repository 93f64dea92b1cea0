// The start parameters of one venue session: the venue input, each output's speaker, target
// and service connection, and the personal keys its error texts are cleaned of.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvane/providers/session.hpp"
#include "settings/venue_settings.hpp"

namespace orvane::venue {

// The translation settings of one output, as the venue settings rules check them.
using VenueTargetSettings = VenueOutputLanguages;

// Outputs 2 to n of a session.
struct VenueOutputStart {
    std::string device_id;  // the speaker, a bare device id
    VenueTargetSettings target;
    // The output's service connection, not yet started.
    std::unique_ptr<ProviderSession> connector;
};

// Built by the start handler, carried unchanged by the controller and the worker, consumed by
// the session driver. Move-only.
struct VenueStartRequest {
    // The venue input reference: "uid:" followed by a device id, or a device name.
    std::string input_selection;
    // The speaker of output 1.
    std::string main_device_id;
    VenueTargetSettings main_target;
    // The personal keys configured for the start; only used to clean error texts.
    std::vector<std::string> personal_keys;
    std::vector<VenueOutputStart> additional_outputs;
    std::unique_ptr<ProviderSession> main_connector;
};

}  // namespace orvane::venue
