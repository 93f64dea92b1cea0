// The signed-in account as UI-thread code reads it: copies taken under the account state's
// lock, which is held only for the copy.
#pragma once

#include <optional>

#include "account/account_client.hpp"
#include "orvane/api/account_records.hpp"

namespace orvane {

// The signed-in profile; none when signed out or the state is unavailable (a poisoned lock).
std::optional<Profile> account_snapshot(const AccountClient& client);

// Whether the state holds a sign-in (a profile, or a login still being restored); false when
// the state is unavailable.
bool account_has_sign_in(const AccountClient& client);

}  // namespace orvane
