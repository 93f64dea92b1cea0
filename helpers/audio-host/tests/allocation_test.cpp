// The capture path allocates nothing per packet. This program replaces the global allocation
// functions with ones that count, on the threads that ask for it, how often they are called.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "capture_rig.hpp"

namespace {

thread_local bool t_counting = false;
std::atomic<std::size_t> g_allocations{0};

void* allocate(std::size_t size, std::size_t alignment) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

// The other forms (arrays, nothrow) are implemented by the library in terms of these.
void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace orvane::audio_host {
namespace {

using namespace test;
using platform::MemoryProcessLoopback;

TEST(AllocationCounter, CountsAllocationsOfTheCountingThreadOnly) {
    const std::size_t before = g_allocations.load();
    t_counting = true;
    auto counted = std::make_unique<int>(1);
    auto array = std::make_unique<int[]>(4);
    t_counting = false;
    std::thread([] { auto uncounted = std::make_unique<int>(2); }).join();
    EXPECT_EQ(g_allocations.load() - before, 2u);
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
    script.on_start = [] { t_counting = true; };
    script.on_exhausted = [&] {
        t_counting = false;
        rig_ptr->stop = true;
    };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    const std::size_t before = g_allocations.load();
    ASSERT_TRUE(rig.run(CaptureRig::process_command()).has_value());
    EXPECT_EQ(g_allocations.load() - before, 0u);
    EXPECT_EQ(rig.loopback.record().released_packets, 600u) << "every packet went through the pump";
}

}  // namespace
}  // namespace orvane::audio_host
