/*
 * Checks how a record of four endpoint ids becomes usable cables: validation, storage in a
 * registry, resolution against device lists, and detection from a driver tree. The first tests
 * work on local values, while the fixture tests go through the process-wide registry and in-memory
 * devices, where a route must be set before a cable can be opened. Failures are compared by exact
 * text, so a changed message breaks these tests. Two registries, one for routes and one for the
 * audio controller, are also checked for staying poisoned after a panic. The last test covers the
 * rule that decides whether a selected device has changed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "cables_test_support.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using test::CableLayerTest;
using test::EndpointKind;
using test::memory_device;

// Returned unchanged by get() on an empty registry and by opening the Speak output without routes,
// so both are compared with this one text.
constexpr const char* kEmptyRegistry =
    "Open Settings > Audio devices to detect VB-CABLE and follow the Hi-Fi Cable setup guide; system/app capture "
    "remains available";

// The name stays empty unless given, so no test that relies on the default can pass by matching a
// device name.
AudioDeviceInfo info(std::string id, StreamDirection direction, std::uint32_t rate = 48000, std::uint16_t channels = 2,
                     std::string name = "") {
    return AudioDeviceInfo{std::move(id), std::move(name), rate, channels, direction, false};
}

TEST(WindowsAudioRoutesValidation, EveryRuleGivesItsText) {
    struct Case {
        const char* what;
        WindowsAudioRoutes routes;
        const char* error;  // nullptr: valid
    };
    // The ids are in the order speak render, speak capture, listen render, listen capture. A lone
    // half gives the "at least one complete" text, but the same half beside a complete pair gives
    // the "in pairs" text. Whitespace is refused only at the ends of an id, and U+3000 counts, so
    // an ASCII-only check would not do. Reuse is checked across both cables and also between a
    // render and a capture id.
    const Case cases[] = {
        {"speak pair only", {"r1", "c1", "", ""}, nullptr},
        {"listen pair only", {"", "", "r2", "c2"}, nullptr},
        {"both pairs", {"r1", "c1", "r2", "c2"}, nullptr},
        {"nothing set", {"", "", "", ""}, "at least one complete Windows virtual cable pair is required"},
        {"only speak capture", {"", "c1", "", ""}, "at least one complete Windows virtual cable pair is required"},
        {"half speak beside listen", {"r1", "", "r2", "c2"},
         "Windows virtual cable render/capture IDs must be configured in pairs"},
        {"half listen beside speak", {"r1", "c1", "", "c2"},
         "Windows virtual cable render/capture IDs must be configured in pairs"},
        {"trailing space", {"r1 ", "c1", "", ""}, "Windows virtual audio route speak_render_id is malformed"},
        {"leading tab", {"r1", "c1", "r2", "\tc2"}, "Windows virtual audio route listen_capture_id is malformed"},
        {"ideographic space", {"r1", "c1\u3000", "", ""}, "Windows virtual audio route speak_capture_id is malformed"},
        {"inner space is fine", {"r 1", "c1", "", ""}, nullptr},
        {"render reused", {"r1", "c1", "r1", "c2"},
         "Windows virtual audio endpoint r1 is reused; Speak and Listen require separate cables"},
        {"capture reused as render", {"r1", "c1", "c1", "c2"},
         "Windows virtual audio endpoint c1 is reused; Speak and Listen require separate cables"},
        {"malformed before reused", {"x", "x ", "", ""}, "Windows virtual audio route speak_capture_id is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto valid = validate_windows_audio_routes(c.routes);
        if (c.error == nullptr) {
            EXPECT_TRUE(valid) << valid.error();
        } else {
            // The error may only be read once the result is known to have failed, so this check
            // stops the test first.
            ASSERT_FALSE(valid);
            EXPECT_EQ(valid.error(), c.error);
        }
    }
}

TEST(WindowsAudioRouteRegistryRules, StoresClearsAndRefuses) {
    WindowsAudioRouteRegistry registry;
    ASSERT_FALSE(registry.get());
    EXPECT_EQ(registry.get().error(), kEmptyRegistry);

    // Starts from a stored record so that the refusal below has something to wipe out.
    ASSERT_TRUE(registry.set({"r1", "c1", "", ""}));
    ASSERT_TRUE(registry.get());
    EXPECT_EQ(registry.get()->speak_render_id, "r1");

    // An invalid record after a valid one leaves the registry empty, not holding the old one.
    const auto refused = registry.set({"r1", "", "", ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "at least one complete Windows virtual cable pair is required");
    EXPECT_EQ(registry.get().error(), kEmptyRegistry);

    ASSERT_TRUE(registry.set({"r1", "c1", "", ""}));
    // Four empty ids succeed and empty the registry.
    EXPECT_TRUE(registry.set({}));
    EXPECT_EQ(registry.get().error(), kEmptyRegistry);
}

TEST(WindowsAudioRouteRegistryRules, APanicWhileHoldingTheLockPoisonsItForGood) {
    WindowsAudioRouteRegistry registry;
    ASSERT_TRUE(registry.set({"r1", "c1", "", ""}));
    // The exception passes through with_lock to the caller, and the registry remembers that it was
    // left while locked.
    EXPECT_THROW(registry.with_lock([] { panic("boom"); }), Panic);
    EXPECT_EQ(registry.get().error(), "Windows audio route registry poisoned");
    // Even a valid record is refused and does not clear the poisoning.
    EXPECT_EQ(registry.set({"r2", "c2", "", ""}).error(), "Windows audio route registry poisoned");
    // peek() reports the poisoned registry simply as having no routes, without an error text.
    EXPECT_FALSE(registry.peek());
}

TEST(CablePairResolution, FindsEachEndOrNamesTheMissingOne) {
    // "dup" is listed twice so that a lookup finds two matches and has to refuse instead of taking
    // the first.
    const std::vector<AudioDeviceInfo> inputs{info("c1", StreamDirection::Input), info("c2", StreamDirection::Input),
                                              info("dup", StreamDirection::Input), info("dup", StreamDirection::Input)};
    // r2 has its own rate, so the check on the resolved pair below proves that the listed device's
    // details are carried over and not just its id.
    const std::vector<AudioDeviceInfo> outputs{info("r1", StreamDirection::Output), info("r2", StreamDirection::Output, 44100)};
    struct Case {
        const char* what;
        WindowsAudioRoutes routes;
        bool listen;
        const char* error;
    };
    // Routes are validated before any lookup, so a half pair gives the validation text and not a
    // missing endpoint. Each id is searched only in the list of its own direction: c1 exists as an
    // input, yet as a render id it is unavailable.
    const Case cases[] = {
        {"speak pair", {"r1", "c1", "", ""}, false, nullptr},
        {"listen not configured", {"r1", "c1", "", ""}, true, "Windows Listen cable is not configured"},
        {"speak not configured", {"", "", "r2", "c2"}, false, "Windows Speak cable is not configured"},
        {"invalid routes", {"r1", "", "", ""}, false, "at least one complete Windows virtual cable pair is required"},
        {"render id that is a capture device", {"c1", "c2", "", ""}, false, "configured Output endpoint c1 is unavailable"},
        {"capture missing", {"r1", "gone", "", ""}, false, "configured Input endpoint gone is unavailable"},
        {"capture ambiguous", {"r1", "dup", "", ""}, false, "configured Input endpoint dup is ambiguous"},
        {"listen pair", {"", "", "r2", "c2"}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pair = c.listen ? resolve_listen_cable(c.routes, inputs, outputs)
                                   : resolve_speak_cable(c.routes, inputs, outputs);
        if (c.error == nullptr) {
            ASSERT_TRUE(pair) << pair.error();
            EXPECT_EQ(pair->render.id, c.listen ? "r2" : "r1");
            EXPECT_EQ(pair->capture.id, c.listen ? "c2" : "c1");
        } else {
            ASSERT_FALSE(pair);
            EXPECT_EQ(pair.error(), c.error);
        }
    }
    // Resolving both cables needs both pairs; a valid Speak pair alone fails with the text for the
    // missing Listen cable.
    const auto both = resolve_cable_pairs({"r1", "c1", "r2", "c2"}, inputs, outputs);
    ASSERT_TRUE(both) << both.error();
    EXPECT_EQ(both->listen.render.rate, 44100u);
    EXPECT_EQ(resolve_cable_pairs({"r1", "c1", "", ""}, inputs, outputs).error(), "Windows Listen cable is not configured");
}

TEST(RouteIds, ContainNeverMatchesTheEmptyId) {
    const WindowsAudioRoutes routes{"r1", "c1", "", ""};
    EXPECT_TRUE(route_ids_contain(routes, "c1"));
    // The unset Listen ids are empty strings, so a plain comparison would find the empty id among
    // them.
    EXPECT_FALSE(route_ids_contain(routes, ""));
    // Ids are compared whole; "r" is only a prefix of "r1".
    EXPECT_FALSE(route_ids_contain(routes, "r"));
}

// The Windows name test of VB-CABLE endpoints is answered here from the end's driver node and
// direction; the outcomes stay those of the name test.
class VbCableEndTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryDriverTree> tree = platform::MemoryDriverTree::create();
};

TEST_F(VbCableEndTest, TheSpeakCableEndsGiveTheSpeakPair) {
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, EndpointKind, std::string, std::uint16_t>> ends;  // name, kind, hw id, ch
        std::optional<WindowsAudioRoutes> expected;
        const char* error;
    };
    // There are three outcomes: a pair, success with no pair when an end is missing, and an error
    // when an end is ambiguous. Two render ends fail even if there is no capture end, so ambiguity
    // is reported ahead of absence. A 16-channel render end is left out before counting, which
    // keeps "spk" the single match.
    const Case cases[] = {
        {"one render and one capture end",
         {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}, {"spk.capture", EndpointKind::Capture, "VBAudioVACWDM", 2}},
         WindowsAudioRoutes{"spk", "spk.capture", "", ""}, nullptr},
        {"hardware id in another case",
         {{"spk", EndpointKind::Render, "vbaudiovacwdm", 2}, {"spk.capture", EndpointKind::Capture, "VBAUDIOVACWDM", 2}},
         WindowsAudioRoutes{"spk", "spk.capture", "", ""}, nullptr},
        {"a 16-channel render variant is ignored",
         {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}, {"spk16", EndpointKind::Render, "VBAudioVACWDM", 16},
          {"spk.capture", EndpointKind::Capture, "VBAudioVACWDM", 2}},
         WindowsAudioRoutes{"spk", "spk.capture", "", ""}, nullptr},
        {"the Listen cable's ends do not count",
         {{"bus", EndpointKind::Render, "VBAudioHFVAIO", 2}, {"bus.capture", EndpointKind::Capture, "VBAudioHFVAIO", 2}},
         std::nullopt, nullptr},
        {"capture end missing", {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}}, std::nullopt, nullptr},
        {"two render ends",
         {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}, {"spk2", EndpointKind::Render, "VBAudioVACWDM", 2},
          {"spk.capture", EndpointKind::Capture, "VBAudioVACWDM", 2}},
         std::nullopt, "Multiple VB-CABLE endpoints match; reconnect the intended cable"},
        {"two render ends and no capture end still fail",
         {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}, {"spk2", EndpointKind::Render, "VBAudioVACWDM", 2}},
         std::nullopt, "Multiple VB-CABLE endpoints match; reconnect the intended cable"},
        {"two capture ends",
         {{"spk", EndpointKind::Render, "VBAudioVACWDM", 2}, {"a.capture", EndpointKind::Capture, "VBAudioVACWDM", 2},
          {"b.capture", EndpointKind::Capture, "VBAudioVACWDM", 2}},
         std::nullopt, "Multiple VB-CABLE endpoints match; reconnect the intended cable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, hiding the fixture's own, so that ends added by one case are
        // not counted in the next.
        auto tree = platform::MemoryDriverTree::create();
        std::vector<AudioDeviceInfo> endpoints;
        int n = 0;
        for (const auto& [name, kind, hardware_id, channels] : c.ends) {
            // Each end gets its own node, named node1, node2 and so on, so the two ends of a cable
            // are matched without sharing a node.
            const auto node = tree->add_node("node" + std::to_string(++n), {hardware_id});
            tree->add_endpoint(name, kind, node);
            // The same name serves as the tree's endpoint and as the device id, which is what
            // links the two. The channel count exists only here, so the 16-channel rule has to
            // read it from the device list.
            endpoints.push_back(info(name, kind == EndpointKind::Render ? StreamDirection::Output : StreamDirection::Input,
                                     48000, channels));
        }
        // A monitor of the cable's sink is never an end, and neither is a plain device.
        tree->add_monitor("spk.monitor");
        // Listed as an input, so it could pass for a capture end if only the direction were looked
        // at.
        endpoints.push_back(info("spk.monitor", StreamDirection::Input));
        endpoints.push_back(info("speakers", StreamDirection::Output));
        // Taken after every node, endpoint and monitor has been added, as detection works on this
        // snapshot and not on the tree.
        const auto snapshot = tree->snapshot();
        ASSERT_TRUE(snapshot);
        const auto found = detect_vb_cable_routes(*snapshot, endpoints);
        if (c.error != nullptr) {
            ASSERT_FALSE(found);
            EXPECT_EQ(found.error(), c.error);
            // A failed result holds no routes, so the comparison below must be skipped.
            continue;
        }
        ASSERT_TRUE(found) << found.error();
        // Compares optionals, so a case that expects no pair passes only if detection succeeded
        // and returned an empty one.
        EXPECT_EQ(*found, c.expected);
    }
}

TEST_F(VbCableEndTest, AnEndOfTheWrongDirectionIsNotTaken) {
    const auto node = tree->add_node("n", {"VBAudioVACWDM"});
    tree->add_endpoint("spk", EndpointKind::Render, node);
    const auto snapshot = tree->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(is_vb_cable_endpoint(*snapshot, info("spk", StreamDirection::Output), StreamDirection::Output));
    // The device is a real cable end, but it is asked for as an input; matching the driver alone
    // is not enough.
    EXPECT_FALSE(is_vb_cable_endpoint(*snapshot, info("spk", StreamDirection::Output), StreamDirection::Input));
}

class RegistryAndControllerTest : public CableLayerTest {};

TEST_F(RegistryAndControllerTest, ListenCableAvailabilityNeedsTheResolvedPair) {
    memory->set_devices(StreamDirection::Output, cable_outputs());
    memory->set_devices(StreamDirection::Input, cable_inputs());
    EXPECT_FALSE(listen_cable_available()) << "empty registry";
    ASSERT_TRUE(set_windows_audio_routes({"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "", ""}));
    EXPECT_FALSE(listen_cable_available()) << "no Listen pair";
    ASSERT_TRUE(set_windows_audio_routes(cable_routes()));
    EXPECT_TRUE(listen_cable_available());
    // The routes stay as they were and only the device list shrinks, so availability has to be
    // worked out again on each call and not remembered from the time the routes were set.
    memory->set_devices(StreamDirection::Input, {memory_device("OrvaneVirtualMic.capture", "OrvaneVirtualMic")});
    EXPECT_FALSE(listen_cable_available()) << "capture end gone";
}

TEST_F(RegistryAndControllerTest, TheSpeakOutputOpensOnTheRenderEnd) {
    memory->set_devices(StreamDirection::Output, cable_outputs());
    memory->set_devices(StreamDirection::Input, cable_inputs());
    auto queue = PlaybackQueue::create(48000);
    // The registry's own error is passed on unchanged, and the queue can still be used for the
    // later attempts.
    EXPECT_EQ(open_speak_cable_output(queue).error(), kEmptyRegistry);
    ASSERT_TRUE(set_windows_audio_routes(cable_routes()));
    auto opened = open_speak_cable_output(queue);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->rate, 48000u);
    // Checks the stream that was really opened, as the returned rate alone would not show which
    // device was chosen.
    EXPECT_EQ(memory->last_stream()->device_id(), "OrvaneVirtualMic");
    EXPECT_EQ(memory->last_stream()->direction(), StreamDirection::Output);

    // Replaces the whole output list, so the configured render end is gone while the route still
    // names it. Opening must then fail and not fall back to the speakers.
    memory->set_devices(StreamDirection::Output, {memory_device("speakers", "Speakers")});
    EXPECT_EQ(open_speak_cable_output(queue).error(), "configured Output endpoint OrvaneVirtualMic is unavailable");
}

TEST_F(RegistryAndControllerTest, CableAndRouteEndpointsAreRecognised) {
    add_cables_to_tree();
    // A driver without a cable's hardware id, so "plain" can be recognised only through a route.
    const auto other = tree->add_node("other-driver", {"SomethingElse"});
    tree->add_endpoint("plain", EndpointKind::Render, other);
    EXPECT_TRUE(is_cable_or_route_endpoint("OrvaneMeetingBus.capture")) << "on a cable driver, no route names it";
    EXPECT_FALSE(is_cable_or_route_endpoint("plain"));
    // Either source is enough: the routes now name "plain", although its driver is still not a
    // cable's.
    ASSERT_TRUE(set_windows_audio_routes({"plain", "plain-capture", "", ""}));
    EXPECT_TRUE(is_cable_or_route_endpoint("plain"));
    EXPECT_TRUE(is_cable_or_route_endpoint("plain-capture")) << "a route id, even unknown to the tree";
    // The registry poisoned: only the driver tree answers.
    EXPECT_THROW(process_windows_audio_routes().with_lock([] { panic("boom"); }), Panic);
    // The route that named it can no longer be read. The answer falls back to false without
    // throwing, while the next check shows that cable drivers are still recognised.
    EXPECT_FALSE(is_cable_or_route_endpoint("plain"));
    EXPECT_TRUE(is_cable_or_route_endpoint("OrvaneVirtualMic"));
}

TEST(AudioControllerRegistryRules, ConcurrentFirstCallersStartOneController) {
    // Atomic because the start function may run on whichever caller's thread gets there first.
    std::atomic<int> starts{0};
    auto memory = MemoryAudio::create();
    AudioControllerRegistry registry([&] {
        ++starts;
        // Keeps the first start in progress long enough for other callers to arrive. Without
        // waiting on one shared start, several of them would find no controller and start their
        // own.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return AudioController::spawn_with(memory->factory());
    });
    std::vector<orvane::test::BoundedThread> callers;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i) {
        callers.push_back(orvane::test::BoundedThread([&] {
            if (registry.get()) ++ok;
        }));
    }
    // All callers must have finished before the counters are read, and before the registry they
    // hold by reference goes away.
    for (auto& t : callers) t.join();
    EXPECT_EQ(ok.load(), 8);
    EXPECT_EQ(starts.load(), 1);
    // Counted by the audio library itself, so a second controller would show even if the start
    // counter missed it.
    EXPECT_EQ(memory->contexts_created(), 1);
}

TEST(AudioControllerRegistryRules, AFailedStartIsTriedAgainAndAPanicPoisons) {
    int starts = 0;
    auto memory = MemoryAudio::create();
    // The return type is spelled out because the two return statements have different types, which
    // a lambda cannot deduce.
    AudioControllerRegistry registry([&]() -> Result<AudioController, AudioError> {
        ++starts;
        if (starts == 1) return fail(AudioError{"cubeb context: Error"});
        return AudioController::spawn_with(memory->factory());
    });
    // A failed start is not stored: the first call fails, the second runs the start again, and the
    // third reuses its controller. That makes two starts for three calls.
    EXPECT_EQ(registry.get().error().text, "cubeb context: Error");
    EXPECT_TRUE(registry.get());
    EXPECT_TRUE(registry.get()) << "the stored controller, no new start";
    EXPECT_EQ(starts, 2);

    AudioControllerRegistry panicking([]() -> Result<AudioController, AudioError> { panic("start blew up"); });
    // The panic reaches only the caller that triggered the start; later callers get an error value
    // instead of an exception.
    EXPECT_THROW((void)panicking.get(), Panic);
    EXPECT_EQ(panicking.get().error().text, "audio controller registry poisoned");
    // Asked twice to show that reading the error does not clear the poisoning or run the start
    // again.
    EXPECT_EQ(panicking.get().error().text, "audio controller registry poisoned");
}

TEST(DeviceSelectionChange, FollowsTheRulesInOrder) {
    struct Case {
        const char* what;
        bool ended;
        const char* new_id;
        std::uint32_t new_rate;
        std::uint16_t new_channels;
        bool changed;
    };
    // Each row differs from the current selection, "a" at 48000 with 2 channels, in at most one
    // respect, so every rule is tested alone. A new rate of 0 is ignored and not treated as a
    // different rate; otherwise that row would report a change.
    const Case cases[] = {
        {"same device", false, "a", 48000, 2, false},
        {"new rate 0 never counts", false, "a", 0, 2, false},
        {"ended", true, "a", 48000, 2, true},
        {"other id", false, "b", 48000, 2, true},
        {"other rate", false, "a", 44100, 2, true},
        {"other channels", false, "a", 48000, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(device_selection_changed("a", 48000, 2, c.ended, c.new_id, c.new_rate, c.new_channels), c.changed);
    }
}

}  // namespace
}  // namespace orvane
