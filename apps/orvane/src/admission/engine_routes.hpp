// The managed service's part of the engine's services: the relay address, the relay session on
// the session's node, and the admission gate around every started direction.
#pragma once

#include "account/account_client.hpp"
#include "engine/engine_loop.hpp"
#include "nodes/managed_relay.hpp"

namespace orvane {

// Replaces the relay address, managed route and admission builders of `services` with the ones
// of `client`; managed sessions are opened with `open` on their node's relay.
void install_managed_engine_routes(EngineServices& services, AccountClient client, SessionOpener open);

}  // namespace orvane
