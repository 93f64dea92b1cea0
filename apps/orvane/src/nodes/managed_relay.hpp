// Managed sessions through the relay of a translation node: the relay session (resolve the
// node, then open the service's session on that node's relay), the relay addresses, and the
// builders that give each managed connection its shared route.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"
#include "nodes/node_route.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

namespace relay_text {
inline constexpr std::string_view kAlreadyClosedOrStarted = "翻译会话已关闭或启动";
inline constexpr std::string_view kAddressInvalid = "翻译地址无效";
inline constexpr std::string_view kStopped = "翻译已停止";
inline constexpr std::string_view kSessionStopped = "本场翻译已停止，请重试";
inline constexpr std::string_view kNotStarted = "翻译尚未启动";
inline constexpr std::string_view kManagedConfigMissing = "托管翻译配置缺失";
inline constexpr std::string_view kUnsupportedProvider = "不支持的供应商";
}  // namespace relay_text

// Opens the service's own session (the program passes open_provider_session over its network;
// tests pass doubles): the session, never null, or why none can be made (the network's set-up
// failed, say), which the relay's start reports as it is.
using SessionOpener = std::function<Result<std::unique_ptr<ProviderSession>, EngineError>(
    ProviderKind, const ProviderKeys&, const SessionOptions&)>;

// The relay WebSocket address of a service on a node: the node's validated base URL with the
// path "/v1/proxy/<service>/realtime" and the scheme wss for https (ws otherwise); "翻译地址无效"
// when it cannot be built.
Result<std::string, std::string> node_relay_address(std::string_view node_base_url, ProviderKind provider);

// The relay address on the account service's own origin for a service name ("doubao",
// "gemini", "openai", "qwen"; else "不支持的供应商"); "服务地址无效" when it cannot be built. The
// relay session replaces it with its node's.
Result<std::string, std::string> relay_url_for_provider(const AccountClient& client, std::string_view service_name);

// One direction's session through the relay of its route's node. Its start resolves the node,
// takes a usable token, checks the sign-in and the node's origin, fills the relay options and
// only then opens and starts the service session. A failed start closes the route (the other
// direction's audio is refused from then on) and empties the account's probe list.
//
// Threads: start() on the engine's executor; send_audio() and mark_closing() from any thread.
class ManagedRelaySession final : public ProviderSession {
public:
    ManagedRelaySession(AccountClient client, ProviderKeys keys, SessionOptions options,
                        std::shared_ptr<NodeRoute> route, SessionOpener open);

    ProviderKind kind() const noexcept override { return route_->provider; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                          ProviderEventSender events) override;
    Status<EngineError> send_audio(AudioChunk chunk) override;
    void mark_closing() override;

    const std::shared_ptr<NodeRoute>& route() const noexcept { return route_; }

private:
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> run(StartRequest request,
                                                                        ProviderEventSender events);
    std::shared_ptr<ProviderSession> installed() const;
    // Marks the session stopped; true for the one call that did it (it lowers the use count).
    bool stop_once();
    void clean_up_failed_start();

    AccountClient client_;
    ProviderKeys keys_;
    SessionOptions options_;
    std::shared_ptr<NodeRoute> route_;
    SessionOpener open_;
    mutable std::mutex session_mutex_;
    std::shared_ptr<ProviderSession> session_;
    std::atomic<bool> stopped_{false};
};

// The relay session of one managed start. The options must carry relay options ("托管翻译配置
// 缺失" otherwise). It reuses the route of the running managed session when that route belongs to
// the same sign-in, provider and mode, is in use and not closed; otherwise it makes a new route
// and remembers it (weakly) in the account state. Either way the route's use count goes up by one.
Result<std::unique_ptr<ProviderSession>, std::string> managed_route_config(const AccountClient& client,
                                                                          ProviderKind provider,
                                                                          const ProviderKeys& keys,
                                                                          const SessionOptions& options,
                                                                          NodePreference preference,
                                                                          SessionOpener open);

}  // namespace orvane
