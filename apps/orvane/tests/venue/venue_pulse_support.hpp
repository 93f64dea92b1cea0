// A venue on a private PulseAudio daemon: null sinks for the venue input and its speakers, a
// low-latency reader on every monitor (recorded to <daemon folder>/<sink>.f32), the process's
// audio controllers on that daemon, and the venue controller a test creates. Plus the checks
// the speaker recordings are read with.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/driver_tree.hpp"
#include "process_test_support.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_translation.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/providers/session.hpp"
#include "venue/controller.hpp"

namespace orvane::venue::testing {

// The samples louder than `level`: what a speaker recorded while it played.
inline std::vector<float> louder_than(std::span<const float> samples, float level) {
    std::vector<float> loud;
    for (const float s : samples) {
        if (std::abs(s) > level) loud.push_back(s);
    }
    return loud;
}

// How many dB stronger the `frequency` tone is in `a` than in `b`.
inline double tone_separation_db(std::span<const float> a, std::span<const float> b, double frequency) {
    return 20.0 * std::log10(platform::test::tone_amplitude(a, frequency) / platform::test::tone_amplitude(b, frequency));
}

template <class Base>
class VenuePulseFixture : public Base {
protected:
    // Call first in SetUp (then check HasFatalFailure): starts the daemon with these sinks.
    void start_pulse(const std::vector<std::string>& sinks) {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        process_audio_controllers().replace(std::nullopt, [] { return AudioController::spawn(); });
        set_driver_tree(platform::system_driver_tree());
        for (const auto& name : sinks) ASSERT_TRUE(load_sink(name));
        // A low-latency reader on every monitor, so no idle sink starts in 2-second blocks.
        for (const auto& name : sinks) {
            auto reader = daemon->record(name + ".monitor", monitor_file(name));
            ASSERT_TRUE(reader) << reader.error();
            readers.push_back(std::move(*reader));
        }
    }
    void TearDown() override {
        venue.reset();
        process_audio_controllers().replace(std::nullopt);
    }

    Status<std::string> load_sink(const std::string& name) {
        auto index = daemon->load_module("module-null-sink",
                                         {"sink_name=" + name, "sink_properties=device.description=" + name});
        if (!index) return fail(index.error());
        modules[name] = *index;
        return {};
    }

    std::filesystem::path monitor_file(const std::string& sink) const { return daemon->folder() / (sink + ".f32"); }

    // This process's streams on the daemon, recording ones included.
    std::size_t own_streams() {
        std::size_t count = daemon->sink_inputs_of(::getpid()).size();
        std::istringstream lines(daemon->pactl({"list", "source-outputs"}).out);
        const std::string own = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
        for (std::string line; std::getline(lines, line);) {
            if (line.find(own) != std::string::npos) ++count;
        }
        return count;
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::map<std::string, std::uint32_t> modules;
    std::vector<fakes::ChildProcess> readers;
    std::unique_ptr<VenueController> venue;
};

// The translation service fakes on 127.0.0.1 behind a test CA in `folder`, reached as the real
// hosts through ORVANE_TEST_RESOLVE, with the network sessions reach them by and the fakes'
// event lines.
class LoopbackServices {
public:
    // Call in SetUp (then check HasFatalFailure).
    void start(const std::filesystem::path& folder, fakes::FakeServiceKind kind, fakes::FakeTranslationOptions options) {
        static const std::vector<std::string> hosts = {"openspeech.bytedance.com", "dashscope-intl.aliyuncs.com",
                                                       "dashscope.aliyuncs.com"};
        const auto ca = fakes::TestCa::open_or_create(folder);
        const auto cert = ca.issue("services", fakes::CertRequest{.common_name = "fake services",
                                                                   .dns_names = hosts,
                                                                   .ip_addresses = {"127.0.0.1"},
                                                                   .expired = false});
        server.emplace(fakes::FakeServerOptions{.tls = cert, .behaviour = {}});
        options.report = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            events_ += line + "\n";
        };
        service = std::make_unique<fakes::FakeTranslationService>(*server, kind, std::move(options));
        std::string resolve;
        for (const std::string& host : hosts) {
            resolve += (resolve.empty() ? "" : ",") + host + ":443=127.0.0.1:" + std::to_string(server->port());
        }
        ::setenv("ORVANE_TEST_RESOLVE", resolve.c_str(), 1);
        ::setenv("ORVANE_EXTRA_CA_FILE", ca.cert_file().c_str(), 1);
        auto tls = net::TlsClientConfig::from_environment();
        ::unsetenv("ORVANE_TEST_RESOLVE");
        ::unsetenv("ORVANE_EXTRA_CA_FILE");
        ASSERT_TRUE(tls) << tls.error().display();
        network = std::make_shared<SessionNetwork>(SessionNetwork{std::move(*tls), nullptr, {}});
    }
    void stop() { service.reset(); }

    std::string event_lines() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t count_of(const std::string& needle) {
        const std::string text = event_lines();
        std::size_t count = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
        return count;
    }

private:
    // Declared before the service: its thread reports into them until the service is gone.
    std::mutex mutex_;
    std::string events_;

public:
    std::optional<fakes::FakeServer> server;
    std::unique_ptr<fakes::FakeTranslationService> service;
    std::shared_ptr<SessionNetwork> network;
};

}  // namespace orvane::venue::testing
