/*
 * Checks which devices are offered as choices, how listen preferences and capture selectors turn
 * into devices, and how streams open and end on them. The fixture adds both cables to the tree and
 * the library of CableLayerTest and mixes in ordinary, preferred, virtual and monitor devices. The
 * tests change the device lists, the routes or the failures first and then call free functions,
 * which work on that process-wide state.
 */
#include <gtest/gtest.h>

#include "cables_test_support.hpp"
#include "orvane/cables/device_choices.hpp"

namespace orvane {
namespace {

using test::memory_device;
using test::StderrCapture;

std::vector<std::string> ids_of(const std::vector<DeviceEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

class DeviceChoices : public test::CableLayerTest {
protected:
    // The base SetUp has to run first: it creates the memory and tree objects that the rest fills.
    void SetUp() override {
        CableLayerTest::SetUp();
        add_cables_to_tree();
        auto outputs = cable_outputs();
        outputs.push_back(memory_device("speakers", "Speakers", false, 44100));
        // The preferred device is not the first ordinary one, in the outputs as in the inputs, so
        // a default taken by flag and one taken by position give different ids.
        outputs.push_back(memory_device("headset", "Headset", true));
        // This one has no node on the tree, so only its id or name can mark it as a virtual
        // device.
        outputs.push_back(memory_device("vbcable", "CABLE Input (VB-Audio Virtual Cable)"));
        memory->set_devices(StreamDirection::Output, outputs);
        auto inputs = cable_inputs();
        inputs.push_back(memory_device("mic", "Test Microphone"));
        inputs.push_back(memory_device("mic2", "USB Microphone", true));
        inputs.push_back(memory_device("mic.monitor", "Monitor of mic feed"));
        tree->add_monitor("mic.monitor");
        memory->set_devices(StreamDirection::Input, inputs);
    }
};

TEST_F(DeviceChoices, NeverHoldCableEndsMonitorsOrVirtualDevicesEvenWithoutRoutes) {
    auto outputs = list_output_devices();
    ASSERT_TRUE(outputs) << outputs.error();
    EXPECT_EQ(ids_of(*outputs), (std::vector<std::string>{"speakers", "headset"}));
    EXPECT_EQ((*outputs)[0], (DeviceEntry{"speakers", "Speakers", "speakers", 44100}));
    auto inputs = list_input_devices();
    ASSERT_TRUE(inputs) << inputs.error();
    EXPECT_EQ(ids_of(*inputs), (std::vector<std::string>{"mic", "mic2"}));
    // The raw list keeps everything.
    EXPECT_EQ(list_devices_of_kind(true)->size(), 7u);
}

// headset and mic are ordinary devices without a cable driver; being named in a route is enough to
// drop them from the choices.
TEST_F(DeviceChoices, RouteEndpointsAreLeftOutToo) {
    ASSERT_TRUE(set_windows_audio_routes({"headset", "mic", "", ""}));
    EXPECT_EQ(ids_of(*list_output_devices()), (std::vector<std::string>{"speakers"}));
    EXPECT_EQ(ids_of(*list_input_devices()), (std::vector<std::string>{"mic2"}));
}

TEST_F(DeviceChoices, DefaultsFollowTheDefaultFlagThenTheFirstChoice) {
    EXPECT_EQ(default_microphone_id(), "mic2");
    EXPECT_EQ(default_listen_output(), "headset");
    memory->set_devices(StreamDirection::Input, {memory_device("mic", "Test Microphone"), memory_device("m3", "Mic 3")});
    EXPECT_EQ(default_microphone_id(), "mic") << "no choice marked default";
}

// With nothing but cable ends and monitors listed, the choices are empty but reading them is no
// error. The default lookups give nullopt, while resolving or opening a device gives an error
// text.
TEST_F(DeviceChoices, OnlyVirtualDevicesCountAsNoDevices) {
    memory->set_devices(StreamDirection::Output, cable_outputs());
    memory->set_devices(StreamDirection::Input, cable_inputs());
    EXPECT_TRUE(list_output_devices()->empty());
    EXPECT_EQ(default_input_device(), std::nullopt);
    EXPECT_EQ(resolve_listen_output("default").error(), "no physical output available");
    EXPECT_EQ(default_listen_output(), std::nullopt);
    auto sender = CaptureSender::create(4);
    EXPECT_EQ(open_capture_stream_on("Test Microphone", sender, 0).error(), "speak input unavailable: Test Microphone");
}

TEST_F(DeviceChoices, ListenOutputPreferencesResolveOrGiveTheirTexts) {
    struct Case {
        const char* preference;
        const char* id;     // resolved id
        const char* error;  // or error
    };
    const Case cases[] = {
        {"default", "headset", nullptr},
        {"uid:speakers", "speakers", nullptr},
        {"uid:OrvaneMeetingBus", nullptr, "selected physical output unavailable: OrvaneMeetingBus"},
        {"uid:gone", nullptr, "selected physical output unavailable: gone"},
        {"uid:", nullptr, "invalid listen output preference"},
        {"uid", nullptr, "invalid listen output preference"},
        {"defaults", nullptr, "invalid listen output preference"},
        {"Default", nullptr, "invalid listen output preference"},
        {"", nullptr, "invalid listen output preference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference);
        const auto resolved = resolve_listen_output(c.preference);
        const std::string_view preference(c.preference);
        // The rule for the syntax alone: the exact word default, or uid: with at least one
        // character after it, hence a length above 4. uid:gone passes although no such device is
        // listed, so a valid preference can still fail to resolve.
        const bool valid = preference == "default" || (preference.starts_with("uid:") && preference.size() > 4);
        EXPECT_EQ(validate_listen_output_preference(preference).has_value(), valid);
        if (c.id != nullptr) {
            ASSERT_TRUE(resolved) << resolved.error();
            EXPECT_EQ(resolved->id, c.id);
        } else {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error(), c.error);
        }
    }
}

TEST_F(DeviceChoices, AControllerErrorWinsOverAnInvalidPreference) {
    memory->fail_enumerate(StreamDirection::Output, -1);
    // bogus is invalid as well, but the device listing is read first and its error is the one
    // returned.
    const auto resolved = resolve_listen_output("bogus");
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), "cubeb enumerate: Error");
    StderrCapture err;
    // This variant turns the error into an empty list and a line on stderr, so its caller cannot
    // tell a failed listing from having no devices.
    EXPECT_TRUE(list_output_devices_or_log().empty());
    err.restore();
    EXPECT_TRUE(err.contains("ORVANE_DEVICES cubeb enumerate: Error\n")) << err.text();
}

TEST_F(DeviceChoices, CaptureSelectorsMatchUserChoicesOnly) {
    auto sender = CaptureSender::create(4);
    struct Case {
        const char* selector;
        const char* device;  // opened device
        const char* error;
    };
    // uid: selects by id, anything else by name: Test Microphone opens mic, while the bare id mic
    // matches no name. The error repeats the selector without uid:, and a cable end or a monitor
    // gives the same text as a device that is not listed.
    const Case cases[] = {
        {"uid:mic", "mic", nullptr},
        {"Test Microphone", "mic", nullptr},
        {"uid:", nullptr, "speak input unavailable: "},
        {"uid:OrvaneVirtualMic.capture", nullptr, "speak input unavailable: OrvaneVirtualMic.capture"},
        {"OrvaneMeetingBus (Orvane input)", nullptr, "speak input unavailable: OrvaneMeetingBus (Orvane input)"},
        {"uid:mic.monitor", nullptr, "speak input unavailable: mic.monitor"},
        {"mic", nullptr, "speak input unavailable: mic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        auto opened = open_capture_stream_on(c.selector, sender, 0);
        if (c.device != nullptr) {
            ASSERT_TRUE(opened) << opened.error();
            EXPECT_EQ(opened->device().id, c.device);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error(), c.error);
        }
    }
}

// The lookup among the choices does not pick one of the two; the refusal comes from the
// controller, and only a part of its text is compared.
TEST_F(DeviceChoices, TwoChoicesWithOneNameLetTheControllerRefuse) {
    memory->set_devices(StreamDirection::Input,
                        {memory_device("a", "Same Mic"), memory_device("b", "Same Mic")});
    auto opened = open_capture_stream_on("Same Mic", CaptureSender::create(4), 0);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().find("ambiguous device selection"), std::string::npos) << opened.error();
}

// Unlike the capture side, playback opens by plain id and without the filter of user choices, so a
// cable end is accepted.
TEST_F(DeviceChoices, APlaybackStreamOpensOnAnyEndpoint) {
    auto opened = open_playback_stream_on("OrvaneMeetingBus", PlaybackQueue::create(4800));
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(opened->device().id, "OrvaneMeetingBus");
}

// Removing an endpoint from the tree ends the streams on it without a change to the library's
// device list. The match is by id and by direction: removing a capture end called speakers leaves
// the playback stream running, removing the render end ends it.
TEST_F(DeviceChoices, ARemovedDeviceEndsItsStreamsAtOnce) {
    auto speaker = open_playback_stream_on("speakers", PlaybackQueue::create(4800));
    auto bus = open_playback_stream_on("OrvaneMeetingBus", PlaybackQueue::create(4800));
    ASSERT_TRUE(speaker && bus);
    tree->remove_endpoint("OrvaneMeetingBus");
    EXPECT_TRUE(bus->has_ended());
    EXPECT_EQ(bus->status()->state.load(), static_cast<std::uint8_t>(StreamState::DeviceChanged));
    EXPECT_FALSE(speaker->has_ended());
    // A capture end of the same name is another device.
    tree->add_endpoint("speakers", test::EndpointKind::Capture, std::nullopt);
    tree->remove_endpoint("speakers");
    EXPECT_FALSE(speaker->has_ended());
    tree->add_endpoint("speakers", test::EndpointKind::Render, std::nullopt);
    tree->remove_endpoint("speakers");
    EXPECT_TRUE(speaker->has_ended());
}

}  // namespace
}  // namespace orvane
