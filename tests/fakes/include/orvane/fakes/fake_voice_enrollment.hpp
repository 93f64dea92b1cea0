// Fake voice enrollment services on 127.0.0.1 over TLS: the Qwen customization route and the two
// Doubao voice routes, reached through the product's built-in host names (the fake's certificate
// names them; a resolve override sends the connection here). Each test scripts the answers per
// route (status, body, delay, a drop after reading the request) and reads back the requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/fakes/fake_account_service.hpp"

namespace orvane::fakes {

// The routes, as "METHOD /path".
inline constexpr char kQwenCustomizationRoute[] = "POST /api/v1/services/audio/tts/customization";
inline constexpr char kDoubaoGetVoiceRoute[] = "POST /api/v3/tts/get_voice";
inline constexpr char kDoubaoVoiceCloneRoute[] = "POST /api/v3/tts/voice_clone";

// The built-in hosts the enrollment clients use (copied here: the fakes sit below the clients).
std::vector<std::string> voice_enrollment_hosts();

class FakeVoiceEnrollment {
public:
    // Serves the built-in hosts plus `extra_hosts` (workspace hosts such as
    // "ws-01.cn-beijing.maas.aliyuncs.com").
    explicit FakeVoiceEnrollment(std::vector<std::string> extra_hosts = {});
    ~FakeVoiceEnrollment();
    FakeVoiceEnrollment(const FakeVoiceEnrollment&) = delete;
    FakeVoiceEnrollment& operator=(const FakeVoiceEnrollment&) = delete;

    std::uint16_t port() const noexcept;
    const std::filesystem::path& ca_file() const noexcept;
    const std::vector<std::string>& hosts() const noexcept { return hosts_; }

    // Every served host at port 443 sent to this fake.
    std::vector<net::ResolveOverride> resolve_overrides() const;
    // The same as an ORVANE_TEST_RESOLVE value.
    std::string resolve_text() const;
    // A client configuration trusting only the fake's CA, with the overrides.
    net::TlsClientConfig client_config() const;

    // The answers of one route, in order; the last repeats. Unscripted routes answer 404.
    void script(const std::string& route, std::vector<FakeResponse> answers);
    // Runs on the server thread for each request before it is answered.
    void on_request(std::function<void(const RecordedRequest&)> observer);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view route) const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    std::vector<std::string> hosts_;
    std::unique_ptr<FakeAccountService> service_;
};

}  // namespace orvane::fakes
