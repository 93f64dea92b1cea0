/*
 * Checks whether an endpoint is recognised as sitting under a cable driver node, and how often a
 * driver tree is read before giving up. The EndpointOnCableDriver tests build a small
 * MemoryDriverTree of their own, take a snapshot and ask about one endpoint id, so they touch no
 * process-wide state. The DriverTreeReads tests use the tree that CableLayerTest installs for the
 * process and queue failures on it, which has to happen before the read that is meant to meet
 * them.
 */
#include <gtest/gtest.h>

#include "cables_test_support.hpp"

namespace orvane {
namespace {

using platform::DriverTreeError;
using platform::EndpointKind;
using platform::MemoryDriverTree;

// A chain of `depth` plain nodes above the endpoint with the cable's hardware id on the top one.
bool on_cable_at_depth(int depth) {
    auto tree = MemoryDriverTree::create();
    std::optional<std::size_t> parent = tree->add_node("top", {"VBAudioHFVAIO"});
    // The top node counts as the first level, so the loop starts at 1: depth 1 adds nothing and
    // leaves top as the parent, depth 7 adds six nodes and makes top the seventh ancestor.
    for (int i = 1; i < depth; ++i) parent = tree->add_node("mid" + std::to_string(i), {"Other"}, {}, parent);
    tree->add_endpoint("end", EndpointKind::Capture, parent);
    const auto snapshot = tree->snapshot();
    return endpoint_on_cable_driver(*snapshot, "end");
}

// The reach is one level shorter than that of detection, which still accepts a driver as the
// eighth ancestor.
TEST(EndpointOnCableDriver, LooksAtTheEndpointAndItsSevenNearestAncestors) {
    EXPECT_TRUE(on_cable_at_depth(1)) << "the parent";
    EXPECT_TRUE(on_cable_at_depth(7)) << "the seventh ancestor";
    EXPECT_FALSE(on_cable_at_depth(8)) << "the eighth ancestor is the ninth node";
    EXPECT_FALSE(on_cable_at_depth(9)) << "the ninth ancestor";
}

TEST(EndpointOnCableDriver, HardwareIdsAreComparedAsThirteenCharactersIgnoringCase) {
    struct Case {
        const char* id;
        bool cable;
    };
    // The whole id has to match: one character more, one less or a trailing space fails.
    // VBAudioOther1 also has thirteen characters, so the length alone does not decide.
    const Case cases[] = {
        {"VBAudioVACWDM", true}, {"vbaudiovacwdm", true}, {"VBAUDIOHFVAIO", true},
        {"VBAudioVACWDM2", false}, {"VBAudioVACWD", false}, {"VBAudioVACWDM ", false}, {"VBAudioOther1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(is_cable_hardware_id(c.id), c.cable);
        auto tree = MemoryDriverTree::create();
        // The id under test comes second, so a check of the first hardware id only would miss it.
        const auto node = tree->add_node("n", {"Unrelated", c.id});
        tree->add_endpoint("end", EndpointKind::Render, node);
        EXPECT_EQ(endpoint_on_cable_driver(*tree->snapshot(), "end"), c.cable);
    }
}

TEST(EndpointOnCableDriver, AHardwareIdPropertyLongerThanItsBufferIsNotRead) {
    // UTF-16: each id and its NUL plus the final NUL; 4096 bytes are 2048 units.
    auto ids_of_units = [](std::size_t units) {
        // "VBAudioVACWDM" (14 units with NUL) + one long id + final NUL.
        std::vector<std::string> ids{"VBAudioVACWDM", std::string(units - 14 - 1 - 1, 'x')};
        return ids;
    };
    // For 2048 units the long id has 2032 characters: 14 + 2033 + 1 = 2048, which just fits. One
    // character more makes the property unreadable, and the matching first id goes with it.
    for (const auto& [units, readable] : {std::pair{std::size_t{2048}, true}, std::pair{std::size_t{2049}, false}}) {
        SCOPED_TRACE(units);
        auto tree = MemoryDriverTree::create();
        const auto node = tree->add_node("n", ids_of_units(units));
        tree->add_endpoint("end", EndpointKind::Render, node);
        EXPECT_EQ(endpoint_on_cable_driver(*tree->snapshot(), "end"), readable);
    }
}

TEST(EndpointOnCableDriver, UnknownEndpointsAndMonitorsAreNotOnACable) {
    auto tree = MemoryDriverTree::create();
    const auto node = tree->add_node("n", {"VBAudioVACWDM"});
    tree->add_endpoint("sink", EndpointKind::Render, node);
    tree->add_monitor("sink.monitor");
    const auto snapshot = tree->snapshot();
    EXPECT_TRUE(endpoint_on_cable_driver(*snapshot, "sink"));
    EXPECT_FALSE(endpoint_on_cable_driver(*snapshot, "sink.monitor"));
    EXPECT_FALSE(endpoint_on_cable_driver(*snapshot, "nowhere"));
    EXPECT_TRUE(snapshot->is_monitor("sink.monitor"));
}

class DriverTreeReads : public test::CableLayerTest {};

TEST_F(DriverTreeReads, AChangingTreeIsReadAgainUpToThreeTimes) {
    tree->fail_next_snapshots(2, DriverTreeError::Kind::Changed);
    EXPECT_TRUE(read_driver_tree());
    // Failed attempts are counted too: two that failed and one that succeeded.
    EXPECT_EQ(tree->snapshots_taken(), 3);

    tree->fail_next_snapshots(3, DriverTreeError::Kind::Changed);
    EXPECT_EQ(read_driver_tree().error(), "Audio devices changed during detection; refresh again");

    // One failure is enough here because this kind is not retried; a second attempt would have
    // succeeded.
    tree->fail_next_snapshots(1, DriverTreeError::Kind::Unavailable);
    EXPECT_EQ(read_driver_tree().error(), "Cannot enumerate Windows audio driver identities");
}

TEST_F(DriverTreeReads, AnUnreadableTreeAnswersFalse) {
    add_cables_to_tree();
    EXPECT_TRUE(endpoint_on_cable_driver("OrvaneVirtualMic"));
    // This overload returns a plain bool, so a caller cannot tell an unreadable tree from an
    // endpoint that is on no cable.
    tree->fail_next_snapshots(1, DriverTreeError::Kind::Unavailable);
    EXPECT_FALSE(endpoint_on_cable_driver("OrvaneVirtualMic"));
}

}  // namespace
}  // namespace orvane
