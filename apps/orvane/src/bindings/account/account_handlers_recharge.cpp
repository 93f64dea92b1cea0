// The recharge page: starting it (a fresh link from the service, or the kept one), opening it
// again, and the venue page's recharge button.
#include <utility>

#include <fmt/format.h>

#include "bindings/account/account_handlers.hpp"
#include "bindings/account/account_handlers_tasks.hpp"
#include "startup/status_texts.hpp"

namespace orvane {

namespace {

using ui::MainWindow;
using namespace account_tasks;

std::int64_t unix_now_ms(const AccountHandlers& handlers) {
    if (handlers.context.unix_now_ms) return handlers.context.unix_now_ms();
    return static_cast<std::int64_t>(workers::unix_time_ms_now());
}

OpenInBrowser opener_of(AccountHandlers& handlers) { return browser_opener(launcher_of(handlers)); }

// The recharge page clicked on the venue page opens at its venue part.
int recharge_purpose(const MainWindow& window) { return window.get_active_mode() == 2 ? 1 : 0; }

}  // namespace

void on_start_recharge(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (!handlers.context.account) {
        window->set_account_status_text(kServiceUnavailableText);
        return;
    }
    const std::string key = account_key_of(handlers);
    if (handlers.context.recharge_started) handlers.context.recharge_started(key);
    window->invoke_refresh_account();
    const int purpose = recharge_purpose(*window);
    if (handlers.context.pending_link) {
        if (std::optional<PendingLinkEntry> kept = lookup_fresh_entry(*handlers.context.pending_link, key,
                                                                      unix_now_ms(handlers))) {
            open_recharge_page(handlers.window, handlers.context.loop, *handlers.context.pending_link,
                               std::move(*kept), purpose, opener_of(handlers));
            return;
        }
    }
    const std::uint64_t expected = current_generation(handlers);
    const AccountClient client = *handlers.context.account;
    start_account_task<AccountResult<RechargeLink>>(
        shared_of(handlers),
        [client]() -> boost::asio::awaitable<AccountResult<RechargeLink>> {
            co_return co_await run_recharge_intent_request(client);
        },
        [expected, key, purpose](MainWindow& w, AccountHandlers& h, AccountResult<RechargeLink> result) {
            apply_recharge_intent_result(w, h, std::move(result), expected, key, purpose);
        });
}

void apply_recharge_intent_result(MainWindow& window, AccountHandlers& handlers, AccountResult<RechargeLink> result,
                                  std::uint64_t expected_generation, const std::string& expected_user, int purpose) {
    if (current_generation(handlers) != expected_generation || account_key_of(handlers) != expected_user) return;
    if (!result) {
        window.set_account_status_text(result.error());
        return;
    }
    PendingLinkEntry entry{std::move(result->url), std::move(result->account_key), result->expires_at_ms};
    if (entry.key != expected_user || entry.expired_at(unix_now_ms(handlers)) || !handlers.context.pending_link) {
        window.set_account_status_text(kRechargeLinkExpiredText);
        return;
    }
    open_recharge_page(handlers.window, handlers.context.loop, *handlers.context.pending_link, std::move(entry), purpose,
                       opener_of(handlers));
}

void on_reopen_browser(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (!handlers.context.account) {
        window->set_account_status_text(kServiceUnavailableText);
        return;
    }
    std::optional<PendingLinkEntry> kept;
    if (handlers.context.pending_link) {
        kept = lookup_fresh_entry(*handlers.context.pending_link, account_key_of(handlers), unix_now_ms(handlers));
    }
    if (!kept) {
        if (handlers.context.pending_link) lock_recovering(*handlers.context.pending_link, "pending link")->reset();
        window->set_recharge_url("");
        window->invoke_start_recharge();
        return;
    }
    // The window learns the browser's outcome on the UI thread; nothing waits here.
    opener_of(handlers)(kept->url, [weak = handlers.window, loop = handlers.context.loop,
                                    url = kept->url](Status<std::string> opened) {
        workers::detail::post_to_ui(loop, [weak, url, opened = std::move(opened)] {
            const std::shared_ptr<MainWindow> live = weak.upgrade();
            if (!live) return;
            if (opened) {
                live->set_recharge_url("");
                live->set_account_status_text(kBrowserReopenedText);
            } else {
                live->set_recharge_url(url);
                live->set_account_status_text(fmt::format("{}；可复制链接后手动打开", opened.error()));
            }
        });
    });
}

void on_open_venue_recharge(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (window->get_signed_in()) {
        window->invoke_start_recharge();
        return;
    }
    window->set_sign_in_open(true);
    window->invoke_load_sign_in_methods();
}

}  // namespace orvane
