#include "startup/setup_handlers.hpp"

#include <fmt/format.h>

#include "account/service_url.hpp"

#include "bindings/fault_texts.hpp"
#include "orvane/core/log.hpp"
#include "startup/device_state.hpp"
#include "startup/initial_window.hpp"
#include "windows_audio_setup/setup_workers.hpp"

namespace orvane {
namespace {

// The virtual devices cannot be installed while the sound server is away; the outage's notice
// says so in place of an installer failure that the absence explains.
void refuse_install_while_server_away(ui::MainWindow& window, std::string_view detail) {
    log_linef(LogStream::Err, "ORVANE_DRIVERS", "install refused: the sound server is away{}{}",
              detail.empty() ? "" : "; installer: ", detail);
    window.set_virtual_device_prompt_visible(false);
    window.post_notice(ui::NoticeOwner::sound_server, kSoundServerAwayInstallNotice);
}

}  // namespace

void apply_driver_install_result(ui::MainWindow& window, const Status<std::string>& outcome) {
    window.set_virtual_devices_installing(false);
    if (!outcome) {
        log_line(LogStream::Err, "ORVANE_DRIVERS", "install unavailable: " + outcome.error());
        window.set_virtual_devices_missing(true);
        window.set_notice_text(fmt::format("虚拟声卡安装失败：{}", outcome.error()));
        return;
    }
    log_line(LogStream::Out, "ORVANE_DRIVERS", "installed_on_startup=true");
    window.set_virtual_devices_missing(false);
    // The install clears the notice line, but not the start-up's notice of a reset settings file
    // or an unreadable key store: the install runs in the onboarding wizard that a reset brings
    // back, and the notice is the user's only word of where the old file went.
    if (!is_startup_file_notice(window.get_notice_text())) window.set_notice_text("");
    window.set_status_text(kVirtualDevicesInstalledText);
    window.set_audio_devices_refreshing(true);
    window.invoke_refresh_audio_devices();
}

SetupHandlers::SetupHandlers(ui::WeakWindow window, SetupHandlerDeps deps)
    : window_(std::move(window)), deps_(std::move(deps)) {}

void SetupHandlers::install_virtual_audio_devices() {
    const auto window = window_.upgrade();
    if (!window || window->get_virtual_devices_installing()) return;
    if (deps_.sound_server_away && deps_.sound_server_away()) {
        refuse_install_while_server_away(*window, {});
        return;
    }
    window->set_virtual_devices_installing(true);
    window->set_virtual_device_prompt_visible(false);
    window->set_status_text(kInstallingVirtualDevicesText);

    auto deliver = [weak = window_, apply = deps_.apply_install_result,
                    away = deps_.sound_server_away](const Status<std::string>& outcome) {
        const auto shown = weak.upgrade();
        if (!shown) return;
        if (!outcome && away && away()) {
            shown->set_virtual_devices_installing(false);
            refuse_install_while_server_away(*shown, outcome.error());
            return;
        }
        apply(*shown, outcome);
    };
    auto started = deps_.spawn([loop = deps_.loop, run = deps_.run_installer, deliver] {
        driver_install_worker(
            [&run]() -> Status<std::string> {
                if (!run) return fail(std::string("no driver installer"));
                return run();
            },
            [&loop, &deliver](Status<std::string> outcome) {
                loop->post([deliver, outcome = std::move(outcome)] { deliver(outcome); });
            });
    });
    // No worker: the installation ends here, with the reason, instead of staying "installing".
    if (!started) deliver(fail(fmt::format("failed to spawn thread: {}", started.error())));
}

std::string SetupHandlers::usage_page_url() const {
    if (deps_.service_web_origin) {
        if (const auto origin = deps_.service_web_origin(); origin && !origin->empty()) {
            if (auto url = join_service_url(*origin, kUsagePagePath)) return std::move(*url);
        }
    }
    return fmt::format("{}{}", kOfficialAccountOrigin, kUsagePagePath);
}

void SetupHandlers::open_usage_page() {
    if (!deps_.open_in_browser) return;
    deps_.open_in_browser(usage_page_url(), [weak = window_, loop = deps_.loop](Status<std::string> outcome) {
        if (outcome) return;
        loop->post([weak, text = outcome.error()] {
            if (const auto shown = weak.upgrade()) shown->set_account_status_text(fmt::format("无法打开浏览器：{}", text));
        });
    });
}

void SetupHandlers::show_configuration_guide_when_idle() {
    if (guide_shown_) return;
    if (lock_recovering(*deps_.settings, "settings")->configuration_coach_complete) return;
    const auto window = window_.upgrade();
    if (!window) return;
    const bool idle = window->get_signed_in() && !window->get_onboarding_visible() && !window->get_settings_open() &&
                      !window->get_sign_in_open() && !window->get_hifi_cable_guide_open() &&
                      !window->get_virtual_device_prompt_visible() && !window->get_translating() &&
                      !window->get_venue_running() && !window->get_audio_preparation_pending() &&
                      window->get_active_mode() == 0;
    if (!idle) return;
    window->start_configuration_guide();
    // The window refuses while one of its own overlays is up; the next tick tries again.
    if (window->get_configuration_guide_visible()) guide_shown_ = true;
}

void SetupHandlers::finish_configuration_guide() {
    auto settings = lock_recovering(*deps_.settings, "settings");
    settings->configuration_coach_complete = true;
    (void)save_in_place(deps_.save, *settings, SettingsEdit::ConfigurationGuide);
}

void register_install_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers) {
    window.on_install_virtual_audio_devices([weak = std::weak_ptr(handlers)] {
        if (const auto self = weak.lock()) self->install_virtual_audio_devices();
    });
}

void register_usage_page_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers) {
    window.on_open_usage_page([weak = std::weak_ptr(handlers)] {
        if (const auto self = weak.lock()) self->open_usage_page();
    });
}

void register_finish_guide_handler(ui::MainWindow& window, const std::shared_ptr<SetupHandlers>& handlers) {
    window.on_finish_configuration_guide([weak = std::weak_ptr(handlers)] {
        if (const auto self = weak.lock()) self->finish_configuration_guide();
    });
}

std::unique_ptr<ui::UiTimer> start_configuration_guide_timer(ui::UiLoop& loop,
                                                             const std::shared_ptr<SetupHandlers>& handlers) {
    return loop.start_repeating(kConfigurationGuideInterval, [weak = std::weak_ptr(handlers)] {
        if (const auto self = weak.lock()) self->show_configuration_guide_when_idle();
    });
}

}  // namespace orvane
