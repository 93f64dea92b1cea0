#include "orvane/fakes/fake_voice_enrollment.hpp"

#include <fmt/format.h>

#include "orvane/core/panic.hpp"

namespace orvane::fakes {

std::vector<std::string> voice_enrollment_hosts() {
    return {"dashscope.aliyuncs.com", "dashscope-intl.aliyuncs.com", "openspeech.bytedance.com"};
}

FakeVoiceEnrollment::FakeVoiceEnrollment(std::vector<std::string> extra_hosts) : hosts_(voice_enrollment_hosts()) {
    hosts_.insert(hosts_.end(), extra_hosts.begin(), extra_hosts.end());
    service_ = std::make_unique<FakeAccountService>(FakeAccountServiceOptions{.folder = {}, .extra_hosts = hosts_});
}

FakeVoiceEnrollment::~FakeVoiceEnrollment() = default;

std::uint16_t FakeVoiceEnrollment::port() const noexcept { return service_->port(); }

const std::filesystem::path& FakeVoiceEnrollment::ca_file() const noexcept { return service_->ca_file(); }

std::vector<net::ResolveOverride> FakeVoiceEnrollment::resolve_overrides() const {
    std::vector<net::ResolveOverride> overrides;
    for (const std::string& host : hosts_) overrides.push_back(net::ResolveOverride{host, 443, "127.0.0.1", port()});
    return overrides;
}

std::string FakeVoiceEnrollment::resolve_text() const {
    std::string text;
    for (const std::string& host : hosts_) {
        if (!text.empty()) text += ',';
        text += fmt::format("{}:443=127.0.0.1:{}", host, port());
    }
    return text;
}

net::TlsClientConfig FakeVoiceEnrollment::client_config() const {
    auto config = net::TlsClientConfig::create(
        net::TlsClientOptions{.system_roots = false, .extra_ca_files = {ca_file()}, .resolve_overrides = resolve_overrides()});
    if (!config) panic(config.error().display());
    return std::move(*config);
}

void FakeVoiceEnrollment::script(const std::string& route, std::vector<FakeResponse> answers) {
    service_->set_answers(route, std::move(answers));
}

void FakeVoiceEnrollment::on_request(std::function<void(const RecordedRequest&)> observer) {
    service_->on_request(std::move(observer));
}

std::vector<RecordedRequest> FakeVoiceEnrollment::requests() const { return service_->requests(); }

std::vector<RecordedRequest> FakeVoiceEnrollment::requests(std::string_view route) const {
    return service_->requests(route);
}

bool FakeVoiceEnrollment::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    return service_->wait_for_requests(count, limit);
}

}  // namespace orvane::fakes
