#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "venue_record_walk.hpp"

namespace orvane {
namespace {

class SeededChoices final : public venue_walk::VenueWalkChoices {
public:
    explicit SeededChoices(std::uint64_t seed) : random_(seed) {}
    std::uint32_t below(std::uint32_t bound) override {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
    }

private:
    std::mt19937_64 random_;
};

// Generated venue sessions through the caption logs, the archive's store, the record on disk and
// the export: each sequence's seed is printed with what broke, and ORVANE_VENUE_WALK_SEED runs
// the walk from another first seed.
TEST(VenueRecordWalk, EveryArrivalOrderGivesCaptionsAndCuesAtTheirSpeechesTimes) {
    constexpr std::uint64_t kSequences = 3000;
    std::uint64_t first = 20270101;
    if (const char* given = std::getenv("ORVANE_VENUE_WALK_SEED")) first = std::strtoull(given, nullptr, 10);
    const std::filesystem::path folder = venue_walk::walk_folder("orvane-venue-walk");
    std::size_t broken = 0;
    for (std::uint64_t seed = first; seed < first + kSequences && broken < 5; ++seed) {
        SeededChoices choices(seed);
        if (const auto failure = venue_walk::venue_record_walk(choices, folder)) {
            // The first broken sequence again, with what went in and came out.
            std::string trace;
            if (broken == 0) {
                SeededChoices again(seed);
                (void)venue_walk::venue_record_walk(again, folder, &trace);
            }
            ADD_FAILURE() << "seed " << seed << ": " << *failure << "\n" << trace;
            ++broken;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::cout << kSequences << " sequences from seed " << first << "\n";
}

}  // namespace
}  // namespace orvane
