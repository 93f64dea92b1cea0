// Small fixtures shared by the engine tests: a private folder, a fixed clock, a time zone.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/utc_time.hpp"

namespace orvane::testing {

// Gives engine tests control over what the system normally decides: files on disk, both clocks,
// new ids and the process's time zone. TempDir and ScopedTimeZone undo their change in the
// destructor, so a test holds them as named locals for as long as it needs the effect.
// FakeArchiveEnvironment is read through its overrides, while the test sets its public fields or
// calls advance.
inline const std::filesystem::path kTestData = orvane::build_paths::test_data_dir;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-engine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bad literal fails the test but still returns a default time, so the caller runs on.
inline UtcTime utc(std::string_view rfc3339) {
    const std::optional<UtcTime> time = parse_rfc3339(rfc3339);
    EXPECT_TRUE(time.has_value()) << rfc3339;
    return time.value_or(UtcTime{});
}

// Time stands still until a test moves it; ids come from a queue.
class FakeArchiveEnvironment final : public ArchiveEnvironment {
public:
    std::chrono::steady_clock::time_point monotonic_now() override { return monotonic; }
    UtcTime utc_now() override { return wall; }
    std::string uuid_v4_hex() override {
        // With the queue empty, repeated calls return the same id.
        if (uuids.empty()) return "ffffffffffffffffffffffffffffffff";
        std::string next = uuids.front();
        uuids.pop_front();
        return next;
    }

    void advance(std::chrono::milliseconds step) {
        monotonic += step;
        // The count is cast to unsigned, so steps must not be negative. If the sum has no value,
        // the wall clock stays put.
        wall = add_milliseconds(wall, static_cast<std::uint64_t>(step.count())).value_or(wall);
    }

    std::chrono::steady_clock::time_point monotonic = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
    UtcTime wall = utc("2025-06-01T10:15:00.250Z");
    std::deque<std::string> uuids;
};

// Sets TZ for one test and restores the previous zone afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied because setenv may invalidate getenv's pointer; an empty optional means TZ was
        // unset.
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace orvane::testing
