// The admission of a session start: the grant a meeting start makes (its profile fetched once
// and shared by the start's prefetch and both directions) and the gate that wraps each
// direction's session and starts it only once the account may start it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/core/async_mutex.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

// A grant younger than this (in whole seconds) supplies its one fetched profile.
inline constexpr std::chrono::seconds kGrantProfileReuse{30};

// The grant of one meeting start (the engine carries it in the start command). Shared by the
// start handler, the prefetch, the command and the gates; any thread.
struct PreparedManagedRoute {
    PreparedManagedRoute(AccountClient account, SignInSnapshot snapshot, AccountClock::TimePoint made)
        : client(std::move(account)), sign_in(std::move(snapshot)), created(made) {}

    AccountClient client;
    SignInSnapshot sign_in;
    AccountClock::TimePoint created;
    // Filled at most once with the outcome of one profile fetch; the lock is the single filling
    // permit (a holder that is abandoned before storing leaves the next caller to fetch).
    AsyncMutex<std::optional<AccountResult<Profile>>> profile;
};
using AdmissionGrant = PreparedManagedRoute;

// The grant of a meeting start: the account must still be the signed-in one
// ("账户状态已变化，请重试" otherwise). Forgets the running managed session's route, so the next
// managed connection makes a new one.
Result<std::shared_ptr<const AdmissionGrant>, std::string> managed_route_for_quick_start(const AccountClient& client);

// The profile a start is admitted with: for a grant younger than 30 s the grant's one fetch
// (run by the first caller, awaited by the others; a failure is served to every caller), else
// a fetch of its own. Fails first when the grant's sign-in is no longer current.
boost::asio::awaitable<AccountResult<Profile>> profile_for_start(std::shared_ptr<const AdmissionGrant> grant);

// Wraps a direction's session (a personal-key session or a managed relay session). Its start
// admits the session (same sign-in, a current profile, then the personal key or price and
// balance), writes "ORVANE_START phase=account elapsed_ms=N" and only then starts the wrapped
// session; a refusal leaves the wrapped session untouched and raises `refusal` (when given). A
// profile check that fails refuses with admission_text::kAccountCheckFailedPrefix and the
// check's text, so the user learns it was the account service, not the translation service.
// Audio passes through at all times; mark_closing marks the gate stopped and passes on.
class AdmissionGate final : public ProviderSession {
public:
    AdmissionGate(AccountClient client, SignInSnapshot sign_in, std::unique_ptr<ProviderSession> inner,
                  std::shared_ptr<const AdmissionGrant> grant, bool personal_access, ProviderKind kind,
                  bool personal_key_present, std::shared_ptr<std::atomic<bool>> refusal = nullptr);

    ProviderKind kind() const noexcept override { return kind_; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override;
    void mark_closing() override;

private:
    boost::asio::awaitable<std::optional<std::string>> admit();

    AccountClient client_;
    SignInSnapshot sign_in_;
    std::unique_ptr<ProviderSession> inner_;
    std::shared_ptr<const AdmissionGrant> grant_;
    bool personal_access_;
    ProviderKind kind_;
    bool personal_key_present_;
    std::shared_ptr<std::atomic<bool>> refusal_;
    std::atomic<bool> stopped_{false};
};

// A gate around `inner` for the signed-in account; the sign-in snapshot's text ("请先登录
// Orvane", "账户状态不可用") when there is none (`inner` is released then).
Result<std::unique_ptr<ProviderSession>, std::string> build_admission_gate(
    const AccountClient& client, std::unique_ptr<ProviderSession> inner, bool personal_access, ProviderKind kind,
    bool personal_key_present, std::shared_ptr<const AdmissionGrant> grant,
    std::shared_ptr<std::atomic<bool>> refusal = nullptr);

}  // namespace orvane
