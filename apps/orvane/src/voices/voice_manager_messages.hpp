// The voice manager's messages and their texts in the interface language. The manager renders
// them itself (they do not go through the runtime localizer). Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvane {

struct VoiceManagerMessage {
    // A fixed Chinese text of the manager's table; other texts show the metadata fallback.
    struct Static {
        std::string chinese;
    };
    struct MissingKey {};
    struct WorkerFailed {
        std::string detail;
    };
    struct Network {
        bool timed_out = false;
    };
    struct Http {
        std::uint32_t status = 0;
        std::optional<std::string> code;
    };
    struct InvalidMetadata {};

    std::variant<Static, MissingKey, WorkerFailed, Network, Http, InvalidMetadata> value;
};

// The message in Chinese, or in English when `english`.
std::string voice_manager_message_text(const VoiceManagerMessage& message, bool english);

}  // namespace orvane
