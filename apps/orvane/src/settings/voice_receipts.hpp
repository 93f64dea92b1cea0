// Receipts of voice-creation attempts: the `voice_creations` list of settings.toml, so an
// attempt and what came of it survive a restart. The checks on their values belong to the
// voice-creation flow, never to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "orvane/providers/voice_records.hpp"

namespace orvane {

// What the Doubao voice service reported of a creation.
struct DoubaoCreationMetadata {
    std::string speaker_id;
    DoubaoVoiceState state = DoubaoVoiceState::NotFound;
    std::optional<std::uint32_t> model_type;
    std::optional<std::uint32_t> available_training_times;
    std::optional<std::uint64_t> created_at_ms;

    friend bool operator==(const DoubaoCreationMetadata&, const DoubaoCreationMetadata&) = default;
};

// What an attempt creates.
struct CreationTarget {
    struct Qwen {
        QwenVoiceScope scope;
        std::string preferred_name;
        friend bool operator==(const Qwen&, const Qwen&) = default;
    };
    struct Doubao {
        DoubaoVoiceSlot slot;
        friend bool operator==(const Doubao&, const Doubao&) = default;
    };

    // Append only, never reorder: the variant order is the stored order.
    std::variant<Qwen, Doubao> value;

    friend bool operator==(const CreationTarget&, const CreationTarget&) = default;
};

// What came of an attempt so far.
struct CreationOutcome {
    struct Pending {
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct Unknown {
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    struct Rejected {
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct QwenReady {
        QwenClonedVoice voice;
        friend bool operator==(const QwenReady&, const QwenReady&) = default;
    };
    struct Doubao {
        DoubaoCreationMetadata metadata;
        friend bool operator==(const Doubao&, const Doubao&) = default;
    };

    // Append only, never reorder: the variant order is the stored order.
    std::variant<Pending, Unknown, Rejected, QwenReady, Doubao> value;

    bool is_pending() const { return std::holds_alternative<Pending>(value); }
    // The attempt may still produce a voice, or the voice is training: Pending, Unknown, or a
    // Doubao outcome in state Training.
    bool is_open() const {
        if (std::holds_alternative<Pending>(value) || std::holds_alternative<Unknown>(value)) return true;
        const auto* doubao = std::get_if<Doubao>(&value);
        return doubao != nullptr && doubao->metadata.state == DoubaoVoiceState::Training;
    }

    friend bool operator==(const CreationOutcome&, const CreationOutcome&) = default;
};

// One voice-creation attempt. Field order is the key order of the file.
struct CreationReceipt {
    std::string attempt_id;           // lower-case hyphenated version-4 UUID
    std::uint64_t started_at_ms = 0;  // UTC milliseconds since the Unix epoch
    std::string name;                 // display name as entered, untrimmed
    CreationTarget target;
    CreationOutcome outcome;
    bool account_changed = false;

    // Same target (same variant, regions and texts byte for byte) and an open outcome.
    bool is_open_for(const CreationTarget& other) const { return target == other && outcome.is_open(); }

    friend bool operator==(const CreationReceipt&, const CreationReceipt&) = default;
};

}  // namespace orvane
