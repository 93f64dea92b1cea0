// orvane-fake-services: the test peers as a program, one subcommand per peer.
//
//   orvane-fake-services account --routes FILE --log FILE --dir DIR [--host NAME]...
//     Serves until SIGTERM or SIGINT. Prints one line "port=N" on standard output once listening.
//   orvane-fake-services all --dir DIR [--host NAME]... [--account-routes FILE]
//     The translation services on one TLS port (certificate for their built-in hosts and every
//     --host) and the account service on a second. Prints ORVANE_TEST_RESOLVE=...,
//     ORVANE_EXTRA_CA_FILE=... and ORVANE_SERVER_URL=..., then "ready", then one "FAKE ..." line
//     per session event. Serves until SIGTERM, SIGINT or the end of standard input.
//
// Errors go to standard error with exit code 2.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace {

using orvane::fakes::FakeAccountService;

int usage_error(std::string_view message) {
    std::cerr << "orvane-fake-services: " << message << "\n";
    return 2;
}

// SIGTERM and SIGINT are blocked in every thread (the servers' threads inherit the mask) and
// taken here.
void wait_for_stop_signal(const sigset_t& signals) {
    int taken = 0;
    sigwait(&signals, &taken);
}

int run_account(std::span<const std::string> arguments, const sigset_t& signals) {
    std::optional<std::string> routes_file, log_file, dir;
    std::vector<std::string> hosts;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (i + 1 >= arguments.size()) return usage_error(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--routes") {
            routes_file = value;
        } else if (flag == "--log") {
            log_file = value;
        } else if (flag == "--dir") {
            dir = value;
        } else if (flag == "--host") {
            hosts.push_back(value);
        } else {
            return usage_error("unknown option " + flag);
        }
    }
    if (!routes_file || !log_file || !dir) return usage_error("account needs --routes FILE --log FILE --dir DIR");

    std::ifstream routes_in(*routes_file, std::ios::binary);
    if (!routes_in) return usage_error("cannot read " + *routes_file);
    std::stringstream routes_text;
    routes_text << routes_in.rdbuf();
    auto routes = orvane::fakes::parse_fake_routes(routes_text.str());
    if (!routes) return usage_error(routes.error());

    auto log = std::make_shared<std::ofstream>(*log_file, std::ios::app | std::ios::binary);
    if (!*log) return usage_error("cannot write " + *log_file);
    auto log_mutex = std::make_shared<std::mutex>();

    FakeAccountService service(orvane::fakes::FakeAccountServiceOptions{.folder = *dir, .extra_hosts = hosts});
    service.set_routes(*routes);
    service.on_request([log, log_mutex](const orvane::fakes::RecordedRequest& request) {
        std::lock_guard lock(*log_mutex);
        *log << orvane::fakes::fake_request_log_line(request) << "\n";
        log->flush();
    });
    std::cout << "port=" << service.port() << std::endl;
    wait_for_stop_signal(signals);
    return 0;
}

// The built-in hosts of the translation services.
const std::vector<std::string> kServiceHosts = {"openspeech.bytedance.com", "generativelanguage.googleapis.com",
                                                "api.openai.com", "dashscope-intl.aliyuncs.com",
                                                "dashscope.aliyuncs.com"};

// One second of input at the service's input rate; a reply follows each such second whose RMS
// reaches this level.
constexpr double kHeardLevel = 0.01;

void say(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
}

// 600 ms of a sine at amplitude 0.3, 16-bit little-endian mono PCM at `rate`.
std::vector<std::uint8_t> reply_tone(double frequency, std::uint32_t rate) {
    const std::size_t frames = rate * 6 / 10;
    std::vector<std::uint8_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = 0.3 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        pcm[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return pcm;
}

// Follows the Doubao service's requests: the start, each heard second of audio and the finish.
class DoubaoReplies {
public:
    explicit DoubaoReplies(orvane::fakes::FakeDoubao& fake) : fake_(fake) {}

    void poll() {
        namespace replies = orvane::fakes::doubao_replies;
        const auto received = fake_.received();
        for (; seen_ < received.size(); ++seen_) {
            const auto& request = received[seen_].request;
            if (!request) continue;
            if (request->event == 100) {
                say("FAKE doubao start source=" + request->source_language + " target=" + request->target_language);
                samples_ = 0;
                squares_ = 0.0;
            } else if (request->event == 102) {
                say("FAKE doubao close");
            } else if (request->event == 200 && request->audio && !request->is_silence()) {
                take_audio(*request->audio);
            }
        }
    }

private:
    void take_audio(const std::string& pcm) {
        namespace replies = orvane::fakes::doubao_replies;
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const auto bits = static_cast<std::uint16_t>(static_cast<std::uint8_t>(pcm[i]) |
                                                         (static_cast<std::uint8_t>(pcm[i + 1]) << 8));
            const double value = static_cast<std::int16_t>(bits) / 32768.0;
            squares_ += value * value;
            if (++samples_ < kInputRate) continue;
            const bool heard = std::sqrt(squares_ / static_cast<double>(samples_)) >= kHeardLevel;
            samples_ = 0;
            squares_ = 0.0;
            if (!heard) continue;
            const std::string n = std::to_string(++replies_);
            say("FAKE doubao reply " + n);
            const auto tone = reply_tone(700.0, kOutputRate);
            fake_.send(replies::translated_speech(tone));
            fake_.send(replies::subtitle(652, "fake doubao heard " + n));
            fake_.send(replies::subtitle(655, "fake doubao says " + n));
            fake_.send(replies::usage({{"input_audio_tokens", 25.0f}, {"output_audio_tokens", 15.0f}}));
        }
    }

    static constexpr std::size_t kInputRate = 16000;
    static constexpr std::uint32_t kOutputRate = 16000;
    orvane::fakes::FakeDoubao& fake_;
    std::size_t seen_ = 0;
    std::size_t samples_ = 0;
    double squares_ = 0.0;
    std::uint64_t replies_ = 0;
};

// A signed-in account: any refresh token is renewed, and the profile has a funded wallet with
// per-minute prices for Doubao and Qwen (1000 micro-units a minute, 60 s reserve window).
orvane::fakes::FakeRoutes default_account_routes() {
    auto routes = orvane::fakes::parse_fake_routes(R"({
      "POST /v1/auth/refresh": [{"status": 200, "json": {"access_token": "fake-access", "refresh_token": "fake-refresh",
                                                          "expires_in_seconds": 3600}}],
      "GET /v1/me": [{"status": 200, "json": {
        "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
        "user": {"id": "fake-user", "display_name": "Fake User", "login_methods": ["sms"]},
        "device_session_id": "fake-device-session",
        "wallet": {"currency": "CNY", "balance_micro": 100000000, "reserved_micro": 0, "debt_micro": 0,
                   "available_micro": 100000000},
        "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
        "model_prices": {
          "doubao": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
          "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}}}]
    })");
    if (!routes) {
        std::cerr << "orvane-fake-services: default routes: " << routes.error() << "\n";
        std::abort();
    }
    return std::move(*routes);
}

int run_all(std::span<const std::string> arguments, const sigset_t& signals) {
    std::optional<std::string> dir, routes_file;
    std::vector<std::string> hosts = kServiceHosts;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (i + 1 >= arguments.size()) return usage_error(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--dir") {
            dir = value;
        } else if (flag == "--host") {
            hosts.push_back(value);
        } else if (flag == "--account-routes") {
            routes_file = value;
        } else {
            return usage_error("unknown option " + flag);
        }
    }
    if (!dir) return usage_error("all needs --dir DIR");

    FakeAccountService account(orvane::fakes::FakeAccountServiceOptions{.folder = *dir, .extra_hosts = {}});
    account.set_routes(default_account_routes());
    if (routes_file) {
        std::ifstream routes_in(*routes_file, std::ios::binary);
        if (!routes_in) return usage_error("cannot read " + *routes_file);
        std::stringstream routes_text;
        routes_text << routes_in.rdbuf();
        auto routes = orvane::fakes::parse_fake_routes(routes_text.str());
        if (!routes) return usage_error(routes.error());
        account.set_routes(*routes);
    }
    const auto ca = orvane::fakes::TestCa::open_or_create(*dir);
    const auto cert = ca.issue("services", orvane::fakes::CertRequest{.common_name = "fake services",
                                                                      .dns_names = hosts,
                                                                      .ip_addresses = {"127.0.0.1"},
                                                                      .expired = false});
    orvane::fakes::FakeServer server{orvane::fakes::FakeServerOptions{.tls = cert, .behaviour = {}}};
    orvane::fakes::FakeDoubao doubao{server};

    std::string resolve;
    for (const std::string& host : hosts) {
        resolve += (resolve.empty() ? "" : ",") + host + ":443=127.0.0.1:" + std::to_string(server.port());
    }
    say("ORVANE_TEST_RESOLVE=" + resolve);
    say("ORVANE_EXTRA_CA_FILE=" + ca.cert_file().string());
    say("ORVANE_SERVER_URL=" + account.origin());
    say("ready");

    std::atomic<bool> stop{false};
    std::thread replies([&] {
        DoubaoReplies doubao_replies(doubao);
        while (!stop.load()) {
            doubao_replies.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The end of standard input stops the program as a signal does.
    std::thread([] {
        char buffer[256];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
    wait_for_stop_signal(signals);
    stop = true;
    replies.join();
    return 0;
}

using Run = int (*)(std::span<const std::string>, const sigset_t&);

// One entry per peer; an all-peers mode joins this table as its own subcommand.
const std::map<std::string_view, Run> kSubcommands = {
    {"account", &run_account},
    {"all", &run_all},
};

}  // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return usage_error("usage: orvane-fake-services account --routes FILE --log FILE --dir DIR [--host NAME]...");
    const auto it = kSubcommands.find(arguments[0]);
    if (it == kSubcommands.end()) return usage_error("unknown peer \"" + arguments[0] + "\"");
    return it->second(std::span<const std::string>(arguments).subspan(1), signals);
}
