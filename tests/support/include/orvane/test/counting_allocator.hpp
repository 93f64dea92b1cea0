// Counts the calls to the global allocation functions made on the threads that ask for it.
// A program gets the counting functions by linking orvane_counting_allocator, which replaces
// every form of operator new and delete (scalar and array, aligned and nothrow): a sanitizer
// runtime supplies its own array forms, so replacing the scalar ones alone would miss `new[]`.
#pragma once

#include <cstddef>
#include <utility>

namespace orvane::test {

// Turns counting on or off for the calling thread only; other threads are never counted.
void set_allocation_counting(bool on) noexcept;

// Allocations counted so far, on all threads together.
std::size_t allocation_count() noexcept;

// Allocations the calling thread makes inside `fn`.
template <class Fn>
std::size_t allocations_in(Fn&& fn) {
    const std::size_t before = allocation_count();
    set_allocation_counting(true);
    std::forward<Fn>(fn)();
    set_allocation_counting(false);
    return allocation_count() - before;
}

}  // namespace orvane::test
