// orvane-dev venue: one personal-key venue session from a shell.
//
//   venue --input REF --output SINK=LANG [--output SINK=LANG]... --service qwen|doubao --seconds N
//
// REF is the venue input as the session reads it ("uid:" and a device id, or a device name),
// each SINK a speaker's device id with its output's target language, in output order. The keys
// come from the environment. The session runs until N seconds have passed or it ends by itself,
// then stops. Its log lines go to standard error; the last line on standard output is
// "ok phase=<name> notice=<text>".
#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "command_line.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/session.hpp"
#include "venue/controller.hpp"

namespace orvane::dev {

namespace {

int venue_usage_error() {
    log_line(LogStream::Err,
             "usage: orvane-dev venue --input REF --output SINK=LANG... --service qwen|doubao --seconds N", {});
    return 2;
}

struct VenueArguments {
    std::string input;
    std::vector<std::pair<std::string, std::string>> outputs;  // speaker id, target language
    ProviderKind kind = ProviderKind::QwenLiveTranslate;
    std::chrono::seconds duration{0};
};

std::optional<VenueArguments> parse_venue_arguments(std::span<const std::string> arguments) {
    VenueArguments parsed;
    bool service = false, seconds = false;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return std::nullopt;
        const std::string& flag = arguments[i];
        const std::string& value = arguments[i + 1];
        if (flag == "--input") {
            parsed.input = value;
        } else if (flag == "--output") {
            const auto equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) return std::nullopt;
            parsed.outputs.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (flag == "--service") {
            if (value == "qwen") {
                parsed.kind = ProviderKind::QwenLiveTranslate;
            } else if (value == "doubao") {
                parsed.kind = ProviderKind::DoubaoAst;
            } else {
                return std::nullopt;
            }
            service = true;
        } else if (flag == "--seconds") {
            char* end = nullptr;
            const long value_seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || value_seconds < 0) return std::nullopt;
            parsed.duration = std::chrono::seconds(value_seconds);
            seconds = true;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.input.empty() || parsed.outputs.empty() || parsed.outputs.size() > 32 || !service || !seconds) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int run_venue_command(std::span<const std::string> arguments) {
    const auto parsed = parse_venue_arguments(arguments);
    if (!parsed) return venue_usage_error();
    auto tls = net::TlsClientConfig::from_environment();
    if (!tls) return error(tls.error().display());
    const SessionNetwork network{std::move(*tls), nullptr, {}};
    const ProviderKeys keys = read_provider_keys_from_env();
    SessionOptions options;
    options.qwen_region = QwenRegion::Intl;

    venue::VenueStartRequest request;
    request.input_selection = parsed->input;
    for (const auto* key : {&keys.doubao, &keys.gemini, &keys.openai, &keys.qwen}) {
        if (*key && !(*key)->empty()) request.personal_keys.push_back(**key);
    }
    for (std::size_t i = 0; i < parsed->outputs.size(); ++i) {
        const auto& [speaker, language] = parsed->outputs[i];
        venue::VenueTargetSettings target{language, std::nullopt, false, parsed->kind};
        auto connector = open_provider_session(parsed->kind, keys, options, network);
        if (i == 0) {
            request.main_device_id = speaker;
            request.main_target = std::move(target);
            request.main_connector = std::move(connector);
        } else {
            request.additional_outputs.push_back(venue::VenueOutputStart{speaker, std::move(target), std::move(connector)});
        }
    }

    auto controller = venue::VenueController::create();
    if (!controller) return error(controller.error());
    auto& venue = **controller;
    if (auto started = venue.send_command(std::move(request)); !started) return error(started.error());
    // Until the time is up or the session has ended by itself.
    const auto deadline = std::chrono::steady_clock::now() + parsed->duration;
    while (std::chrono::steady_clock::now() < deadline && venue::is_running_phase(venue.snapshot().phase)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (venue::is_running_phase(venue.snapshot().phase)) {
        venue.stop_session(venue::VenuePhase::Stopped);
        venue.send_stop();
    }
    const venue::VenueState state = venue.snapshot();
    // The worker lets the session close its streams and sessions before it ends.
    controller->reset();
    return ok(fmt::format("phase={} notice={}", venue::venue_phase_name(state.phase), state.notice));
}

}  // namespace orvane::dev
