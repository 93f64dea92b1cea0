// orvane-fake-services: the test peers as a program, one subcommand per peer (kUsage below
// lists them and every option; `orvane-fake-services --help` prints it).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cmath>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "orvane/fakes/fake_gemini.hpp"
#include "orvane/fakes/fake_openai.hpp"
#include "orvane/fakes/fake_qwen.hpp"
#include "orvane/fakes/fake_relay.hpp"
#include "orvane/fakes/system_bus.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_translation.hpp"
#include "orvane/fakes/test_pki.hpp"

namespace {

using orvane::fakes::FakeAccountService;
using orvane::fakes::FakeServiceKind;

// Runs a test peer as a subcommand: main blocks the stop signals, looks the first argument up in a
// table and hands the rest to that peer's run function. The run function parses its options,
// starts the servers, prints where they can be reached and sleeps in sigwait until SIGTERM or
// SIGINT; its locals are then torn down in reverse order. In the "all" mode a detached thread also
// reads commands from standard input and reaches the services through mutex-guarded boards, which
// are emptied before the services go. Bad options and failed starts end as one line on standard
// error and status 2.
constexpr std::string_view kUsage = R"(usage: orvane-fake-services all --dir DIR [--host NAME]... [--account-routes FILE]
       orvane-fake-services account --routes FILE --log FILE --dir DIR [--host NAME]... [--node ID]
       orvane-fake-services translate --service qwen|doubao --dir DIR [--host NAME]... [--tone HZ]
                                      [--start-delay-ms N] [--refuse STATUS BODY]
       orvane-fake-services system-bus [--authority grant|refuse] [--max-priority N] [--rttime-max USEC]

all: the translation services on one TLS port (certificate for their built-in hosts and every
  --host) and the account service on a second. Prints ORVANE_TEST_RESOLVE=...,
  ORVANE_EXTRA_CA_FILE=... and ORVANE_SERVER_URL=..., then "ready", then one "FAKE ..." line per
  session event. Serves until SIGTERM, SIGINT or the end of standard input (started from a shell
  with no input to give, keep its standard input open, e.g. `sleep infinity |`). A line
  "stall MS" on standard input stalls every translation service's replies for MS milliseconds
  from now (told as "FAKE stall ms=MS"; the held replies go out afterwards). A line "reset"
  resets the TCP connection of every open translation session (told as "FAKE reset
  sessions=N"). A line "script FILE" scripts every translation service's replies from the JSON
  of FILE, {"replies": [{"heard": TEXT, "says": {"en": TEXT, "*": TEXT}, "translation":
  "now"|"late"|"never"}, ...]}: each session's n-th reply has the n-th entry's original text and
  its translation for the session's target ("*" for any other), sent with the original ("now",
  the default), just after the session's next original ("late") or not at all ("never"); a
  scripted session answers each full second of sound of an utterance (which ends after half a
  second below the heard level, told as "FAKE <service> quiet target=LANG"). It is told as "FAKE script FILE
  replies=N" (or "FAKE script-error TEXT"), and each scripted reply as "FAKE <service> reply N
  target=LANG" and "FAKE <service> translation N target=LANG", N counted per session. A line
  "routes FILE" replaces the account service's answers of the routes that FILE (in the form of
  --account-routes) names (told as "FAKE routes FILE", or "FAKE routes-error TEXT"). Every
  request to the account service is told as "FAKE account METHOD PATH".
  The managed path: the account is signed in (any stored login is renewed) with a balance of
  100 CNY (wallet.balance_micro and available_micro 100000000), a price of 1000 micro-units a
  minute per stream for Doubao and Qwen and a reserve window of 60000 ms; a "routes" file with
  its own "GET /v1/me" answer changes any of them while the program runs (an available_micro
  below the price times the window, in minutes, refuses the next start). These default answers
  are written to DIR/default-account-routes.json, in the form of --account-routes, to copy and
  change. Its node list names
  the nodes "sg-1" (https://account.orvane.example, preferred) and "cn-shanghai-1"
  (https://cn-shanghai-1.orvane.example), both served by the account service's port (their
  hosts are in ORVANE_TEST_RESOLVE), with the node probe and a relay at
  /v1/proxy/{doubao|gemini|openai|qwen}/realtime that carries each session to the fake service
  of that name. An upgrade without "Authorization: Bearer ..." is refused with 401
  {"code":"UNAUTHORIZED"}; each one is told as "FAKE relay SERVICE direction=D mode=M". A line
  "relay-close REASON" ends every session the relay carries with a close frame of code 1008 and
  that reason (told as "FAKE relay-close REASON sessions=N"): "relay-close INSUFFICIENT_BALANCE"
  is the balance running out mid-session. The relay ends a session at the client's next frame.
  A recharge link (POST /v1/auth/recharge-intent) names /account/recharge on the service's
  origin, which answers a small page.
account: the account service alone, answering from the JSON table of FILE
  ({"POST /v1/auth/refresh": [{"status": 200, "json": {...}}], ...}) and logging every request
  to --log. Serves until SIGTERM or SIGINT. Prints one line "port=N" once listening. Its node
  probe answers for the node whose host a request names (--host for the node's origin host), or
  for the node --node names.
translate: one translation service on a TLS port (certificate from the test CA of DIR for the
  built-in hosts and every --host). --tone and --start-delay-ms also take LANG=N for the
  sessions with that target language. Prints "port=N" once listening, then one "FAKE ..." line
  per session event. Serves until SIGTERM or SIGINT.
system-bus: a private system bus with the real RealtimeKit (/usr/libexec/rtkit-daemon, run as
  root without its watchdog; --max-priority and --rttime-max give its MaxRealtimePriority, default
  20, and RTTimeUSecMax, default 200000) and a stand-in polkit authority that answers every
  question as --authority says (grant, the default, or refuse). Prints
  "DBUS_SYSTEM_BUS_ADDRESS=unix:path=PATH" once both serve (point a program run as an ordinary
  user at it). Serves until SIGTERM or SIGINT.

DIR (created when missing) holds the test CA (DIR/ca.pem) that the clients trust; any number of
fakes may share it. Errors go to standard error as one line, with exit status 2.
)";

// Returns the exit status so that a caller can report and leave in one statement. It also serves
// for failures that are not about usage, such as a file that cannot be read.
int usage_error(std::string_view message) {
    std::cerr << "orvane-fake-services: " << message << "\n";
    return 2;
}

// SIGTERM and SIGINT are blocked in every thread (the servers' threads inherit the mask) and
// taken here.
void wait_for_stop_signal(const sigset_t& signals) {
    int taken = 0;
    // Which of the two signals came makes no difference. One that arrived during start-up is still
    // pending, because it is blocked, and ends this wait at once.
    sigwait(&signals, &taken);
}

// Reads the routes and opens the log before it creates the service, so a bad file ends the run
// before anything listens.
int run_account(std::span<const std::string> arguments, const sigset_t& signals) {
    std::optional<std::string> routes_file, log_file, dir;
    std::vector<std::string> hosts;
    std::string node_id;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Every option here takes one value, so a flag in last place is an error, whatever its
        // name. A repeated option keeps its last value, except --host, which collects them.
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
        } else if (flag == "--node") {
            node_id = value;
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

    // The request handler shares ownership of the stream and its mutex, so both live as long as
    // the service keeps the handler. Append mode keeps the lines of earlier runs.
    auto log = std::make_shared<std::ofstream>(*log_file, std::ios::app | std::ios::binary);
    if (!*log) return usage_error("cannot write " + *log_file);
    auto log_mutex = std::make_shared<std::mutex>();

    FakeAccountService service(
        orvane::fakes::FakeAccountServiceOptions{.folder = *dir, .extra_hosts = hosts, .node_id = node_id});
    // Routes and logging are in place before the port is printed, so a client that waits for that
    // line gets the table's answers and has its requests logged.
    service.set_routes(*routes);
    service.on_request([log, log_mutex](const orvane::fakes::RecordedRequest& request) {
        // Keeps the lines whole if requests are reported from more than one thread at a time.
        std::lock_guard lock(*log_mutex);
        *log << orvane::fakes::fake_request_log_line(request) << "\n";
        // A test may read the log while the program still runs, so no line may wait in the buffer.
        log->flush();
    });
    // The flush matters: standard output to a pipe is buffered, and a test waiting for the port
    // would otherwise hang.
    std::cout << "port=" << service.port() << std::endl;
    wait_for_stop_signal(signals);
    return 0;
}

// The built-in hosts of the translation services.
const std::vector<std::string> kServiceHosts = {"openspeech.bytedance.com", "generativelanguage.googleapis.com",
                                                "api.openai.com", "dashscope-intl.aliyuncs.com",
                                                "dashscope.aliyuncs.com"};
// The hosts of the account service's regional nodes, which the account service serves too.
const std::vector<std::string> kNodeHosts = {"account.orvane.example", "cn-shanghai-1.orvane.example"};

// The one way to standard output once several threads are at work: session reports, account
// requests and input commands all come through here. The lock keeps lines whole and the flush lets
// a reader on a pipe see each one at once.
void say(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
}

// The instant until which the services' replies are held; shared with the services, which may
// outlive the reader.
struct StallBoard {
    std::mutex mutex;
    // Starts at the clock's epoch, which is not ahead of now, so nothing is held until a "stall"
    // line sets it.
    std::chrono::steady_clock::time_point until{};

    // Returns a copy taken under the lock, as the input thread may be writing a new instant while
    // a service asks.
    std::chrono::steady_clock::time_point get() {
        std::lock_guard lock(mutex);
        return until;
    }
};

// What `parse` reads from the JSON text of `file`, or why it cannot be had.
template <class Parse>
auto read_json_file(const std::string& file, Parse parse) -> decltype(parse(std::string_view())) {
    // A file that cannot be opened and a text that cannot be parsed come back as the same kind of
    // error value, so a mistyped command can be reported while the services run on. The text is
    // gone when this returns, so a `parse` result must not point into it.
    std::ifstream in(file, std::ios::binary);
    if (!in) return orvane::fail("cannot read " + file);
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

// The routes of a routes file (the form of --account-routes).
orvane::Result<orvane::fakes::FakeRoutes, std::string> read_routes_file(const std::string& file) {
    return read_json_file(file, orvane::fakes::parse_fake_routes);
}

// What a "reset", a "script" or a "relay-close" line does while the services run; nothing once
// they are gone.
struct ResetBoard {
    // Held during a call of these functions, not just while they are looked up. The run function
    // takes it to empty them, so it waits for a command under way before the services are
    // destroyed.
    std::mutex mutex;
    // Returns how many sessions it reset, summed over the services, for the "FAKE reset" line.
    std::function<std::size_t()> reset;
    std::function<std::size_t(const std::string& reason)> relay_close;
    std::function<void(const orvane::fakes::FakeReplyScript&)> set_script;
};

// The replies of a script file.
orvane::Result<orvane::fakes::FakeReplyScript, std::string> read_script_file(const std::string& file) {
    return read_json_file(file, orvane::fakes::parse_fake_reply_script);
}

// Takes "stall MS", "reset", "script FILE", "routes FILE" and "relay-close REASON" lines from
// standard input; its end
// stops the program as a signal does.
void follow_input_commands(std::shared_ptr<StallBoard> board, std::shared_ptr<FakeAccountService> account,
                           std::shared_ptr<ResetBoard> resets) {
    // Detached because it can sit in read() with no input coming when the program ends, and a join
    // would then never return. It owns its shared pointers, so the objects behind them outlast the
    // run function if need be.
    std::thread([board = std::move(board), account = std::move(account), resets = std::move(resets)] {
        std::string pending;
        char buffer[256];
        // End of input and a read error both leave the loop. The SIGTERM then sent to the process
        // is blocked in every thread, so it goes to the sigwait of the main thread, which shuts
        // down in the usual way.
        for (ssize_t got; (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
            // A read may stop in the middle of a line: "sta" waits here until "ll 500" and its
            // line break arrive. One read may also bring several lines, which the inner loop takes
            // in order.
            pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line.starts_with("routes ")) {
                    const std::string file = line.substr(7);
                    // The file is parsed in full before anything is replaced, so a bad one leaves
                    // the present answers as they were.
                    if (auto routes = read_routes_file(file)) {
                        account->set_routes(*routes);
                        say("FAKE routes " + file);
                    } else {
                        say("FAKE routes-error " + routes.error());
                    }
                    continue;
                }
                if (line.starts_with("script ")) {
                    const std::string file = line.substr(7);
                    if (auto script = read_script_file(file)) {
                        std::lock_guard lock(resets->mutex);
                        // Empty once shutdown has begun; the command then does nothing but is
                        // still acknowledged.
                        if (resets->set_script) resets->set_script(*script);
                        say("FAKE script " + file + " replies=" + std::to_string(script->size()));
                    } else {
                        say("FAKE script-error " + script.error());
                    }
                    continue;
                }
                if (line.starts_with("relay-close ")) {
                    // 12 is the length of "relay-close " with its space, so the reason is the rest
                    // of the line, spaces included.
                    const std::string reason = line.substr(12);
                    std::lock_guard lock(resets->mutex);
                    const std::size_t ended = resets->relay_close ? resets->relay_close(reason) : 0;
                    say("FAKE relay-close " + reason + " sessions=" + std::to_string(ended));
                    continue;
                }
                if (line == "reset") {
                    std::lock_guard lock(resets->mutex);
                    const std::size_t reset = resets->reset ? resets->reset() : 0;
                    say("FAKE reset sessions=" + std::to_string(reset));
                    continue;
                }
                char* rest = nullptr;
                // The last command left to try, so a line that matches none of them is dropped
                // without an answer.
                if (!line.starts_with("stall ")) continue;
                const long long ms = std::strtoll(line.c_str() + 6, &rest, 10);
                // Takes a whole non-negative number and nothing else: "stall 500" passes, while
                // "stall ", "stall 5s" and "stall -1" are dropped without an answer.
                if (rest == line.c_str() + 6 || *rest != '\0' || ms < 0) continue;
                {
                    std::lock_guard lock(board->mutex);
                    // Replaces the earlier instant and does not add to it: "stall 100" during a
                    // long stall shortens it, and "stall 0" ends it.
                    board->until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                }
                say("FAKE stall ms=" + std::to_string(ms));
            }
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

// A signed-in account: any refresh token is renewed, and the profile has a funded wallet with
// per-minute prices for Doubao and Qwen (1000 micro-units a minute, 60 s reserve window); a
// recharge link leads to a page of the service's own.
constexpr std::string_view kDefaultAccountRoutes = R"({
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
          "qwen": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}}}],
      "POST /v1/auth/recharge-intent": [{"status": 200, "json": {
        "url": "{{origin}}/account/recharge?intent=rch_fake0123456789abcdef", "expires_at_ms": 4102444800000}}],
      "GET /account/recharge": [{"status": 200, "headers": {"Content-Type": "text/html; charset=utf-8"},
                                 "body": "<!doctype html><title>Top up</title><p>The fake recharge page.</p>"}]
    })";

// The text is a constant of this program, so a parse failure is a mistake in the source, not in
// the user's input; hence the abort in place of status 2.
orvane::fakes::FakeRoutes default_account_routes() {
    auto routes = orvane::fakes::parse_fake_routes(kDefaultAccountRoutes);
    if (!routes) {
        std::cerr << "orvane-fake-services: default routes: " << routes.error() << "\n";
        std::abort();
    }
    return std::move(*routes);
}

// Order carries this function. What is declared later is built on what stands above it and is
// destroyed first: the relay goes before the translation services, and those before their server.
int run_all(std::span<const std::string> arguments, const sigset_t& signals) {
    std::optional<std::string> dir, routes_file;
    // A copy of the built-in hosts that --host adds to; it later feeds both the certificate and
    // the resolve line, so a name given here works in both.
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

    // Shared with the input reader, which may still hold it while the program ends. It also
    // plays both nodes of its node list.
    auto account = std::make_shared<FakeAccountService>(
        orvane::fakes::FakeAccountServiceOptions{.folder = *dir, .extra_hosts = kNodeHosts});
    // The defaults go in first, so a file given with --account-routes needs to name just the
    // routes it changes.
    account->set_routes(default_account_routes());
    // The defaults as a routes file, to copy and change for a "routes" line.
    std::filesystem::create_directories(*dir);
    // Opened for writing afresh, so each start overwrites the file and edits made in place are
    // lost. The condition performs the write and tests the stream, which catches a failed open
    // too.
    if (std::ofstream defaults(std::filesystem::path(*dir) / "default-account-routes.json", std::ios::binary);
        !(defaults << kDefaultAccountRoutes << "\n")) {
        return usage_error("cannot write " + *dir + "/default-account-routes.json");
    }
    if (routes_file) {
        auto routes = read_routes_file(*routes_file);
        if (!routes) return usage_error(routes.error());
        account->set_routes(*routes);
    }
    // Set once the start-up answers are in place; it reports method and path alone, not the answer
    // given.
    account->on_request([](const orvane::fakes::RecordedRequest& request) {
        say("FAKE account " + request.method + " " + request.path());
    });
    const auto ca = orvane::fakes::TestCa::open_or_create(*dir);
    const auto cert = ca.issue("services", orvane::fakes::CertRequest{.common_name = "fake services",
                                                                      .dns_names = hosts,
                                                                      .ip_addresses = {"127.0.0.1"},
                                                                      .expired = false});
    // One server, and so one port, for the four services, which are reached by their different
    // paths.
    orvane::fakes::FakeServer server{orvane::fakes::FakeServerOptions{.tls = cert, .behaviour = {}}};
    // Shared, not local, because the input thread can still hold it after this function has
    // returned.
    auto stall = std::make_shared<StallBoard>();
    std::vector<std::unique_ptr<orvane::fakes::FakeTranslationService>> services;
    for (const auto kind : {FakeServiceKind::Doubao, FakeServiceKind::Gemini, FakeServiceKind::OpenAi,
                            FakeServiceKind::Qwen}) {
        // The callback holds its own reference to the stall board and asks it anew each time, so a
        // "stall" line takes effect without the services being told.
        services.push_back(std::make_unique<orvane::fakes::FakeTranslationService>(
            server, kind,
            orvane::fakes::FakeTranslationOptions{.report = say, .stall_until = [stall] { return stall->get(); }}));
    }

    // The node's relay, on the account service's port, carries each session to these services.
    const auto upstream = [&server](std::string_view path) { return server.url("wss", path); };
    // Maps the service name in a request path to the fake that plays it. The relay is a TLS client
    // of these fakes, so it gets the test CA's file to verify them.
    orvane::fakes::FakeRelay relay(account->server(),
                                   {{"doubao", upstream(orvane::fakes::kDoubaoTranslatePath)},
                                    {"gemini", upstream(orvane::fakes::FakeGeminiService::kPath)},
                                    {"openai", upstream(orvane::fakes::FakeOpenAiService::kPath)},
                                    {"qwen", upstream(orvane::fakes::FakeQwenService::kPath)}},
                                   ca.cert_file());
    relay.refuse_when([](const orvane::fakes::RecordedRequest& request) -> std::optional<orvane::fakes::FakeResponse> {
        const std::string path = request.path();
        // "/v1/proxy/" has 10 characters. For "/v1/proxy/qwen/realtime" the last slash is at 14,
        // so 14 - 10 = 4 characters from 10 on give "qwen".
        const std::string service = path.substr(10, path.rfind('/') - 10);  // "/v1/proxy/" SERVICE "/realtime"
        // Told before the token check, so a refused upgrade shows in the output too.
        say("FAKE relay " + service + " direction=" + std::string(request.header("x-orvane-direction").value_or("")) +
            " mode=" + std::string(request.header("x-orvane-mode").value_or("")));
        // A missing header reads as empty text and so fails the same test as a wrong scheme. What
        // follows "Bearer " is not looked at.
        if (!request.header("authorization").value_or("").starts_with("Bearer ")) {
            return orvane::fakes::FakeResponse::json(401, R"({"code":"UNAUTHORIZED"})");
        }
        // No response means no refusal, and the upgrade goes ahead.
        return std::nullopt;
    });

    std::string resolve;
    for (const std::string& host : hosts) {
        resolve += (resolve.empty() ? "" : ",") + host + ":443=127.0.0.1:" + std::to_string(server.port());
    }
    for (const std::string& host : kNodeHosts) {
        // The comma can stand in front without a check, because the built-in hosts have already
        // filled the text.
        resolve += "," + host + ":443=127.0.0.1:" + std::to_string(account->port());
    }
    say("ORVANE_TEST_RESOLVE=" + resolve);
    say("ORVANE_EXTRA_CA_FILE=" + ca.cert_file().string());
    say("ORVANE_SERVER_URL=" + account->origin());
    // Comes last of the start-up lines, so whoever waits for it has the other three already. A
    // command sent right after it waits in standard input until the reader starts.
    say("ready");

    auto resets = std::make_shared<ResetBoard>();
    // Refers to the local `services`, so it may be called only until the board is emptied at the
    // end of this function.
    resets->reset = [&services] {
        std::size_t reset = 0;
        for (const auto& service : services) reset += service->reset_sessions();
        return reset;
    };
    resets->set_script = [&services](const orvane::fakes::FakeReplyScript& script) {
        for (const auto& service : services) service->set_script(script);
    };
    // 1008 is the WebSocket close code for a policy violation; the reason text goes out with it.
    resets->relay_close = [&relay](const std::string& reason) { return relay.end_sessions(1008, reason); };
    // Started after the board's functions are set, since the thread may use them from its first
    // line on.
    follow_input_commands(stall, account, resets);
    wait_for_stop_signal(signals);
    // Waits for a command in progress, then empties the board so that the reader cannot reach
    // destroyed objects. The lock is declared last and so released first; the reader, if it gets
    // in after that, finds empty functions.
    std::lock_guard lock(resets->mutex);
    resets->reset = nullptr;
    resets->set_script = nullptr;
    resets->relay_close = nullptr;
    return 0;
}

// "N" for every session, or "LANG=N" for the sessions with that target language.
template <class Value>
bool take_per_target(const std::string& text, Value& all, std::map<std::string, Value, std::less<>>& by_target,
                     Value (*parse)(long long)) {
    // "440" sets the value for all sessions; "en=440" sets by_target["en"] to 440 and leaves the
    // general one alone. A language given twice keeps its last value.
    const auto equals = text.find('=');
    const std::string number = equals == std::string::npos ? text : text.substr(equals + 1);
    char* end = nullptr;
    const long long value = std::strtoll(number.c_str(), &end, 10);
    // The empty test is needed because strtoll reads "" as 0 and stops at its end, so "en=" would
    // pass as zero.
    if (number.empty() || *end != '\0' || value < 0) return false;
    if (equals == std::string::npos) {
        all = parse(value);
    } else {
        by_target[text.substr(0, equals)] = parse(value);
    }
    return true;
}

// Runs a single service on a server of its own, without account service, relay or input commands;
// standard input is not read.
int run_translate(std::span<const std::string> arguments, const sigset_t& signals) {
    std::optional<std::string> dir;
    std::optional<FakeServiceKind> kind;
    std::vector<std::string> hosts = kServiceHosts;
    orvane::fakes::FakeTranslationOptions options{.report = say};
    // Kept aside while parsing, because the service it applies to does not exist until all options
    // are known.
    std::optional<std::pair<unsigned, std::string>> refusal;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (i + 1 >= arguments.size()) return usage_error(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--service") {
            kind = orvane::fakes::fake_service_from_name(value);
            if (!kind) return usage_error("unknown service " + value);
        } else if (flag == "--dir") {
            dir = value;
        } else if (flag == "--host") {
            hosts.push_back(value);
        } else if (flag == "--tone") {
            // The type is spelled out because the lambda must turn into a function pointer, and
            // that does not happen while the type is still being deduced.
            if (!take_per_target<double>(value, options.tone_hz, options.tone_by_target,
                                         [](long long hz) { return static_cast<double>(hz); })) {
                return usage_error("--tone needs HZ or LANG=HZ");
            }
        } else if (flag == "--start-delay-ms") {
            if (!take_per_target<std::chrono::milliseconds>(value, options.start_delay, options.start_delay_by_target,
                                                            [](long long ms) { return std::chrono::milliseconds(ms); })) {
                return usage_error("--start-delay-ms needs N or LANG=N");
            }
        } else if (flag == "--refuse") {
            // The one option with two values: the first is already in `value`, so the check here
            // is for the second.
            if (i + 1 >= arguments.size()) return usage_error("--refuse needs STATUS BODY");
            const int status = std::atoi(value.c_str());
            // Also catches text that is no number, which atoi turns into 0.
            if (status < 100 || status > 599) return usage_error("--refuse needs an HTTP status");
            refusal.emplace(static_cast<unsigned>(status), arguments[++i]);
        } else {
            return usage_error("unknown option " + flag);
        }
    }
    // The name lookup may know more services than this subcommand offers, so the kind is checked
    // again here.
    if (!dir || !kind || (*kind != FakeServiceKind::Qwen && *kind != FakeServiceKind::Doubao)) {
        return usage_error("translate needs --service qwen|doubao --dir DIR");
    }
    const auto ca = orvane::fakes::TestCa::open_or_create(*dir);
    const auto cert = ca.issue("translate", orvane::fakes::CertRequest{.common_name = "fake translation service",
                                                                       .dns_names = hosts,
                                                                       .ip_addresses = {"127.0.0.1"},
                                                                       .expired = false});
    orvane::fakes::FakeServer server{orvane::fakes::FakeServerOptions{.tls = cert, .behaviour = {}}};
    orvane::fakes::FakeTranslationService service(server, *kind, std::move(options));
    // Set before the port is printed, so a client that waits for the port meets the refusal from
    // its first upgrade on.
    if (refusal) service.refuse_upgrades(refusal->first, std::move(refusal->second));
    say("port=" + std::to_string(server.port()));
    wait_for_stop_signal(signals);
    return 0;
}

// Starts the bus and then the two services on it, and gives up at the first step that fails.
int run_system_bus(std::span<const std::string> arguments, const sigset_t& signals) {
    orvane::fakes::RealtimeKitLimits limits;
    auto answer = orvane::fakes::AuthorityAnswer::Grant;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (i + 1 >= arguments.size()) return usage_error(flag + " needs a value");
        const std::string& value = arguments[++i];
        // stoi and stoll report bad text and numbers out of range by exceptions, both kinds of
        // logic_error, so one handler covers them.
        try {
            if (flag == "--max-priority") {
                limits.max_realtime_priority = std::stoi(value);
            } else if (flag == "--rttime-max") {
                // An --authority value other than grant or refuse falls through to the last
                // branch, which is why that message names the value too.
                limits.rttime_usec_max = std::stoll(value);
            } else if (flag == "--authority" && (value == "grant" || value == "refuse")) {
                answer = value == "grant" ? orvane::fakes::AuthorityAnswer::Grant : orvane::fakes::AuthorityAnswer::Refuse;
            } else {
                return usage_error("unknown option " + flag + " " + value);
            }
        } catch (const std::logic_error&) {
            return usage_error(flag + " needs a number, not " + value);
        }
    }
    auto bus = orvane::fakes::SystemBus::start();
    if (!bus) return usage_error(bus.error());
    // The authority comes before RealtimeKit, which puts its permission questions to it.
    if (auto started = (*bus)->start_authority(answer); !started) return usage_error(started.error());
    if (auto started = (*bus)->start_realtime_kit(limits); !started) return usage_error(started.error());
    // Printed once both have started, so a program pointed at this address finds them there.
    say("DBUS_SYSTEM_BUS_ADDRESS=" + (*bus)->address());
    wait_for_stop_signal(signals);
    return 0;
}

using Run = int (*)(std::span<const std::string>, const sigset_t&);

// One entry per peer; an all-peers mode joins this table as its own subcommand.
const std::map<std::string_view, Run> kSubcommands = {
    {"account", &run_account},
    {"all", &run_all},
    {"system-bus", &run_system_bus},
    {"translate", &run_translate},
};

}  // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before any thread is started, as a thread takes its mask from its creator. A
    // thread without the mask could be given the signal, and its default action would end the
    // process with no teardown.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; after a subcommand it is treated as an option
    // of that peer.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage << std::flush;
        return 0;
    }
    if (arguments.empty()) return usage_error("which peer? (orvane-fake-services --help lists them)");
    const auto it = kSubcommands.find(arguments[0]);
    if (it == kSubcommands.end()) {
        return usage_error("unknown peer \"" + arguments[0] + "\" (orvane-fake-services --help lists them)");
    }
    try {
        // Drops the subcommand's name. The span points into `arguments`, which outlives the call,
        // so the peers can hold references to its strings while they parse.
        return it->second(std::span<const std::string>(arguments).subspan(1), signals);
    } catch (const std::exception& error) {
        // A folder that cannot be written, a port that cannot be bound: one line, not an abort.
        return usage_error(error.what());
    }
}
