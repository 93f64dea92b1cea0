// orvane-dev account's node, price and admission commands: resolve, probe-route, price, admit.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "account/account_client.hpp"

namespace orvane::dev {

// The usage text of these commands, for the account command's usage line.
inline constexpr std::string_view kNodeCommandsUsage =
    "resolve PROVIDER MODE [auto|shanghai|singapore]|probe-route PROVIDER MODE|price PROVIDER|"
    "admit PROVIDER [--personal] [--key]";

// Whether `command` is one of these.
bool is_node_command(std::string_view command);

// Runs one of them with the words after "account" (the command first) on `client`, which has
// loaded a stored sign-in. Prints the one "ok ..." or "error ..." line; the exit code.
int run_node_command(std::span<const std::string> words, const AccountClient& client);

}  // namespace orvane::dev
