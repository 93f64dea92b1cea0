// orvane-fake-services: the test peers as a program, one subcommand per peer.
//
//   orvane-fake-services account --routes FILE --log FILE --dir DIR [--host NAME]...
//
// Serves until SIGTERM or SIGINT. Prints one line "port=N" on standard output once listening;
// errors go to standard error with exit code 2.
#include <signal.h>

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

using Run = int (*)(std::span<const std::string>, const sigset_t&);

// One entry per peer; an all-peers mode joins this table as its own subcommand.
const std::map<std::string_view, Run> kSubcommands = {
    {"account", &run_account},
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
