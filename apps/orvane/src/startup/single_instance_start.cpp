#include "startup/single_instance_start.hpp"

#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "orvane/core/log.hpp"
#include "startup/program_modes.hpp"

namespace orvane::startup {
namespace {

constexpr std::string_view kInstanceTag = "ORVANE_INSTANCE";

std::string_view request_name(platform::HandoverRequest request) {
    return request == platform::HandoverRequest::OpenHifiSetup ? "hifi-setup" : "show";
}

}  // namespace

platform::HandoverRequest handover_request(int argc, char** argv) {
    return has_option(argc, argv, "--hifi-setup") ? platform::HandoverRequest::OpenHifiSetup
                                                  : platform::HandoverRequest::Show;
}

InstanceStart claim_instance(platform::SingleInstance& layer, int argc, char** argv) {
    const platform::HandoverRequest request = handover_request(argc, argv);
    auto claimed = layer.claim(request);
    if (!claimed) {
        if (claimed.error().kind == platform::InstanceError::Kind::NoAnswer) {
            log_line(LogStream::Err, kInstanceTag, "the running instance did not answer; this start ends");
            return InstanceStart{nullptr, 1};
        }
        log_line(LogStream::Err, kInstanceTag, "unguarded: " + claimed.error().display());
        return InstanceStart{};
    }
    if (auto* first = std::get_if<platform::FirstInstance>(&*claimed)) return InstanceStart{std::move(first->guard), {}};
    const auto& handed = std::get<platform::HandedOver>(*claimed);
    log_linef(LogStream::Err, kInstanceTag, "already running pid={}: {}", handed.running,
              request == platform::HandoverRequest::OpenHifiSetup ? "opened the Hi-Fi Cable guide in its window"
                                                                  : "brought its window to the front");
    return InstanceStart{nullptr, 0};
}

void apply_handover(ui::MainWindow& window, platform::HandoverRequest request) {
    window.bring_to_front();
    if (request == platform::HandoverRequest::OpenHifiSetup) window.open_hifi_cable_guide(0);
}

void serve_later_starts(platform::InstanceGuard& guard, std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window) {
    guard.serve(
        [loop = std::move(loop), window = std::move(window)](platform::HandoverRequest request) {
            loop->post([window, request] {
                const auto alive = window.upgrade();
                if (!alive) return;
                apply_handover(*alive, request);
                log_linef(LogStream::Out, kInstanceTag, "request={}", request_name(request));
            });
        },
        [](platform::IgnoredHandover why) {
            log_line(LogStream::Err, kInstanceTag,
                     why == platform::IgnoredHandover::OtherUser ? "ignored hand-over: another user"
                                                                 : "ignored hand-over: malformed message");
        });
}

}  // namespace orvane::startup
