#include <vector>

#include "scenario.hpp"

namespace orvane::dev {

// One line per install, run in this order: X(function). Each function lives in its own file.
#define ORVANE_DEV_SCENARIO_INSTALLS(X) \
    X(install_settings_handlers) X(install_history_page) X(install_account_page) X(install_meeting_page) \
        X(install_voice_pages) X(install_venue_page)

#define ORVANE_DEV_DECLARE(function) void function(ScenarioContext& context);
ORVANE_DEV_SCENARIO_INSTALLS(ORVANE_DEV_DECLARE)
#undef ORVANE_DEV_DECLARE

std::span<const ScenarioInstall> scenario_installs() {
#define ORVANE_DEV_ENTRY(function) &function,
    static const std::vector<ScenarioInstall> installs = {ORVANE_DEV_SCENARIO_INSTALLS(ORVANE_DEV_ENTRY)};
#undef ORVANE_DEV_ENTRY
    return installs;
}

}  // namespace orvane::dev
