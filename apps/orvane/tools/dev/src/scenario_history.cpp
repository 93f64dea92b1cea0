// The history page in a scenario: the archive of the configuration folder, opened and shown as
// start-up does, with the open-record and finalize handlers. The audio inputs are not part of
// this tool, so finalizing stops nothing before it closes the running record.
#include "bindings/history/history.hpp"
#include "orvane/platform/config_dir.hpp"
#include "scenario.hpp"

namespace orvane::dev {

void install_history_page(ScenarioContext& context) {
    auto archive = open_history_archive(*context.window, platform::app_config_dir() / "sessions");
    install_history_handlers(*context.window, archive);
    install_finalize_history_handler(*context.window, archive, {});
    context.archive = archive;
    context.keep_alive.push_back(std::move(archive));
}

}  // namespace orvane::dev
