// settings.toml text: whatever reads as settings is written by the settings writer and read
// back as the same settings, and writing that again gives the same text.
#include "fuzz_support.hpp"
#include "settings/settings.hpp"
#include "settings/toml_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::string_view text = fuzz::as_text(data, size);
    if (!toml_out::valid_utf8(text)) return 0;  // the store refuses such a file before parsing
    auto settings = settings_from_toml_text(text);
    if (!settings) return 0;
    auto written = settings_to_toml(*settings);
    fuzz::check(written.has_value(), "settings that were read can be saved");
    auto again = settings_from_toml_text(*written);
    fuzz::check(again.has_value(), "saved settings read again");
    fuzz::check(*again == *settings, "saved settings read as the same settings");
    auto rewritten = settings_to_toml(*again);
    fuzz::check(rewritten.has_value() && *rewritten == *written, "writing is stable");
    return 0;
}
