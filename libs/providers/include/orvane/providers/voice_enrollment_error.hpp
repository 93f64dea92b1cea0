// The one error type of the custom-voice code: the record checks report `Invalid`, the
// enrollment clients the other forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvane {

struct VoiceEnrollmentError {
    // A fixed message of a record check, e.g. "invalid qwen voice workspace".
    struct Invalid {
        std::string message;
        friend bool operator==(const Invalid&, const Invalid&) = default;
    };
    struct MissingApiKey {
        friend bool operator==(const MissingApiKey&, const MissingApiKey&) = default;
    };
    struct Request {
        bool timeout = false;
        // The request may have taken effect at the service although it failed here.
        bool result_unknown = false;
        friend bool operator==(const Request&, const Request&) = default;
    };
    struct Rejected {
        std::uint16_t status = 0;
        std::optional<std::string> code;
        bool result_unknown = false;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct InvalidResponse {
        bool result_unknown = false;
        friend bool operator==(const InvalidResponse&, const InvalidResponse&) = default;
    };

    // Append only, never reorder: the order is the variant order callers switch on.
    std::variant<Invalid, MissingApiKey, Request, Rejected, InvalidResponse> value;

    static VoiceEnrollmentError invalid(std::string message) { return {Invalid{std::move(message)}}; }

    // The text callers show, log or store, e.g.
    // "voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)".
    std::string display() const;
    // The flag of Request, Rejected and InvalidResponse; false for the other forms.
    bool result_unknown() const;

    friend bool operator==(const VoiceEnrollmentError&, const VoiceEnrollmentError&) = default;
};

}  // namespace orvane
