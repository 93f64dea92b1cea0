/*
 * Holds back a wrapped session until the account may start it. A meeting start makes a grant from
 * the current sign-in; gates built with that grant take the profile from it, so starts close
 * together share one fetch, while a gate without a grant fetches its own. start runs admit first
 * and touches the inner session only when admit returns no text. Since a fetch suspends, the
 * sign-in is compared with its snapshot again afterwards, and the stop flag is read last.
 */
#include "admission/admission_gate.hpp"

#include "account/account_texts.hpp"
#include "admission/admission_decision.hpp"
#include "nodes/node_resolution.hpp"
#include "orvane/core/log.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;

std::string account_check_failed(std::string_view detail) {
    return std::string(admission_text::kAccountCheckFailedPrefix) + std::string(detail);
}

bool grant_is_young(const AdmissionGrant& grant) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(grant.client.now() - grant.created);
    // The age is cut to whole seconds: with the limit of 30, an age of 29.9 s counts as 29 and is
    // young, while 30.0 s is not.
    return age < kGrantProfileReuse;
}

}  // namespace

Result<std::shared_ptr<const AdmissionGrant>, std::string> managed_route_for_quick_start(const AccountClient& client) {
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) return fail(std::move(snapshot.error()));
    {
        auto state = lock_account_state(*client.state());
        if (!state) return fail(std::move(state.error()));
        // The snapshot was taken before the lock, so the sign-in may have changed in between;
        // without this comparison the reset could drop the route of a newer sign-in.
        if (!state_matches_sign_in(**state, *snapshot)) return fail(std::string(node_text::kAccountStateChanged));
        (*state)->current_node_route.reset();
    }
    return std::make_shared<const AdmissionGrant>(client, std::move(*snapshot), client.now());
}

asio::awaitable<AccountResult<Profile>> profile_for_start(std::shared_ptr<const AdmissionGrant> grant) {
    if (auto same = grant->client.ensure_same_sign_in(grant->sign_in); !same) co_return fail(std::move(same.error()));
    if (!grant_is_young(*grant)) co_return co_await grant->client.fetch_profile(std::nullopt, true);
    auto cell = co_await grant->profile.lock();
    if (!cell) co_return fail(account_text::owned(admission_text::kTranslationStopped));  // cancelled wait
    // Tested under the lock, so a caller that had to wait finds the first caller's outcome and
    // does not fetch again. A failure fills the cell too, and is handed out until the grant is too
    // old.
    if (!**cell) **cell = co_await grant->client.fetch_profile(std::nullopt, true);
    co_return ***cell;
}

AdmissionGate::AdmissionGate(AccountClient client, SignInSnapshot sign_in, std::unique_ptr<ProviderSession> inner,
                             std::shared_ptr<const AdmissionGrant> grant, bool personal_access, ProviderKind kind,
                             bool personal_key_present, std::shared_ptr<std::atomic<bool>> refusal)
    : client_(std::move(client)),
      sign_in_(std::move(sign_in)),
      inner_(std::move(inner)),
      grant_(std::move(grant)),
      personal_access_(personal_access),
      kind_(kind),
      personal_key_present_(personal_key_present),
      refusal_(std::move(refusal)) {}

asio::awaitable<std::optional<std::string>> AdmissionGate::admit() {
    if (auto same = client_.ensure_same_sign_in(sign_in_); !same) co_return std::move(same.error());
    // Only a placeholder: both branches below assign it before it is read.
    AccountResult<Profile> profile = fail(std::string());
    if (grant_) {
        // A sign-in that changed is this side's news, not the account service's.
        if (auto same = grant_->client.ensure_same_sign_in(grant_->sign_in); !same) co_return std::move(same.error());
        profile = co_await profile_for_start(grant_);
        if (!profile) co_return account_check_failed(profile.error());
        if (auto same = grant_->client.ensure_same_sign_in(grant_->sign_in); !same) co_return std::move(same.error());
    } else {
        profile = co_await client_.fetch_profile(std::nullopt, false);
        if (!profile) co_return account_check_failed(profile.error());
    }
    // Needed after either branch: the gate's own snapshot is separate from the grant's, and the
    // account may have changed during the fetch.
    if (auto same = client_.ensure_same_sign_in(sign_in_); !same) co_return std::move(same.error());
    // The stop flag is loaded after the last suspension, so a mark_closing that came during the
    // fetch still refuses the start.
    const AdmissionRequest request{kind_, personal_access_, personal_key_present_,
                                   stopped_.load(std::memory_order_acquire)};
    if (auto refusal = admission_refusal(*profile, request)) co_return std::string(*refusal);
    co_return std::nullopt;
}

asio::awaitable<Result<SessionAudioFormat, EngineError>> AdmissionGate::start(StartRequest request,
                                                                             ProviderEventSender events) {
    const AccountClock::TimePoint started = client_.now();
    if (auto refusal = co_await admit()) {
        // Raised before the error is returned, so a caller that sees the failure can already tell
        // a refusal from a failed inner start.
        if (refusal_) refusal_->store(true);
        co_return fail(EngineError::provider(std::move(*refusal)));
    }
    log_linef(LogStream::Err, "ORVANE_START", "phase=account elapsed_ms={}",
              std::chrono::duration_cast<std::chrono::milliseconds>(client_.now() - started).count());
    co_return co_await inner_->start(std::move(request), std::move(events));
}

Status<EngineError> AdmissionGate::send_audio(AudioChunk chunk) { return inner_->send_audio(std::move(chunk)); }

// Can arrive while admit is suspended, when the flag refuses the start; the inner session is told
// as well, since it may already be running.
void AdmissionGate::mark_closing() {
    stopped_.store(true, std::memory_order_release);
    inner_->mark_closing();
}

Result<std::unique_ptr<ProviderSession>, std::string> build_admission_gate(
    const AccountClient& client, std::unique_ptr<ProviderSession> inner, bool personal_access, ProviderKind kind,
    bool personal_key_present, std::shared_ptr<const AdmissionGrant> grant, std::shared_ptr<std::atomic<bool>> refusal) {
    // Taken when the gate is built, not when it starts, so a sign-in that changes in between makes
    // start refuse.
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) return fail(std::move(snapshot.error()));
    return std::unique_ptr<ProviderSession>(
        std::make_unique<AdmissionGate>(client, std::move(*snapshot), std::move(inner), std::move(grant),
                                        personal_access, kind, personal_key_present, std::move(refusal)));
}

}  // namespace orvane
