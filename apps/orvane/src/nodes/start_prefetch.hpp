// The prefetch a meeting start runs while its audio is prepared: the grant's profile and, for
// the automatic node choice of the managed service, the node, so the start finds both ready.
#pragma once

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"
#include "admission/admission_gate.hpp"
#include "orvane/api/provider_kind.hpp"

namespace orvane {

// Fills the grant's profile cell (profile_for_start), then, with `node_wanted`, resolves a
// route of its own (mode "meeting", automatic choice, not in use) and records the chosen node
// id as the account's prefetched node (emptied when the resolution failed; untouched when the
// sign-in changed meanwhile). Writes "ORVANE_START phase=prefetch elapsed_ms=N" unless the
// profile step failed, whose text is then the result.
boost::asio::awaitable<Status<std::string>> prefetch_account_and_node(AccountClient client,
                                                                      std::shared_ptr<const AdmissionGrant> grant,
                                                                      ProviderKind provider, bool node_wanted);

// Runs prefetch_account_and_node on its own worker thread with its own runtime; nothing waits
// for it and its result is dropped. A thread that cannot start only loses the head start.
void start_prefetch_worker(AccountClient client, std::shared_ptr<const AdmissionGrant> grant, ProviderKind provider,
                           bool node_wanted);

}  // namespace orvane
