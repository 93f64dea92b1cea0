// The profile request, the client-compatibility check and the session account watch.
#include <algorithm>
#include <charconv>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "account/account_client.hpp"
#include "account/account_texts.hpp"
#include "orvane/core/log.hpp"

namespace orvane {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view kProfilePath = "/v1/me";
// A profile stored this many whole seconds ago or less is recent enough for allow_recent.
constexpr auto kRecentProfileAge = 1s;
// Counted anew after each profile request has finished, so a slow request delays the next one
// instead of overlapping it.
constexpr auto kWatchInterval = 60s;

// The identifier lists are views into the parsed text, which must outlive this value.
struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string_view> pre_release;
    std::vector<std::string_view> build;
};

bool is_numeric(std::string_view identifier) {
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts "0" but not "01", and gives none for a number that does not fit 64 bits instead of
// wrapping.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
    if (!is_numeric(digits) || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// That is how "1.0.0-" and "1..0" come to be refused by the checks that follow.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The flag separates the two uses: "01" is refused as a pre-release identifier but allowed as
// build metadata.
bool valid_identifiers(const std::vector<std::string_view>& identifiers, bool numeric_without_leading_zero) {
    for (const std::string_view identifier : identifiers) {
        if (identifier.empty()) return false;
        for (const char c : identifier) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!ok) return false;
        }
        if (numeric_without_leading_zero && is_numeric(identifier) && identifier.size() > 1 && identifier[0] == '0') {
            return false;
        }
    }
    return true;
}

// MAJOR.MINOR.PATCH[-PRE][+BUILD] as Semantic Versioning 2.0 writes it.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    // The build metadata must be cut off first because it may contain hyphens: in "1.0.0+a-b" the
    // hyphen does not start a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build = split(text.substr(plus + 1), '.');
        if (!valid_identifiers(version.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    // The first hyphen separates; later ones belong to the identifier, so "1.0.0-rc-1" has the
    // single identifier "rc-1".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre_release = split(text.substr(dash + 1), '.');
        if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = parse_number(core[0]), minor = parse_number(core[1]), patch = parse_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Identifier lists by precedence: numeric ones by value and below alphanumeric ones, those in
// ASCII order, and a list that is a prefix of the other ranks lower.
int compare_identifiers(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool a_numeric = is_numeric(a[i]), b_numeric = is_numeric(b[i]);
        if (a_numeric && b_numeric) {
            // Pre-release numbers have no leading zeros, so the one with more digits is larger:
            // "10" is above "9". Comparing lengths avoids a conversion, so numbers beyond 64 bits
            // work too.
            if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
        } else if (a_numeric != b_numeric) {
            return a_numeric ? -1 : 1;
        }
        // Numbers of equal length order the same as text as they do by value, so one comparison
        // serves both kinds.
        if (const int order = a[i].compare(b[i]); order != 0) return order < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Core numbers, then the pre-release (none ranks above any), then the build metadata (none ranks
// lowest): the service's ordering, under which "0.1.0+build.5" is above "0.1.0".
int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // Exactly one side has a pre-release here, and that side is lower: "1.0.0-rc.1" comes before
    // "1.0.0".
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
    if (const int order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
    // The opposite sign to the pre-release test: having build metadata raises the version.
    if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
    return compare_identifiers(a.build, b.build);
}

}  // namespace

AccountStatus check_service_compatibility(std::uint32_t api_version, std::string_view minimum_client_version,
                                          std::string_view client_version) {
    // The service's minimum is parsed first, so if both versions are malformed the service's is
    // the one reported.
    const auto minimum = parse_semantic_version(minimum_client_version);
    if (!minimum) return fail(account_text::owned(account_text::kServiceVersionInvalid));
    const auto client = parse_semantic_version(client_version);
    if (!client) return fail(account_text::owned(account_text::kClientVersionInvalid));
    // A pre-release of the minimum itself is too old: client "0.2.0-beta.1" fails against minimum
    // "0.2.0", while an equal version passes.
    if (api_version != 1 || compare_versions(*client, *minimum) < 0) return fail(account_text::owned(account_text::kClientIncompatible));
    return {};
}

// Keeps the failure's text and drops the flag that tells whether the service was at fault.
boost::asio::awaitable<AccountResult<Profile>> AccountClient::fetch_profile(std::optional<SignInSnapshot> binding,
                                                                            bool allow_recent) const {
    auto profile = co_await fetch_profile_checked(std::move(binding), allow_recent);
    if (!profile) co_return fail(std::move(profile.error().text));
    co_return std::move(*profile);
}

boost::asio::awaitable<CheckedAccountResult<Profile>> AccountClient::fetch_profile_checked(
    std::optional<SignInSnapshot> binding, bool allow_recent) const {
    // Failures that say nothing about the service.
    const auto local = [](std::string text) { return fail(AccountFailure{std::move(text), false}); };
    // Held until this coroutine returns, so requests under this lock run one after another. A
    // caller that waited with allow_recent can then be answered from the profile its predecessor
    // stored.
    auto held = co_await profile_lock().lock();
    if (!held) co_return local(account_text::owned(account_text::kStateUnavailable));

    std::uint64_t generation = 0;
    std::optional<std::string> account_key;
    {
        // The state guard ends with this block, before the first network wait. The values copied
        // out let the code after the answer detect what changed in between.
        auto guard = lock_account_state(*state());
        if (!guard) co_return local(std::move(guard.error()));
        const AccountState& s = **guard;
        // A stored profile is reused only if it belongs to the current sign-in generation and no
        // clearing of the store is pending.
        if (allow_recent && !s.store_clear_pending && s.profile_fetched_at && s.profile_generation == s.generation &&
            s.profile) {
            // Rounding down to whole seconds means that an age of 1.9 s still counts as recent and
            // 2.0 s does not.
            const auto age = std::chrono::floor<std::chrono::seconds>(now() - *s.profile_fetched_at);
            if (age <= kRecentProfileAge) co_return *s.profile;
        }
        generation = s.generation;
        if (s.profile) account_key = s.profile->user.id;
    }

    // Builds the request afresh for the token given, since the retry after a 401 carries a
    // different one. Failures to prepare the request are marked as local; getting no answer is
    // marked as the service's failure.
    const auto send = [this](const std::string& token) -> boost::asio::awaitable<CheckedAccountResult<AccountResponse>> {
        auto request = prepare_request(base_url(), "GET", kProfilePath,
                                       {{"x-orvane-runtime-protocol", "1"}, {"authorization", "Bearer " + token}});
        if (!request) co_return fail(AccountFailure{std::move(request.error()), false});
        if (request->unsendable) co_return fail(AccountFailure{account_text::owned(account_text::kRequestNotRepeatable), false});
        auto answer = co_await transport().send_once(*request);
        if (!answer) co_return fail(AccountFailure{account_text::owned(account_text::kServerUnreachable), true});
        co_return std::move(*answer);
    };

    auto token = co_await refresh_tokens_checked();
    if (!token) co_return fail(std::move(token.error()));
    auto answer = co_await send(*token);
    if (!answer) co_return fail(std::move(answer.error()));
    // One retry with a newly obtained token. A second 401 is not retried and goes to the reader
    // below like any other answer.
    if (answer->status == 401) {
        if (auto discarded = discard_access_token(*token); !discarded) co_return local(std::move(discarded.error()));
        log_linef(LogStream::Err, "ORVANE_AUTH", "access_rejected retry=refresh path={}", kProfilePath);
        auto fresh_token = co_await refresh_tokens_checked();
        if (!fresh_token) co_return fail(std::move(fresh_token.error()));
        answer = co_await send(*fresh_token);
        if (!answer) co_return fail(std::move(answer.error()));
    }
    auto profile = read_json_response(*answer, read_profile_json);
    if (!profile) co_return fail(AccountFailure{std::move(profile.error()), service_failed(*answer)});
    // Checked before anything is stored, so a profile from an incompatible service never replaces
    // the one in the state.
    if (auto compatible = check_service_compatibility(profile->api_version, profile->minimum_client_version);
        !compatible) {
        co_return local(std::move(compatible.error()));
    }

    auto guard = lock_account_state(*state());
    if (!guard) co_return local(std::move(guard.error()));
    AccountState& s = **guard;
    // The sign-in changed while the request was under way, so this answer may belong to the
    // previous account and must not be stored.
    if (s.generation != generation) co_return local(account_text::owned(account_text::kSignInChangedDuringRequest));
    if (binding) {
        // A binding result needs three matches: the generation, the user in the answer, and the
        // profile cached before the request. If no profile was cached then, the result is
        // discarded.
        const bool same = binding->generation == s.generation && profile->user.id == binding->account_key &&
                          account_key && *account_key == binding->account_key;
        if (!same) co_return local(account_text::owned(account_text::kBindingResultDiscarded));
    }
    // The three fields are written under one guard, so the recent-profile check above never sees a
    // profile paired with another one's time or generation.
    s.profile = *profile;
    s.profile_fetched_at = now();
    s.profile_generation = generation;
    co_return std::move(*profile);
}

boost::asio::awaitable<AccountResult<Profile>> AccountClient::reload_profile_after_binding(
    bool require_google, std::optional<SignInSnapshot> binding) const {
    // A recent profile is not accepted here, because it could date from before the binding and
    // lack the new method.
    auto profile = co_await fetch_profile(std::move(binding), false);
    if (!profile || !require_google) co_return profile;
    const auto& methods = profile->user.login_methods;
    // The fetched profile is already stored at this point; the failure tells the caller that
    // Google is not yet among its methods.
    if (std::find(methods.begin(), methods.end(), "google") == methods.end()) {
        co_return fail(account_text::owned(account_text::kGoogleBindingNotVisible));
    }
    co_return profile;
}

boost::asio::awaitable<void> watch_session_account(AccountClient client, WatchReceiver<bool> stop,
                                                   std::shared_ptr<const std::atomic<std::uint64_t>> session_generation,
                                                   std::uint64_t started, SessionFailureReport report) {
    using namespace boost::asio::experimental::awaitable_operators;
    for (;;) {
        const auto deadline = client.now() + kWatchInterval;
        // Whichever finishes first ends the wait: index 0 is a change of the stop value, index 1
        // the deadline. The first request therefore normally comes one interval after the start.
        const auto woken = co_await (stop.changed() || client.clock().sleep_until(deadline));
        if (woken.index() == 0 && !std::get<0>(woken)) co_return;  // the session's sender is gone
        if (stop.get()) co_return;
        // Another session has taken over since this watch began, so it ends without reporting.
        if (session_generation->load(std::memory_order_acquire) != started) co_return;
        // The profile itself is not used here: fetching it refreshes the stored state, and the
        // first failure is reported once and ends the watch.
        auto profile = co_await client.fetch_profile(std::nullopt, false);
        if (!profile) {
            report(std::move(profile.error()));
            co_return;
        }
    }
}

}  // namespace orvane
