// The records of the Orvane account service's answers (profile, tokens, SMS, Google, capabilities,
// binding, recharge, error body) and their strict readers.
//
// Every reader takes a complete response body and follows the same rules: one JSON object with
// only white space after it, keys matched exactly, unknown keys skipped however deeply their
// values nest, a known key given twice fails, required keys present, null only where a field is
// optional, integers without fraction or exponent and in range, all or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// How service answers are parsed: a repeated known key fails when read (a repeated key of a
// map such as model_prices keeps the later entry), and an unknown value may nest 200 levels
// deep. The size of a body is bounded by the HTTP client's body cap.
json::ParseOptions service_answer_parse_options();

// Answer of POST /v1/auth/refresh, /v1/auth/sms/verify and /v1/auth/exchange.
struct TokenResponse {
    std::string access_token;
    std::string refresh_token;
    std::uint64_t expires_in_seconds = 0;

    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

// Answer of POST /v1/auth/sms/send and /v1/auth/bind/sms/send.
struct SmsSendResponse {
    std::string challenge_id;
    std::string phone_masked;
    std::uint64_t expires_in_seconds = 0;
    std::uint64_t resend_after_seconds = 0;
    // "unknown" when the service could not confirm the delivery.
    std::string send_state;

    friend bool operator==(const SmsSendResponse&, const SmsSendResponse&) = default;
};

enum class SmsSendResponseField : std::uint8_t {
    ChallengeId,
    PhoneMasked,
    ExpiresInSeconds,
    ResendAfterSeconds,
    SendState,
    Other,  // skipped with its value
};
SmsSendResponseField sms_send_response_field_from_str(std::string_view key);

// Answer of POST /v1/auth/google/start.
struct LoginStart {
    std::string authorization_url;

    friend bool operator==(const LoginStart&, const LoginStart&) = default;
};

// Answer of GET /v1/auth/capabilities.
struct AuthCapabilities {
    bool google = false;
    bool sms = false;

    friend bool operator==(const AuthCapabilities&, const AuthCapabilities&) = default;
};

// Answer of POST /v1/auth/bind/sms/verify.
struct BoundResponse {
    bool bound = false;

    friend bool operator==(const BoundResponse&, const BoundResponse&) = default;
};

// Answer of POST /v1/auth/recharge-intent.
struct RechargeIntent {
    std::string url;
    // Unix time in milliseconds; 0 or less never expires.
    std::int64_t expires_at_ms = 0;

    friend bool operator==(const RechargeIntent&, const RechargeIntent&) = default;
};

// The body of an error answer of any account request.
struct ServerError {
    std::string code;
    std::string message;

    friend bool operator==(const ServerError&, const ServerError&) = default;
};

// Money amounts (`_micro`) count millionths of the currency's main unit.
struct Price {
    std::string version;
    std::string currency;
    std::int64_t micro_per_minute_per_stream = 0;
    std::optional<std::string> fx_version;
    std::optional<std::int64_t> cny_micro_per_minute_per_stream;
    std::optional<std::int64_t> usd_cny_rate_micro;

    friend bool operator==(const Price&, const Price&) = default;
};

struct User {
    // The account key.
    std::string id;
    std::string display_name;
    std::optional<std::string> email;
    std::optional<std::string> phone_masked;
    // In the service's order, unknown methods kept ("google", "sms", ...).
    std::vector<std::string> login_methods;

    friend bool operator==(const User&, const User&) = default;
};

struct Wallet {
    std::string currency;
    std::int64_t balance_micro = 0;
    std::int64_t reserved_micro = 0;
    std::int64_t debt_micro = 0;
    std::int64_t available_micro = 0;

    friend bool operator==(const Wallet&, const Wallet&) = default;
};

// Answer of GET /v1/me.
struct Profile {
    // Model prices apply only when this is "per_minute".
    std::string billing_unit;
    std::int64_t session_reserved_micro = 0;
    std::uint32_t api_version = 0;
    std::string minimum_client_version;
    std::int64_t reserve_window_ms = 0;
    User user;
    std::string device_session_id;
    Wallet wallet;
    Price service_price;
    // Keyed by service name ("doubao", "qwen"), compared exactly.
    std::map<std::string, Price, std::less<>> model_prices;

    friend bool operator==(const Profile&, const Profile&) = default;
};

// The readers of whole answer bodies.
Result<TokenResponse, json::Error> read_token_response_json(std::string_view body);
Result<SmsSendResponse, json::Error> read_sms_send_response_json(std::string_view body);
Result<LoginStart, json::Error> read_login_start_json(std::string_view body);
Result<AuthCapabilities, json::Error> read_auth_capabilities_json(std::string_view body);
Result<BoundResponse, json::Error> read_bound_response_json(std::string_view body);
Result<RechargeIntent, json::Error> read_recharge_intent_json(std::string_view body);
Result<ServerError, json::Error> read_server_error_json(std::string_view body);
Result<Profile, json::Error> read_profile_json(std::string_view body);

// The nested readers, for records that embed these.
Result<Price, json::Error> read_price(json::Node node);
Result<User, json::Error> read_user(json::Node node);
Result<Wallet, json::Error> read_wallet(json::Node node);

}  // namespace orvane
