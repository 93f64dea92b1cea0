// The venue page in a scenario: the program's venue installation (catalog worker on the
// system's devices, controller, callbacks, 150 ms tick) on the scenario's window and loop, with
// the configuration folder's archive, the shared keys and, when the environment names an account
// service, its account client. Waits that follow real time see the tick and the sessions.
#include <utility>

#include "account/account_client.hpp"
#include "bindings/venue/venue_page.hpp"
#include "orvane/core/log.hpp"
#include "scenario.hpp"

namespace orvane::dev {

void install_venue_page(ScenarioContext& context) {
    VenueBindings bindings;
    bindings.window = context.weak_window;
    bindings.loop = context.loop;
    bindings.settings = context.settings;
    bindings.keys = context.provider_keys;
    bindings.archive = context.archive;
    bindings.personal_access =
        std::make_shared<Guarded<bool>>(lock_settings(*context.settings)->access_mode == "personal_key");
    std::optional<AccountClient> account;
    if (auto client = AccountClient::from_environment()) account.emplace(std::move(*client));
    bindings.services = program_venue_services(account);
    auto installed = venue_catalog_install(*context.window, std::move(bindings), default_venue_install_options());
    if (!installed) {
        context.window->set_venue_setup_hint(installed.error());
        return;
    }
    auto kept = std::make_shared<VenueInstallation>(std::move(*installed));
    // At the end of the scenario the session stops and its record is finished, as at exit.
    context.keep_alive.push_back(std::shared_ptr<void>(nullptr, [kept](void*) { finish_venue_on_exit_and_report(*kept); }));
    context.keep_alive.push_back(kept);
}

}  // namespace orvane::dev
