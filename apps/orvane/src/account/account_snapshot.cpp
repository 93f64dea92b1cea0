#include "account/account_snapshot.hpp"

#include "account/account_state.hpp"

namespace orvane {

std::optional<Profile> account_snapshot(const AccountClient& client) {
    auto state = lock_account_state(*client.state());
    if (!state) return std::nullopt;
    return (**state).profile;
}

bool account_has_sign_in(const AccountClient& client) {
    auto state = lock_account_state(*client.state());
    if (!state) return false;
    return (**state).profile.has_value() || (**state).refresh_token.has_value();
}

}  // namespace orvane
