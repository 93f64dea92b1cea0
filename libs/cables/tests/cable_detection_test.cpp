// Detection of the two cable drivers: the rules on the in-memory tree and library, then the
// same outcomes on a private sound server with the cables as the device model has them.
#include <gtest/gtest.h>

#include <functional>

#include "cables_test_support.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane {
namespace {

using platform::DriverNodeStatus;
using platform::EndpointKind;
using platform::kFormFactorSpeakers;
using test::memory_device;
using Kind = CableDriverStatus::Kind;

// One entry per cable end, id:rate:channels, joined with '|' and in the order of the whole
// entries: '.' sorts before ':', so OrvaneMeetingBus.capture stands ahead of OrvaneMeetingBus,
// which an order by id alone would put first.
constexpr char kReadyFingerprint[] =
    "OrvaneMeetingBus.capture:48000:2|OrvaneMeetingBus:48000:2|OrvaneVirtualMic.capture:48000:2|"
    "OrvaneVirtualMic:48000:2";

class CableDetection : public test::CableLayerTest {
protected:
    // The cables with speaker render ends; `listen_capture_rate` and the tree edits vary.
    struct Fixture {
        std::uint32_t listen_render_rate = 48000;
        std::uint32_t listen_capture_rate = 48000;
        bool speak_form_factor = true;
        // A value-initialised status stands for a running driver node: the row that edits nothing
        // expects both cables ready.
        DriverNodeStatus speak_status{};
        bool extra_speak_render_16ch = false;
        bool extra_speak_render_stereo = false;
        bool duplicate_listen_node = false;
    };

    // Describes both cables twice, as nodes and endpoints on the tree and as devices in the
    // library, joined by the same id strings. It adds to the tree and never clears it, so it needs
    // a fresh tree for every call; a second call on the same tree would put each hardware id on
    // two nodes.
    void install(const Fixture& f) {
        const auto speak = tree->add_node("orvane-speak-cable", {"VBAudioVACWDM"}, f.speak_status);
        // With nullopt the form factor property is absent, and the cable is then expected to be
        // not ready although both of its ends exist.
        tree->add_endpoint("OrvaneVirtualMic", EndpointKind::Render, speak,
                           f.speak_form_factor ? std::optional<std::uint32_t>(kFormFactorSpeakers) : std::nullopt);
        tree->add_endpoint("OrvaneVirtualMic.capture", EndpointKind::Capture, speak);
        tree->add_monitor("OrvaneVirtualMic.monitor");
        // The id is in lower case here and in mixed case on the second listen node below, so the
        // duplicate is only found if ids are compared without regard to case.
        const auto listen = tree->add_node("orvane-listen-cable", {"vbaudiohfvaio"});
        tree->add_endpoint("OrvaneMeetingBus", EndpointKind::Render, listen, kFormFactorSpeakers);
        tree->add_endpoint("OrvaneMeetingBus.capture", EndpointKind::Capture, listen);
        tree->add_monitor("OrvaneMeetingBus.monitor");
        if (f.duplicate_listen_node) tree->add_node("orvane-listen-cable-2", {"VBAudioHFVAIO"});

        std::vector<MemoryDevice> outputs{memory_device("Speakers", "Speakers"),
                                                memory_device("OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)"),
                                                memory_device("OrvaneMeetingBus", "OrvaneMeetingBus", false,
                                                              f.listen_render_rate)};
        if (f.extra_speak_render_16ch) {
            tree->add_endpoint("OrvaneVirtualMic16", EndpointKind::Render, speak, kFormFactorSpeakers);
            outputs.push_back(test::device("OrvaneVirtualMic16", "OrvaneVirtualMic 16ch", 16));
        }
        if (f.extra_speak_render_stereo) {
            tree->add_endpoint("OrvaneVirtualMic2", EndpointKind::Render, speak, kFormFactorSpeakers);
            outputs.push_back(memory_device("OrvaneVirtualMic2", "OrvaneVirtualMic 2"));
        }
        memory->set_devices(StreamDirection::Output, outputs);
        memory->set_devices(StreamDirection::Input,
                            {memory_device("Mic", "Microphone"),
                             memory_device("OrvaneVirtualMic.capture", "OrvaneVirtualMic"),
                             memory_device("OrvaneVirtualMic.monitor", "Monitor of OrvaneVirtualMic"),
                             memory_device("OrvaneMeetingBus.capture", "OrvaneMeetingBus (Orvane input)", false,
                                           f.listen_capture_rate),
                             memory_device("OrvaneMeetingBus.monitor", "Monitor of OrvaneMeetingBus")});
    }

    // Hands a test a plain value instead of a result. EXPECT is used because ASSERT needs a
    // function returning void; on an error the failure is recorded and an empty detection is
    // returned, so the caller's own checks still run on a valid object.
    AudioDriverDetection detect() {
        auto detection = detect_audio_driver_identities();
        EXPECT_TRUE(detection) << detection.error();
        return detection ? std::move(*detection) : AudioDriverDetection{};
    }
};

TEST_F(CableDetection, NothingInstalledStillListsEveryEndpoint) {
    memory->set_devices(StreamDirection::Output, {memory_device("Speakers", "Speakers")});
    memory->set_devices(StreamDirection::Input,
                        {memory_device("Mic", "Microphone"), memory_device("Speakers.monitor", "Monitor")});
    // The tree is what marks the input as a monitor. Three devices are listed, and the monitor is
    // missing from the two endpoints expected below.
    tree->add_monitor("Speakers.monitor");

    const auto detection = detect();
    EXPECT_EQ(detection.vb_cable, CableDriverStatus::not_installed());
    EXPECT_EQ(detection.hifi_cable, CableDriverStatus::not_installed());
    EXPECT_TRUE(detection.routes.all_empty());
    ASSERT_EQ(detection.endpoints.size(), 2u);
    EXPECT_EQ(detection.endpoints[0].id, "Mic");
    EXPECT_EQ(detection.endpoints[1].id, "Speakers");
    EXPECT_EQ(driver_identity_fingerprint(detection), "");
}

// Each row starts from a working pair of cables, applies its edit and states the status and the
// routes of both. A cable with a problem loses its two route ids while the other keeps its own;
// the exception is a rate mismatch, where the ends are still identified and the routes stay
// filled.
TEST_F(CableDetection, RulesOfOneDriver) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> edit;
        CableDriverStatus vb;
        CableDriverStatus hifi;
        WindowsAudioRoutes routes;
    };
    const WindowsAudioRoutes both = cable_routes();
    const WindowsAudioRoutes listen_only{"", "", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"};
    const WindowsAudioRoutes speak_only{"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "", ""};
    const Case cases[] = {
        {"both ready", [](Fixture&) {}, CableDriverStatus::ready(), CableDriverStatus::ready(), both},
        {"capture end at 44100 Hz", [](Fixture& f) { f.listen_capture_rate = 44100; }, CableDriverStatus::ready(),
         CableDriverStatus::needs_attention(
             "Hi-Fi Cable sample rates differ (48000 / 44100 Hz); set both ends to stereo 48 kHz in mmsys.cpl"),
         both},
        {"both listen rates 0",
         [](Fixture& f) {
             // Equal rates alone do not satisfy the rule: 0 and 0 match, and the cable still needs
             // attention.
             f.listen_capture_rate = 0;
             f.listen_render_rate = 0;
         },
         CableDriverStatus::ready(),
         CableDriverStatus::needs_attention(
             "Hi-Fi Cable sample rates differ (0 / 0 Hz); set both ends to stereo 48 kHz in mmsys.cpl"),
         both},
        {"restart pending, not started",
         [](Fixture& f) { f.speak_status = DriverNodeStatus{false, platform::kProblemNeedRestart, true}; },
         CableDriverStatus::restart_required(), CableDriverStatus::ready(), listen_only},
        {"not started", [](Fixture& f) { f.speak_status = DriverNodeStatus{false, 0, false}; },
         CableDriverStatus::needs_attention(kDriverNotStartedText), CableDriverStatus::ready(), listen_only},
        {"render end without speaker form factor", [](Fixture& f) { f.speak_form_factor = false; },
         CableDriverStatus::not_ready(), CableDriverStatus::ready(), listen_only},
        {"16-channel render end is ignored", [](Fixture& f) { f.extra_speak_render_16ch = true; },
         CableDriverStatus::ready(), CableDriverStatus::ready(), both},
        {"two stereo render ends", [](Fixture& f) { f.extra_speak_render_stereo = true; },
         CableDriverStatus::needs_attention(kAmbiguousCableEndpointsText), CableDriverStatus::ready(), listen_only},
        {"the listen id on two nodes", [](Fixture& f) { f.duplicate_listen_node = true; }, CableDriverStatus::ready(),
         CableDriverStatus::needs_attention(kDuplicateDriverText), speak_only},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once for this test. It runs again for each row so that
        // install() gets an empty tree; otherwise the second row would find two nodes with the
        // speak cable's id and report a duplicate driver instead of its own outcome.
        SetUp();
        Fixture fixture;
        c.edit(fixture);
        install(fixture);
        const auto detection = detect();
        EXPECT_EQ(detection.vb_cable.describe(), c.vb.describe());
        EXPECT_EQ(detection.hifi_cable.describe(), c.hifi.describe());
        EXPECT_EQ(detection.routes, c.routes);
        // The fingerprint depends on both cables: one that is not ready empties it, even where the
        // routes are complete, as in the rows with bad listen rates.
        EXPECT_EQ(driver_identity_fingerprint(detection),
                  c.vb.is_ready() && c.hifi.is_ready() ? std::string(kReadyFingerprint) : std::string());
        TearDown();
    }
}

// Tests the reach of detection from both sides of its limit. Near and Far are on the tree the
// whole time; the library's output list decides which of them counts as an end of the cable, so an
// endpoint needs both a place under the driver and a listed device.
TEST_F(CableDetection, AnEndpointNineLevelsBelowItsDriverIsNotAMember) {
    const auto speak = tree->add_node("orvane-speak-cable", {"VBAudioVACWDM"});
    // Seven plain nodes between the driver and the render end's parent: the driver node is
    // then the render end's eighth ancestor; one more puts it out of reach.
    auto chain = [&](std::size_t depth) {
        std::size_t parent = speak;
        // The depth is part of the name, so the two chains have distinct nodes: level-0-7 in one,
        // level-0-8 in the other.
        for (std::size_t i = 0; i < depth; ++i) parent = tree->add_node("level-" + std::to_string(i) + "-" +
                                                                             std::to_string(depth), {}, {}, parent);
        return parent;
    };
    tree->add_endpoint("Near", EndpointKind::Render, chain(7), kFormFactorSpeakers);
    tree->add_endpoint("Far", EndpointKind::Render, chain(8), kFormFactorSpeakers);
    tree->add_endpoint("Capture", EndpointKind::Capture, speak);
    memory->set_devices(StreamDirection::Input, {memory_device("Capture", "Capture")});

    // Far hangs below level-7-8, so its ancestors are eight plain nodes and then the driver as the
    // ninth. The driver is found with its capture end only, hence not ready rather than not
    // installed.
    memory->set_devices(StreamDirection::Output, {memory_device("Far", "Far")});
    EXPECT_EQ(detect().vb_cable, CableDriverStatus::not_ready());
    memory->set_devices(StreamDirection::Output, {memory_device("Near", "Near")});
    const auto near = detect();
    EXPECT_EQ(near.vb_cable, CableDriverStatus::ready());
    EXPECT_EQ(near.routes.speak_render_id, "Near");
}

TEST_F(CableDetection, AHardwareIdPropertyOverTheLimitHidesTheNode) {
    std::vector<std::string> ids{"VBAudioVACWDM"};
    // In UTF-16 with its NULs the property takes 14 + 2101 + 1 = 2116 units, or 4232 bytes. It is
    // dropped as a whole, so the matching first id is lost with it and the driver counts as not
    // installed even though both ends are present.
    ids.emplace_back(2100, 'x');
    const auto speak = tree->add_node("orvane-speak-cable", ids);
    tree->add_endpoint("OrvaneVirtualMic", EndpointKind::Render, speak, kFormFactorSpeakers);
    tree->add_endpoint("OrvaneVirtualMic.capture", EndpointKind::Capture, speak);
    memory->set_devices(StreamDirection::Output, {memory_device("OrvaneVirtualMic", "OrvaneVirtualMic")});
    memory->set_devices(StreamDirection::Input, {memory_device("OrvaneVirtualMic.capture", "OrvaneVirtualMic")});
    EXPECT_EQ(detect().vb_cable, CableDriverStatus::not_installed());
}

TEST_F(CableDetection, ReadErrorsOfTheTreeAndTheController) {
    // Three attempts are made on a changing tree, so three queued failures use them all up. With
    // two, as in the next step, the third attempt succeeds.
    tree->fail_next_snapshots(3, platform::DriverTreeError::Kind::Changed);
    auto changed = detect_audio_driver_identities();
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "Audio devices changed during detection; refresh again");

    tree->fail_next_snapshots(2, platform::DriverTreeError::Kind::Changed);
    EXPECT_TRUE(detect_audio_driver_identities());

    // A single failure of this kind ends the detection; if it were retried, the next snapshot
    // would succeed and no error would come back.
    tree->fail_next_snapshots(1, platform::DriverTreeError::Kind::Unavailable);
    auto unavailable = detect_audio_driver_identities();
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error(), "Cannot enumerate Windows audio driver identities");

    // The tree is readable again here, so the error comes from listing the devices. rfind with
    // position 0 can match only at the start, which makes the check below a prefix test.
    memory->fail_enumerate(StreamDirection::Output, LibraryCode{-1});
    auto listing = detect_audio_driver_identities();
    ASSERT_FALSE(listing);
    EXPECT_EQ(listing.error().rfind("cubeb enumerate: ", 0), 0u) << listing.error();
}

// The same outcomes with the cables on a real sound server.
class PulseCableDetection : public test::PulseLayerTest {
protected:
    AudioDriverDetection detect() {
        auto detection = detect_audio_driver_identities();
        EXPECT_TRUE(detection) << detection.error();
        return detection ? std::move(*detection) : AudioDriverDetection{};
    }
};

TEST_F(PulseCableDetection, NoCables) {
    ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
    const auto detection = detect();
    EXPECT_EQ(detection.vb_cable, CableDriverStatus::not_installed());
    EXPECT_EQ(detection.hifi_cable, CableDriverStatus::not_installed());
    EXPECT_TRUE(detection.routes.all_empty());
    // PulseAudio gives every sink a monitor source. The count of one shows that it is left out
    // here too, this time without the test marking it.
    ASSERT_EQ(detection.endpoints.size(), 1u);
    EXPECT_EQ(detection.endpoints[0].id, "Speakers");
}

TEST_F(PulseCableDetection, BothCablesReady) {
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::listen()));
    const auto detection = detect();
    EXPECT_EQ(detection.vb_cable, CableDriverStatus::ready());
    EXPECT_EQ(detection.hifi_cable, CableDriverStatus::ready());
    EXPECT_EQ(detection.routes, (WindowsAudioRoutes{"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus",
                                                    "OrvaneMeetingBus.capture"}));
    EXPECT_EQ(driver_identity_fingerprint(detection), kReadyFingerprint);
}

TEST_F(PulseCableDetection, CaptureEndAt44100Hz) {
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::speak()));
    auto listen = fakes::CableSpec::listen();
    listen.capture_rate = 44100;
    ASSERT_TRUE(daemon->add_cable(listen));
    const auto detection = detect();
    EXPECT_EQ(detection.hifi_cable.describe(),
              "NeedsAttention(Hi-Fi Cable sample rates differ (48000 / 44100 Hz); set both ends to stereo 48 kHz in "
              "mmsys.cpl)");
    EXPECT_EQ(detection.routes.listen_render_id, "OrvaneMeetingBus");
    EXPECT_EQ(detection.routes.listen_capture_id, "OrvaneMeetingBus.capture");
    EXPECT_EQ(driver_identity_fingerprint(detection), "");
}

TEST_F(PulseCableDetection, RestartPending) {
    auto speak = fakes::CableSpec::speak();
    // The state travels as a device property on the server, and the system's driver tree has to
    // turn it into a node status before detection can report it.
    speak.extra_properties = {"orvane.driver_status=need-restart"};
    ASSERT_TRUE(daemon->add_cable(speak));
    EXPECT_EQ(detect().vb_cable, CableDriverStatus::restart_required());
}

}  // namespace
}  // namespace orvane
