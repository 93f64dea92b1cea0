#include "orvane/api/account_records.hpp"

#include <utility>

#include "orvane/core/display_text.hpp"
#include "service_answer.hpp"

namespace orvane {
namespace {

// Enough for a profile object holding an unknown value nested 200 levels deep.
constexpr std::size_t kServiceAnswerDepthAllowance = 256;

Result<std::optional<std::int64_t>, json::Error> optional_i64(const json::Object& object, std::string_view key) {
    return object.optional_i64(key);
}

}  // namespace

json::ParseOptions service_answer_parse_options() {
    return json::ParseOptions{.max_bytes = json::kDefaultMaxBytes,
                              .depth_allowance = kServiceAnswerDepthAllowance,
                              .duplicate_keys = json::DuplicateKeys::FailOnRead};
}

SmsSendResponseField sms_send_response_field_from_str(std::string_view key) {
    if (key == "challenge_id") return SmsSendResponseField::ChallengeId;
    if (key == "phone_masked") return SmsSendResponseField::PhoneMasked;
    if (key == "expires_in_seconds") return SmsSendResponseField::ExpiresInSeconds;
    if (key == "resend_after_seconds") return SmsSendResponseField::ResendAfterSeconds;
    if (key == "send_state") return SmsSendResponseField::SendState;
    return SmsSendResponseField::Other;
}

Result<Price, json::Error> read_price(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct Price"));
    Price price;
    price.version = ORVANE_TRY(object.required_text("version"));
    price.currency = ORVANE_TRY(object.required_text("currency"));
    price.micro_per_minute_per_stream = ORVANE_TRY(object.required_i64("micro_per_minute_per_stream"));
    price.fx_version = ORVANE_TRY(object.optional_text("fx_version"));
    price.cny_micro_per_minute_per_stream = ORVANE_TRY(optional_i64(object, "cny_micro_per_minute_per_stream"));
    price.usd_cny_rate_micro = ORVANE_TRY(optional_i64(object, "usd_cny_rate_micro"));
    return price;
}

Result<User, json::Error> read_user(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct User"));
    User user;
    user.id = ORVANE_TRY(object.required_text("id"));
    // The texts the window shows, cleaned as they arrive (the key is compared, never shown).
    user.display_name = display_clean(ORVANE_TRY(object.required_text("display_name")));
    user.email = ORVANE_TRY(object.optional_text("email"));
    if (user.email) user.email = display_clean(*user.email);
    user.phone_masked = ORVANE_TRY(object.optional_text("phone_masked"));
    if (user.phone_masked) user.phone_masked = display_clean(*user.phone_masked);
    user.login_methods = ORVANE_TRY(object.list_or_empty("login_methods", &json::Node::text));
    return user;
}

Result<Wallet, json::Error> read_wallet(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct Wallet"));
    Wallet wallet;
    wallet.currency = ORVANE_TRY(object.required_text("currency"));
    wallet.balance_micro = ORVANE_TRY(object.required_i64("balance_micro"));
    wallet.reserved_micro = ORVANE_TRY(object.required_i64("reserved_micro"));
    wallet.debt_micro = ORVANE_TRY(object.required_i64("debt_micro"));
    wallet.available_micro = ORVANE_TRY(object.required_i64("available_micro"));
    return wallet;
}

namespace {

// A JSON object of prices keyed by text; a key repeated inside it keeps its later entry.
Result<std::map<std::string, Price, std::less<>>, json::Error> read_price_map(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("a map"));
    std::map<std::string, Price, std::less<>> prices;
    ORVANE_TRY(object.for_each_member([&](std::string_view key, json::Node value) -> Status<json::Error> {
        prices.insert_or_assign(std::string(key), ORVANE_TRY(read_price(value)));
        return {};
    }));
    return prices;
}

Result<Profile, json::Error> read_profile(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct Profile"));
    Profile profile;
    profile.billing_unit = ORVANE_TRY(object.text_or("billing_unit", ""));
    profile.session_reserved_micro = ORVANE_TRY(object.value_or("session_reserved_micro", 0, &json::Node::i64));
    profile.api_version = ORVANE_TRY(object.required("api_version", &json::Node::u32));
    profile.minimum_client_version = ORVANE_TRY(object.required_text("minimum_client_version"));
    profile.reserve_window_ms = ORVANE_TRY(object.required_i64("reserve_window_ms"));
    profile.user = ORVANE_TRY(object.required("user", read_user));
    profile.device_session_id = ORVANE_TRY(object.required_text("device_session_id"));
    profile.wallet = ORVANE_TRY(object.required("wallet", read_wallet));
    profile.service_price = ORVANE_TRY(object.required("service_price", read_price));
    profile.model_prices = ORVANE_TRY(object.value_or("model_prices", {}, read_price_map));
    return profile;
}

Result<TokenResponse, json::Error> read_token_response(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct TokenResponse"));
    TokenResponse tokens;
    tokens.access_token = ORVANE_TRY(object.required_text("access_token"));
    tokens.refresh_token = ORVANE_TRY(object.required_text("refresh_token"));
    tokens.expires_in_seconds = ORVANE_TRY(object.required_u64("expires_in_seconds"));
    return tokens;
}

Result<SmsSendResponse, json::Error> read_sms_send_response(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct SmsSendResponse"));
    SmsSendResponse sms;
    sms.challenge_id = ORVANE_TRY(object.required_text("challenge_id"));
    sms.phone_masked = ORVANE_TRY(object.required_text("phone_masked"));
    sms.expires_in_seconds = ORVANE_TRY(object.value_or("expires_in_seconds", 0, &json::Node::u64));
    sms.resend_after_seconds = ORVANE_TRY(object.value_or("resend_after_seconds", 0, &json::Node::u64));
    sms.send_state = ORVANE_TRY(object.text_or("send_state", ""));
    return sms;
}

Result<LoginStart, json::Error> read_login_start(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct LoginStart"));
    return LoginStart{ORVANE_TRY(object.required_text("authorization_url"))};
}

Result<AuthCapabilities, json::Error> read_auth_capabilities(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct AuthCapabilities"));
    AuthCapabilities capabilities;
    capabilities.google = ORVANE_TRY(object.bool_or("google", false));
    capabilities.sms = ORVANE_TRY(object.bool_or("sms", false));
    return capabilities;
}

Result<BoundResponse, json::Error> read_bound_response(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct BoundResponse"));
    return BoundResponse{ORVANE_TRY(object.required_bool("bound"))};
}

Result<RechargeIntent, json::Error> read_recharge_intent(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct RechargeIntent"));
    RechargeIntent intent;
    intent.url = ORVANE_TRY(object.required_text("url"));
    intent.expires_at_ms = ORVANE_TRY(object.value_or("expires_at_ms", 0, &json::Node::i64));
    return intent;
}

Result<ServerError, json::Error> read_server_error(json::Node node) {
    const json::Object object = ORVANE_TRY(node.object("struct ServerError"));
    ServerError error;
    error.code = ORVANE_TRY(object.required_text("code"));
    error.message = ORVANE_TRY(object.required_text("message"));
    return error;
}

}  // namespace

Result<TokenResponse, json::Error> read_token_response_json(std::string_view body) {
    return detail::read_service_answer(body, read_token_response);
}
Result<SmsSendResponse, json::Error> read_sms_send_response_json(std::string_view body) {
    return detail::read_service_answer(body, read_sms_send_response);
}
Result<LoginStart, json::Error> read_login_start_json(std::string_view body) {
    return detail::read_service_answer(body, read_login_start);
}
Result<AuthCapabilities, json::Error> read_auth_capabilities_json(std::string_view body) {
    return detail::read_service_answer(body, read_auth_capabilities);
}
Result<BoundResponse, json::Error> read_bound_response_json(std::string_view body) {
    return detail::read_service_answer(body, read_bound_response);
}
Result<RechargeIntent, json::Error> read_recharge_intent_json(std::string_view body) {
    return detail::read_service_answer(body, read_recharge_intent);
}
Result<ServerError, json::Error> read_server_error_json(std::string_view body) {
    return detail::read_service_answer(body, read_server_error);
}
Result<Profile, json::Error> read_profile_json(std::string_view body) { return detail::read_service_answer(body, read_profile); }

}  // namespace orvane
