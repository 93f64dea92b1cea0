// The venue page on a headless main window and a manual UI loop, as tests install it: the
// settings file, HOME and the archive in temporary folders, the shared keys, the installation,
// the tick, and the window's values by name.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "binding_test_support.hpp"
#include "bindings/venue/venue_page.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/ui/list_model.hpp"
#include "settings_test_support.hpp"
#include "window_access.hpp"

namespace orvane::test {

inline std::vector<std::string> labels_of(const std::shared_ptr<ui::ListModel>& model) {
    std::vector<std::string> labels;
    if (!model) return labels;
    for (int i = 0; i < model->count(); ++i) labels.push_back(model->cell(i).toString().toStdString());
    return labels;
}

inline venue::ThreadSpawner named_threads() {
    return [](std::string name, std::function<void()> body) { return spawn_named_thread(std::move(name), std::move(body)); };
}

class VenuePageDriver {
public:
    using Prop = ui::Prop;

    ~VenuePageDriver() { release(); }

    // The window over `initial` (written to settings.toml first), signed in, with HOME and the
    // archive in a temporary folder; the bindings to complete and install.
    VenueBindings prepare(Settings initial, bool personal) {
        harness.emplace(std::move(initial));
        harness->store_initial();
        env.set("HOME", home.path().string()).set("USERPROFILE", std::nullopt);
        auto loaded = Archive::load(archive_folder());
        EXPECT_TRUE(loaded) << loaded.error().display();
        if (loaded) archive = std::make_shared<SharedArchive>(std::move(*loaded));
        harness->window->set_signed_in(true);
        VenueBindings b;
        b.window = ui::WeakWindow(harness->window);
        b.loop = harness->loop;
        b.settings = harness->settings;
        b.keys = keys;
        b.archive = archive;
        b.personal_access = std::make_shared<Guarded<bool>>(personal);
        b.services = default_venue_services();
        b.services.save = harness->save;
        return b;
    }

    // Installs and ticks until the first catalog has arrived.
    ::testing::AssertionResult install(VenueBindings bindings, VenueInstallOptions options) {
        auto installed = venue_catalog_install(*harness->window, std::move(bindings), std::move(options));
        if (!installed) return ::testing::AssertionFailure() << installed.error();
        installation.emplace(std::move(*installed));
        if (!tick_until([&] { return labels_of(model(Prop::venue_output_devices)).size() > 1; })) {
            return ::testing::AssertionFailure() << "no catalog arrived";
        }
        return ::testing::AssertionSuccess();
    }

    // The installation first (its controller stops), then the window and its handlers.
    void release() {
        installation.reset();
        harness.reset();
    }

    // Ticks (150 ms of the manual clock each) until `done`, within a real-time limit.
    bool tick_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            harness->loop->advance(kVenueTickInterval);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void tick() { harness->loop->advance(kVenueTickInterval); }

    ui::MainWindow& window() { return *harness->window; }
    std::string text(Prop prop) { return ui::WindowAccess::text(window(), prop); }
    bool flag(Prop prop) { return ui::WindowAccess::flag(window(), prop); }
    int number(Prop prop) { return ui::WindowAccess::number(window(), prop); }
    double real(Prop prop) { return ui::WindowAccess::real(window(), prop); }
    std::shared_ptr<ui::ListModel> model(Prop prop) { return ui::WindowAccess::model(window(), prop); }
    venue::VenueController& controller() { return *installation->controller; }
    bool running() { return controller().snapshot().phase == venue::VenuePhase::Running; }
    std::filesystem::path archive_folder() const { return home.path() / "sessions"; }

    // The JSON of the venue record the page started (discarded when unreadable).
    nlohmann::json venue_record() {
        std::ifstream in(archive_folder() / (text(Prop::venue_session_id) + ".json"));
        return nlohmann::json::parse(in, nullptr, false);
    }

    TempDir home;
    ScopedEnv env;
    std::optional<WindowHarness> harness;
    SharedProviderKeys keys =
        std::make_shared<Guarded<ProviderKeys>>(ProviderKeys{"doubao-secret", {}, {}, "qwen-secret", {}});
    std::shared_ptr<SharedArchive> archive;
    std::optional<VenueInstallation> installation;
};

}  // namespace orvane::test
