// The managed service's part of the engine's services: the relay address, the relay session on
// the session's node, the admission gate around every started direction, and the account watch
// beside every started session.
#pragma once

#include <string>
#include <string_view>

#include "account/account_client.hpp"
#include "engine/engine_loop.hpp"
#include "nodes/managed_relay.hpp"

namespace orvane {

// What stops a session whose periodic sign-in check failed: the check's own text after it.
inline constexpr std::string_view kSessionSignInCheckFailedPrefix = "登录状态校验失败，翻译已停止：";
std::string session_sign_in_check_failed_text(std::string_view detail);

// Replaces the relay address, managed route and admission builders of `services` with the ones
// of `client`; managed sessions are opened with `open` on their node's relay. Every session the
// engine starts gets the account watch of `client`: the profile is fetched again every minute
// and a failed fetch stops the session with session_sign_in_check_failed_text. Personal-key
// sessions are watched too, since they are admitted only for a signed-in account as well.
void install_managed_engine_routes(EngineServices& services, AccountClient client, SessionOpener open);

}  // namespace orvane
