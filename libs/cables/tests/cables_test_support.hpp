// Fixtures of the cable layer's tests: the process-wide controller over the in-memory audio
// library, an in-memory driver tree with the two cables, and an empty route registry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_test_support.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane::test {

using platform::EndpointKind;
using platform::MemoryDriverTree;

// A stereo device of the in-memory library, marked the system's preferred one when asked.
inline MemoryDevice memory_device(std::string id, std::string name, bool preferred = false,
                                  std::uint32_t rate = 48000) {
    MemoryDevice d = device(std::move(id), std::move(name), 2, rate);
    d.preferred = preferred;
    return d;
}

// Installs a fresh MemoryAudio controller, a fresh MemoryDriverTree and an empty registry as
// the process's; the test adds devices and nodes.
class CableLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory = MemoryAudio::create();
        auto spawned = AudioController::spawn_with(memory->factory());
        ASSERT_TRUE(spawned) << spawned.error().display();
        process_audio_controllers().replace(std::move(*spawned));
        tree = MemoryDriverTree::create();
        set_driver_tree(tree);
        // Takes over a registry an earlier test left poisoned.
        process_windows_audio_routes().with_lock([] {});
        ASSERT_TRUE(set_windows_audio_routes({}));
    }

    void TearDown() override {
        process_audio_controllers().replace(std::nullopt);
        set_driver_tree(nullptr);
        process_windows_audio_routes().with_lock([] {});
        (void)set_windows_audio_routes({});
    }

    // Both cables as the device model has them: on the tree (a node per cable, the two ends
    // below it) and in the audio library (sinks, remap sources and the sinks' monitors).
    void add_cables_to_tree() {
        const auto speak = tree->add_node("orvane-speak-cable", {"VBAudioVACWDM"});
        tree->add_endpoint("OrvaneVirtualMic", EndpointKind::Render, speak);
        tree->add_endpoint("OrvaneVirtualMic.capture", EndpointKind::Capture, speak);
        tree->add_monitor("OrvaneVirtualMic.monitor");
        const auto listen = tree->add_node("orvane-listen-cable", {"VBAudioHFVAIO"});
        tree->add_endpoint("OrvaneMeetingBus", EndpointKind::Render, listen);
        tree->add_endpoint("OrvaneMeetingBus.capture", EndpointKind::Capture, listen);
        tree->add_monitor("OrvaneMeetingBus.monitor");
    }

    std::vector<MemoryDevice> cable_outputs() const {
        return {memory_device("OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)"),
                memory_device("OrvaneMeetingBus", "OrvaneMeetingBus")};
    }
    std::vector<MemoryDevice> cable_inputs() const {
        return {memory_device("OrvaneVirtualMic.capture", "OrvaneVirtualMic"),
                memory_device("OrvaneVirtualMic.monitor", "Monitor of OrvaneVirtualMic (Orvane output)"),
                memory_device("OrvaneMeetingBus.capture", "OrvaneMeetingBus (Orvane input)"),
                memory_device("OrvaneMeetingBus.monitor", "Monitor of OrvaneMeetingBus")};
    }

    static WindowsAudioRoutes cable_routes() {
        return {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"};
    }

    std::shared_ptr<MemoryAudio> memory;
    std::shared_ptr<MemoryDriverTree> tree;
};

// The process's controller (cubeb), driver tree and registry on a private PulseAudio daemon
// started for the test, without devices.
class PulseLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        process_audio_controllers().replace(std::nullopt, [] { return AudioController::spawn(); });
        set_driver_tree(platform::system_driver_tree());
        process_windows_audio_routes().with_lock([] {});
        ASSERT_TRUE(set_windows_audio_routes({}));
    }
    void TearDown() override { process_audio_controllers().replace(std::nullopt); }

    std::unique_ptr<fakes::PulseDaemon> daemon;
};

}  // namespace orvane::test
