/*
 * Plays an HTTPS account service for tests, answering from queues of scripted answers and
 * otherwise from small built-in node and Google sign-in routes. A request handed to answer() is
 * looked up by method and path: its queue comes first, then node_side(), then google_side(). A
 * built-in sign-in has a fixed order: the start route stores an attempt under its state, the
 * authorization page issues a code for it, and exchange or bind confirm redeems that code. Tests
 * may change queues and the observer while requests are being served, so one mutex guards these
 * and the attempts.
 */
#include "orvane/fakes/fake_account_service.hpp"

#include <array>
#include <deque>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace orvane::fakes {
namespace {

std::string route_key(std::string_view method, std::string_view path) { return fmt::format("{} {}", method, path); }

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again and the loop ends. The searched text must not be empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The header that marks a scripted redirect of the fake authorization page.
constexpr std::string_view kGoogleScriptHeader = "x-fake-google-script";

// Unpadded base64url. Leftover bits are shifted up to fill a last character: the single byte 0xFF
// gives 63 from its top six bits, then the remaining two bits shifted left by four give 48, so the
// result is "_w". High bits pushed out of the buffer by the shifts have already been written.
std::string base64url(const unsigned char* bytes, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        buffer = (buffer << 8) | bytes[i];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 63];
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 63];
    return out;
}

// 32 random bytes become 43 characters, all of which can stand in a query string without escaping.
std::string fresh_code() {
    std::array<unsigned char, 32> bytes{};
    RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
    return base64url(bytes.data(), bytes.size());
}

// The S256 transform of PKCE: google_side() compares this with the challenge stored at the start,
// which the client must have computed from the same verifier.
std::string s256(std::string_view verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return base64url(digest.data(), length);
}

// Returns the first match as it stands in the target, without percent-decoding. The key must be
// followed directly by an equals sign, so looking for "mode" in "?model=x&mode=y" passes over the
// first pair and gives "y". A missing key and an empty value both give an empty string.
std::string query_value(std::string_view target, std::string_view key) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return {};
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') {
            return std::string(pair.substr(key.size() + 1));
        }
    }
    return {};
}

// A discarded parse result is not an object, so a malformed request body reads like one whose
// members are all missing. Members of another type also read as empty.
std::string string_member(const nlohmann::json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : "";
}

}  // namespace

// Parses without exceptions and stops at the first malformed route, so the caller gets either the
// whole table or a message naming what was wrong. An empty array is refused here, although
// set_answers() accepts an empty list.
Result<FakeRoutes, std::string> parse_fake_routes(std::string_view json_text) {
    const auto document = nlohmann::json::parse(json_text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return fail(std::string("routes: expected a JSON object"));
    FakeRoutes routes;
    for (const auto& [route, answers] : document.items()) {
        if (route.find(' ') == std::string::npos) return fail(fmt::format("routes: \"{}\" is not \"METHOD /path\"", route));
        if (!answers.is_array() || answers.empty()) return fail(fmt::format("routes: \"{}\" needs an array of answers", route));
        std::vector<FakeAnswer> queue;
        for (const auto& item : answers) {
            if (item.is_object() && item.contains("google") && item["google"].is_string()) {
                // A scripted redirect of the authorization page: {"google":"error","error":V} or
                // {"google":"code","code":TEXT}.
                const std::string kind = item["google"].get<std::string>();
                // Tested before the status check below, because a scripted redirect carries no
                // status of its own.
                const std::string value = string_member(item, kind == "error" ? "error" : "code");
                FakeAnswer answer;
                answer.status = 302;
                // The script travels as an ordinary header, for example with the value
                // "error=denied", since an answer has no field for it. authorize() finds it by
                // this name and builds the real redirect from it.
                answer.headers.emplace_back(std::string(kGoogleScriptHeader), kind + "=" + value);
                queue.push_back(std::move(answer));
                continue;
            }
            // A negative, fractional or quoted status is refused, not converted.
            if (!item.is_object() || !item.contains("status") || !item["status"].is_number_unsigned()) {
                return fail(fmt::format("routes: an answer of \"{}\" needs a status", route));
            }
            FakeAnswer answer;
            answer.status = item["status"].get<unsigned>();
            // When both are given, "json" wins over "body", and it sets its content type before
            // the listed headers are appended.
            if (item.contains("json")) {
                answer.headers.emplace_back("Content-Type", "application/json");
                answer.body = item["json"].dump();
            } else if (item.contains("body") && item["body"].is_string()) {
                answer.body = item["body"].get<std::string>();
            }
            if (item.contains("headers") && item["headers"].is_object()) {
                for (const auto& [name, value] : item["headers"].items()) {
                    if (!value.is_string()) return fail(fmt::format("routes: header {} must be a string", name));
                    answer.headers.emplace_back(name, value.get<std::string>());
                }
            }
            // Anything but a non-negative integer leaves the delay at its default.
            if (item.contains("delay_ms") && item["delay_ms"].is_number_unsigned()) {
                answer.delay = std::chrono::milliseconds(item["delay_ms"].get<std::uint64_t>());
            }
            answer.drop = item.value("drop", false);
            queue.push_back(std::move(answer));
        }
        routes[route] = std::move(queue);
    }
    return routes;
}

std::string fake_request_log_line(const RecordedRequest& request) {
    // In the order a reader expects them, not sorted.
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    // Lowercased names make the log independent of the client's spelling, and headers whose names
    // differ only in case share one entry, in which the last value stays.
    for (const auto& [name, value] : request.headers) headers[lower(name)] = value;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["method"] = request.method;
    line["target"] = request.target;
    line["headers"] = std::move(headers);
    line["body"] = request.body;
    // An indent of -1 keeps the record on one line. The replace handler turns invalid UTF-8 into
    // replacement characters, where the default handler would throw on a binary body.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The regional nodes the fake lists, each with the host of its origin; the first is preferred.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kNodeHosts = {{
    {"sg-1", "account.orvane.example"},
    {"cn-shanghai-1", "cn-shanghai-1.orvane.example"},
}};

struct FakeAccountService::Impl {
    // Members are initialised in the order of their declaration, not of this list. The folder
    // needs the temporary directory, the CA needs the folder, and the server's certificate needs
    // the CA, so the declarations below must keep that order.
    explicit Impl(FakeAccountServiceOptions options)
        : temp(options.folder.empty() ? std::make_optional<TempDir>() : std::nullopt),
          folder(options.folder.empty() ? temp->path() : options.folder),
          ca(TestCa::open_or_create(folder)),
          node_id(std::move(options.node_id)),
          server(FakeServerOptions{.tls = issue(options.extra_hosts), .behaviour = ConnectionBehaviour::Serve}) {
        server.on_unmatched_http([this](const RecordedRequest& request) { return answer(request); });
    }

    // The loopback IP must be in the certificate because origin() addresses the server by it.
    // Extra hosts let a client that verifies names reach the fake under a service name.
    CertFiles issue(const std::vector<std::string>& extra_hosts) const {
        CertRequest request;
        request.dns_names = {"localhost"};
        for (const auto& host : extra_hosts) request.dns_names.push_back(host);
        request.ip_addresses = {"127.0.0.1"};
        return ca.issue("account-server", request);
    }

    // Picks the queued answer and copies the observer under the lock, then works without it. The
    // last answer of a queue stays and repeats: with 503 and 200 queued, the first request gets
    // 503 and all later ones get 200.
    FakeResponse answer(const RecordedRequest& request) {
        std::optional<FakeAnswer> next;
        std::function<void(const RecordedRequest&)> notify;
        {
            std::lock_guard lock(mutex);
            auto it = queues.find(route_key(request.method, request.path()));
            if (it != queues.end() && !it->second.empty()) {
                next = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            }
            notify = observer;
        }
        // Called without the mutex, so an observer may call set_answers() without deadlocking. The
        // answer to this request is already chosen by then, so such a change takes effect from the
        // next one.
        if (notify) notify(request);
        // Built from the Host header, so links in answers lead back to the name and port the
        // client itself used.
        const std::string origin = fmt::format("https://{}", request.header("host").value_or(""));
        const std::string route = route_key(request.method, request.path());
        // Comes before the check for a queued answer, because a scripted redirect must be combined
        // with the stored attempt before it can be sent.
        if (route == "GET /fake-google/authorize") return authorize(request, next);
        if (!next) {
            if (auto node = node_side(route, request)) return std::move(*node);
            return google_side(route, request, origin);
        }
        FakeResponse response = std::move(*next);
        for (auto& header : response.headers) header.second = replace_all(header.second, "{{origin}}", origin);
        response.body = replace_all(response.body, "{{origin}}", origin);
        // Expanded in the body only, and after the origin, so text echoed from the query is not
        // searched for the origin placeholder.
        response.body = replace_all(response.body, "{{probe}}", probe_echo(request));
        return response;
    }

    // The node a probe reached: the one named in the options, else the one whose origin the
    // request's host is (the fake plays every node of its node list), else the default node.
    std::string probed_node(const RecordedRequest& request) const {
        if (!node_id.empty()) return node_id;
        std::string host(request.header("host").value_or(""));
        // Cuts the port off, since the node table holds bare host names:
        // "cn-shanghai-1.orvane.example:8443" must still select the second node.
        if (const auto colon = host.find(':'); colon != std::string::npos) host.resize(colon);
        for (const auto& [id, node_host] : kNodeHosts) {
            if (lower(host) == node_host) return std::string(id);
        }
        return std::string(kNodeHosts.front().first);
    }

    // Provider and mode are echoed from the query and are empty strings when the probe did not
    // send them. The built-in probe route and the placeholder in queued bodies share this text.
    std::string probe_echo(const RecordedRequest& request) const {
        return nlohmann::json{{"api_version", 1},
                              {"node_id", probed_node(request)},
                              {"provider", query_value(request.target, "provider")},
                              {"mode", query_value(request.target, "mode")}}
            .dump();
    }

    // The built-in node routes, for routes without queued answers.
    std::optional<FakeResponse> node_side(const std::string& route, const RecordedRequest& request) const {
        if (route == "GET /v1/service-nodes") {
            nlohmann::json nodes = nlohmann::json::array();
            for (const auto& [id, host] : kNodeHosts) {
                nodes.push_back({{"node_id", id}, {"origin", fmt::format("https://{}", host)}});
            }
            return FakeResponse::json(200, nlohmann::json{{"api_version", 1},
                                                          {"ttl_seconds", 60},
                                                          {"preferred_node", kNodeHosts.front().first},
                                                          {"reason", "default"},
                                                          {"nodes", std::move(nodes)},
                                                          {"geoip_attribution", ""}}
                                               .dump());
        }
        if (route == "GET /v1/node-probe") return FakeResponse::json(200, probe_echo(request));
        if (route == "GET /health/ready") return FakeResponse::text(200, "ok\n");
        // No value tells answer() to go on to google_side().
        return std::nullopt;
    }

    // One Google attempt as the start request announced it.
    struct GoogleAttempt {
        std::string code_challenge;
        // The redirect appends its own "?state=", so this must come without a query.
        std::string loopback_uri;
        // Decides under which parameter name the redirect carries the code.
        std::string intent;
        // Empty until the authorization page has issued a code, and again once the code has been
        // redeemed.
        std::string issued_code;
    };

    // The built-in Google side, for routes without queued answers.
    FakeResponse google_side(const std::string& route, const RecordedRequest& request, const std::string& origin) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (route == "POST /v1/auth/google/start") {
            const std::string state = string_member(body, "state");
            {
                std::lock_guard lock(mutex);
                // Starting again with the same state replaces the earlier attempt, so a code
                // issued for that one can no longer be redeemed.
                google[state] = GoogleAttempt{string_member(body, "code_challenge"), string_member(body, "loopback_uri"),
                                              string_member(body, "intent"), {}};
            }
            return FakeResponse::json(200, nlohmann::json{{"authorization_url",
                                                           origin + "/fake-google/authorize?state=" + state}}
                                               .dump());
        }
        // Both routes redeem a code in the same way and differ only in the success body.
        const bool exchange = route == "POST /v1/auth/exchange";
        if (exchange || route == "POST /v1/auth/bind/google/confirm") {
            const std::string code = string_member(body, "handoff_code");
            const std::string verifier = string_member(body, "code_verifier");
            std::lock_guard lock(mutex);
            for (auto& [state, attempt] : google) {
                // The test for an empty code matters: attempts without an outstanding code hold an
                // empty one, which an empty or missing handoff code would otherwise equal. A wrong
                // verifier skips the attempt without clearing its code, so a later request with
                // the right verifier still succeeds.
                if (code.empty() || attempt.issued_code != code || s256(verifier) != attempt.code_challenge) continue;
                attempt.issued_code.clear();  // one use
                if (!exchange) return FakeResponse::json(200, R"({"bound":true})");
                return FakeResponse::json(
                    200, R"({"access_token":"google-access","refresh_token":"google-refresh","expires_in_seconds":3600})");
            }
            // An unknown code, a used code and a wrong verifier all end here and look alike to the
            // client.
            return FakeResponse::json(400, R"({"code":"INVALID_GRANT","message":"bad verifier"})");
        }
        // Reached when neither a queue nor a built-in route covers the request.
        return FakeResponse{404, {}, {}, {}, false};
    }

    // The authorization page: a redirect back to the attempt's loopback address.
    FakeResponse authorize(const RecordedRequest& request, const std::optional<FakeAnswer>& scripted) {
        const std::string state = query_value(request.target, "state");
        std::lock_guard lock(mutex);
        const auto found = google.find(state);
        // Checked before the scripted answer, so even a queued answer for this page needs a
        // started attempt. The queue has already advanced by this point.
        if (found == google.end()) return FakeResponse::text(400, "unknown state");
        GoogleAttempt& attempt = found->second;
        std::string parameters;
        std::optional<std::string> script;
        if (scripted) {
            if (auto value = net::find_header(scripted->headers, kGoogleScriptHeader)) script = std::string(*value);
            // Sent exactly as queued: the placeholders that answer() fills in for other routes are
            // not replaced here.
            if (!script) return *scripted;  // a plain queued answer
        }
        // A script of "error=denied" yields "?state=S1&error=denied" and issues no code, so there
        // is nothing new to redeem afterwards.
        if (script && script->starts_with("error=")) {
            parameters = "&" + *script;
        } else {
            // A script of "code=abc" drops its five-character prefix and issues "abc", giving
            // "?state=S1&handoff_code=abc", or binding_code for the bind_confirm intent. Storing
            // the code in the attempt is what lets google_side() accept it later.
            attempt.issued_code = script && script->starts_with("code=") ? script->substr(5) : fresh_code();
            parameters = (attempt.intent == "bind_confirm" ? "&binding_code=" : "&handoff_code=") + attempt.issued_code;
        }
        FakeResponse response{302, {}, {}, {}, false};
        response.headers.emplace_back("Location", attempt.loopback_uri + "?state=" + state + parameters);
        return response;
    }

    // Keyed by the state the client sent to the start route; guarded by the mutex.
    std::map<std::string, GoogleAttempt> google;
    // Set only when the options name no folder. Declared before the CA and the server so that the
    // directory outlives both.
    std::optional<TempDir> temp;
    std::filesystem::path folder;
    TestCa ca;
    // When empty, the node is worked out from each request's host.
    std::string node_id;
    // Guards the attempts, the queues and the observer.
    mutable std::mutex mutex;
    std::map<std::string, std::deque<FakeAnswer>> queues;
    std::function<void(const RecordedRequest&)> observer;
    // Last: stopped first, so no handler runs on a half-destroyed fake.
    FakeServer server;
};

FakeAccountService::FakeAccountService(FakeAccountServiceOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here because destroying the pointer needs the complete Impl type.
FakeAccountService::~FakeAccountService() = default;

std::uint16_t FakeAccountService::port() const noexcept { return impl_->server.port(); }

std::string FakeAccountService::origin() const { return fmt::format("https://127.0.0.1:{}", port()); }

const std::filesystem::path& FakeAccountService::ca_file() const noexcept { return impl_->ca.cert_file(); }

// Replaces whatever is left of the route's queue. An empty list brings the built-in behaviour
// back.
void FakeAccountService::set_answers(const std::string& route, std::vector<FakeAnswer> answers) {
    std::lock_guard lock(impl_->mutex);
    impl_->queues[route] = std::deque<FakeAnswer>(answers.begin(), answers.end());
}

// Locks once per route, so a request arriving meanwhile may see some routes changed and others
// not. Routes absent from the table keep their queues.
void FakeAccountService::set_routes(const FakeRoutes& routes) {
    for (const auto& [route, answers] : routes) set_answers(route, answers);
}

// Replaces the earlier observer; an empty function turns observing off.
void FakeAccountService::on_request(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

std::vector<RecordedRequest> FakeAccountService::requests() const { return impl_->server.requests(); }

std::vector<RecordedRequest> FakeAccountService::requests(std::string_view route) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : impl_->server.requests()) {
        if (route_key(request.method, request.path()) == route) matching.push_back(std::move(request));
    }
    return matching;
}

bool FakeAccountService::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    return impl_->server.wait_for_requests(count, limit);
}

FakeServer& FakeAccountService::server() noexcept { return impl_->server; }

}  // namespace orvane::fakes
