// settings.toml as the settings store reads it (through a file, under the store's read cap:
// a file one byte over is refused): whatever reads as settings is written by the settings
// writer and read back as the same settings, and writing that again gives the same text.
#include <filesystem>

#include "fuzz_support.hpp"
#include "orvane/core/atomic_file.hpp"
#include "orvane/platform/this_process.hpp"
#include "settings/settings.hpp"
#include "settings/settings_store.hpp"
#include "settings/toml_writer.hpp"

namespace {

const std::filesystem::path& settings_file() {
    static const std::filesystem::path path = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("orvane-fuzz-settings-" + std::to_string(orvane::platform::current_process_id()));
        std::filesystem::create_directories(folder);
        return folder / orvane::kSettingsFileName;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    fuzz::check(fuzz::write_scratch_file(settings_file(), fuzz::as_text(data, size)), "the settings file can be written");
    const auto bytes = read_file_capped(settings_file(), kMaxSettingsBytes);
    fuzz::check(bytes.has_value() == (size <= kMaxSettingsBytes), "the store reads a file exactly up to its cap");
    if (!bytes) return 0;
    const std::string_view text = *bytes;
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
