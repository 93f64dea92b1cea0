// The last recharge or sign-in page link of the run, kept so the window can offer it again
// ("copy the link") and a fresh one can be reused instead of asking the service again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvane/core/guarded.hpp"

namespace orvane {

struct PendingLinkEntry {
    std::string url;
    // The account key the link was made for.
    std::string key;
    // Unix milliseconds; 0 or less: the link does not expire.
    std::int64_t expires_at_ms = 0;

    bool expired_at(std::int64_t now_ms) const { return expires_at_ms > 0 && now_ms >= expires_at_ms; }
    friend bool operator==(const PendingLinkEntry&, const PendingLinkEntry&) = default;
};

using PendingLink = Guarded<std::optional<PendingLinkEntry>>;
using SharedPendingLink = std::shared_ptr<PendingLink>;

}  // namespace orvane
