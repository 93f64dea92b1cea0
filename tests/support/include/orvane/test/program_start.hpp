// Whether a program of the build may start another program of the build here. Natively it
// always may; a cross build run under an emulator (qemu-user) may not, where the system has no
// handler for the build's machine code: the emulator runs the one program it was given, and a
// program that program starts is handed to the system, which refuses it ("Exec format error").
// tools/portability asks the machine once, by a probe, and when the answer is no names why in
// ORVANE_TEST_NO_PROGRAM_START for the tests it runs. The tests that need such a start (a death
// test that runs the test program anew, a test that starts a probe of the build through another
// program) skip then, saying why, and run everywhere else.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace orvane::test {

// Why a program of the build cannot start another here; none when it can.
inline const char* why_build_programs_cannot_start() {
    const char* why = std::getenv("ORVANE_TEST_NO_PROGRAM_START");
    return why != nullptr && *why != '\0' ? why : nullptr;
}

// The fixture of a death test in the threadsafe style, the one a test with threads of its own
// needs: the child is the test program started anew, so where that cannot be, the test is
// skipped, saying why.
struct ThreadsafeDeathTest : ::testing::Test {
    void SetUp() override {
        if (const char* why = why_build_programs_cannot_start()) {
            GTEST_SKIP() << "a threadsafe death test starts the test program anew: " << why;
        }
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

}  // namespace orvane::test
