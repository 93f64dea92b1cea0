// The account page in a scenario: the account client of the environment (ORVANE_SERVER_URL),
// the scenario's settings, command channel and archive, and the account handlers. Nothing else
// of start-up runs; without a usable address the handlers run as without a service.
#include "bindings/account/account_handlers.hpp"
#include "scenario.hpp"

namespace orvane::dev {

void install_account_page(ScenarioContext& context) {
    AccountHandlerContext handlers;
    handlers.loop = context.loop;
    if (auto client = AccountClient::from_environment()) handlers.account = std::move(*client);
    handlers.settings = context.settings;
    handlers.personal_key_mode = std::make_shared<Guarded<bool>>(false);
    handlers.provider = std::make_shared<Guarded<int>>(0);
    handlers.keys = std::make_shared<Guarded<ProviderKeys>>();
    handlers.commands = context.command_channel.commands;
    handlers.archive = context.archive;
    handlers.pending_link = std::make_shared<PendingLink>();
    // The browser flows open pages through the scenario's launcher.
    handlers.launcher = context.launcher;
    context.keep_alive.push_back(install_account_handlers(context.window, std::move(handlers)));
}

}  // namespace orvane::dev
