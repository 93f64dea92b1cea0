// What the application remembers of the venue interpretation set-up: the `venue` section of
// settings.toml. The rules that keep it usable live with the venue settings code.
#pragma once

#include <string>
#include <vector>

#include "orvane/core/result.hpp"
#include "settings/toml_writer.hpp"

namespace orvane {

// One further venue output.
struct VenueOutputSettings {
    std::string output;           // device selector: "default", "uid:" + device id, or empty
    std::string target_language;  // language code this output speaks

    friend bool operator==(const VenueOutputSettings&, const VenueOutputSettings&) = default;
};

// Field order is the key order of the file and the element order of the positional form.
struct VenueSettings {
    std::string input = "default";
    std::string output = "default";
    std::string provider = "doubao";
    std::string source_language = "zh";
    std::string target_language = "en";
    bool multi_output = false;
    std::vector<VenueOutputSettings> additional_outputs;
    std::string qwen_voice = "Tina";
    bool qwen_realtime_clone = true;
    std::string selected_qwen_clone;
    std::string doubao_voice;
    std::string selected_doubao_clone;

    friend bool operator==(const VenueSettings&, const VenueSettings&) = default;
};

// The record written on its own as a TOML document, all twelve keys in record order. The venue
// view compares these texts to notice a change.
Result<std::string, toml_out::WriteError> venue_settings_to_toml(const VenueSettings& venue);

}  // namespace orvane
