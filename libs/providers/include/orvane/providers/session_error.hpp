// The two kinds of session failure, named by their roles.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "orvane/api/engine_error.hpp"

namespace orvane {

// A refusal or a failed check (a bad language, a voice, a service's refusal message): the
// EngineError alternative `Provider`.
inline EngineError protocol_error(std::string text) { return EngineError::provider(std::move(text)); }

// A connection, socket or closed-connection failure, and the audio writer's refusals: the
// EngineError alternative `Input`.
inline EngineError network_error(std::string text) { return EngineError::input(std::move(text)); }

// A start whose connection never reached the service (no name, no connection, no TLS, no answer
// to the upgrade request) says this; the system's own words for the cause go to the log only.
inline constexpr std::string_view kServiceUnreachableText =
    "网络中断或服务暂时不可用，翻译已停止，已出现的字幕会保留。";

inline bool is_protocol_error(const EngineError& error) { return error.get_if<EngineError::Provider>() != nullptr; }
inline bool is_network_error(const EngineError& error) { return error.get_if<EngineError::Input>() != nullptr; }

}  // namespace orvane
