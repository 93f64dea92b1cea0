// A venue session whose arrival order the input decides, driven through the caption logs, the
// archive's running record, the record read back from its file and the subtitle export (the
// walk of the engine's tests, venue_record_walk.hpp): each byte of the input is one choice of the
// walk (the number of outputs, the sentences, the pauses, when each translation comes, the
// service's rewrites), and every promise the walk checks is a finding when broken.
#include <filesystem>
#include <string>

#include "fuzz_support.hpp"
#include "venue_record_walk.hpp"

namespace {

class ByteChoices final : public orvane::venue_walk::VenueWalkChoices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // As many bytes a choice as its bound needs (one to three); zero once the input is spent.
    std::uint32_t below(std::uint32_t bound) override {
        std::uint32_t value = next();
        if (bound > 256) value = value << 8 | next();
        if (bound > 65536) value = value << 8 | next();
        return value % bound;
    }

private:
    std::uint32_t next() { return at_ < size_ ? data_[at_++] : 0; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder =
        orvane::venue_walk::walk_folder("orvane-fuzz-venue-record");
    ByteChoices choices(data, size);
    const auto broken = orvane::venue_walk::venue_record_walk(choices, folder);
    if (broken) std::fprintf(stderr, "%s\n", broken->c_str());
    orvane::fuzz::check(!broken, "every arrival order gives a venue record and subtitles a user can read");
    return 0;
}
