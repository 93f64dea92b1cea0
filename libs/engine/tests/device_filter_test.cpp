/*
 * Checks the filter that takes virtual audio devices out of a device list. The decision rests on a
 * device's name and its unique id, and either can be enough. One test walks a table of such pairs
 * through the decision; the other checks that the list form keeps the order and the fields of what
 * remains.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/engine/device_filter.hpp"

namespace orvane {
namespace {

TEST(VirtualDeviceFilter, RemovesVirtualDevicesByUniqueIdAndName) {
    struct Case {
        std::string_view name;
        std::string_view uid;
        bool virtual_device;
    };
    // Rows with the id "x" leave the decision to the name, and rows named "Some device" leave it
    // to the id. "Headphones (Hi-Fi Audio)" shows that "Hi-Fi" without the word "Cable" is not
    // enough.
    const Case cases[] = {
        {"CABLE Output (VB-Audio Virtual Cable)", "alsa_input.cable", true},
        {"Hi-Fi Cable Input (VB-Audio Hi-Fi Cable)", "x", true},
        {"Headphones (Hi-Fi Audio)", "x", false},
        {"Speakers (Realtek(R) Audio)", "alsa_output.pci", false},
        {"VoiceMeeter Input", "x", true},
        {"CABLE-A Input", "x", true},
        {"cable-b output", "x", true},
        {"HiFi Cable Output", "x", true},
        {"Virtual Cable 2", "x", true},
        {"Cable Input", "x", true},
        {"OrvaneVirtualMic", "OrvaneVirtualMic", true},
        {"Meeting (OrvaneMeetingBus)", "x", true},
        {"RuvodoVirtualAudio 2ch", "x", true},
        // The program's own device names count only as written.
        {"orvanevirtualmic", "orvanevirtualmic", false},
        {"ORVANEMEETINGBUS", "x", false},
        {"orvanevirtualmic", "OrvaneVirtualMic2ch_UID", true},
        {"Some device", "OrvaneMeetingBus2ch_UID", true},
        {"Some device", "RuvodoVirtualAudio2ch_UID", true},
        {"Some device", "ruvodovirtualaudio2ch_uid", false},
        // Only ASCII letters are lower-cased: a full-width "Ｃ" is not a "c".
        {"Ｃable Input", "x", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_virtual_device(c.name, c.uid), c.virtual_device);
    }
}

TEST(VirtualDeviceFilter, KeepsTheOtherEntriesWholeAndInOrder) {
    const std::vector<DeviceEntry> devices = {
        {"a", "Speakers (Realtek(R) Audio)", "a", 48000},
        {"b", "CABLE Input (VB-Audio Virtual Cable)", "b", 44100},
        {"c", "USB Microphone", "c", 16000},
        {"d", "Virtual", "OrvaneVirtualMic2ch_UID", 48000},
    };
    // Compared after the call to show that the filter leaves the list it was given alone.
    const std::vector<DeviceEntry> input = devices;
    EXPECT_EQ(filter_devices_by_name(devices),
              (std::vector<DeviceEntry>{{"a", "Speakers (Realtek(R) Audio)", "a", 48000},
                                        {"c", "USB Microphone", "c", 16000}}));
    EXPECT_EQ(devices, input);
    EXPECT_TRUE(filter_devices_by_name({}).empty());
    // devices[3] has the plain name "Virtual", but its id is one that the table above also lists
    // as virtual. With both entries removed the result is an empty list, not an error.
    EXPECT_TRUE(filter_devices_by_name(std::vector<DeviceEntry>{devices[1], devices[3]}).empty());
}

}  // namespace
}  // namespace orvane
