// The capture path allocates nothing per packet. This program links the counting allocator,
// which counts, on the threads that ask for it, how often the allocation functions are called.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "capture_rig.hpp"
#include "orvane/test/counting_allocator.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;
using orvane::test::allocation_count;
using orvane::test::set_allocation_counting;
using platform::MemoryProcessLoopback;

// Where the test's allocations' addresses go, so that no optimiser may drop them: clang removes a
// new/delete pair that nothing observes (allocation elision), which counted 0 here.
void* volatile g_escaped = nullptr;

TEST(AllocationCounter, CountsAllocationsOfTheCountingThreadOnly) {
    const std::size_t before = allocation_count();
    set_allocation_counting(true);
    auto counted = std::make_unique<int>(1);
    g_escaped = counted.get();
    auto array = std::make_unique<int[]>(4);
    g_escaped = array.get();
    set_allocation_counting(false);
    orvane::test::BoundedThread([] {
        auto uncounted = std::make_unique<int>(2);
        g_escaped = uncounted.get();
    }).join();
    EXPECT_EQ(allocation_count() - before, 2u);
}

TEST(AllocationCounter, ThePumpAllocatesNothingPerPacket) {
    MemoryProcessLoopback::Script script;
    // Ordinary, silent and discontinuous packets of the sizes a 10 ms clock and a server
    // that skips produce.
    for (int i = 0; i < 600; ++i) {
        std::uint32_t flags = 0;
        if (i % 7 == 3) flags |= platform::kLoopbackSilent;
        if (i % 50 == 25) flags |= platform::kLoopbackDiscontinuity;
        script.packets.push_back(packet_of(i % 11 == 0 ? 1500 : 480, 0.25f, flags));
    }
    script.buffer_frames = 1500;
    CaptureRig* rig_ptr = nullptr;
    // Counting runs from the client's start to the moment the packets run out: the whole
    // streaming part of the pump, on the pump's thread.
    script.on_start = [] { set_allocation_counting(true); };
    script.on_exhausted = [&] {
        set_allocation_counting(false);
        rig_ptr->stop = true;
    };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    const std::size_t before = allocation_count();
    ASSERT_TRUE(rig.run(CaptureRig::process_command()).has_value());
    EXPECT_EQ(allocation_count() - before, 0u);
    EXPECT_EQ(rig.loopback.record().released_packets, 600u) << "every packet went through the pump";
}

}  // namespace
}  // namespace orvane::audio_host
