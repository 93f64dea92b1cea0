// orvane-dev account against the orvane-fake-services account program: both as real processes
// on 127.0.0.1, each command a fresh run of the program, as a shell would use them.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dev_run.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::dev {
namespace {

using namespace std::chrono_literals;
using platform::ChildSpec;
using platform::ChildStdio;
using test_run::kFailed;
using test_run::kOk;
using CommandRun = test_run::DevRun;

// One line from the descriptor (without its newline); empty when it closed or stayed silent.
std::string read_line(int fd, std::chrono::milliseconds limit) {
    // Bytes are read singly so that nothing after the newline is taken from the pipe. The limit
    // applies to each wait for a byte, not to the whole line, and whatever was gathered before a
    // timeout or a close is returned.
    std::string line;
    char c = 0;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return line;
        if (::read(fd, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

// A fixture with its own temporary folder and its own running fake. The command runs of one test
// share that folder's config and data directories, which is how a login stored by one process is
// found by the next.
class AccountCommand : public ::testing::Test {
protected:
    // The fake's answers, by route.
    virtual std::string routes_text() const {
        // Each route holds a list of answers. Logout gives 500 first and 401 second, which is what
        // makes the first sign-out fail and the second succeed. The {{origin}} mark comes back as
        // the fake's own address, as the recharge tests check.
        return R"({
            "POST /v1/auth/refresh": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1", "expires_in_seconds": 3600}}],
            "GET /v1/me": [{"status": 200, "json": {"api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000,
                "user": {"id": "u-7", "display_name": "Ada"}, "device_session_id": "ds",
                "wallet": {"currency": "CNY", "balance_micro": 0, "reserved_micro": 0, "debt_micro": 0, "available_micro": 0},
                "service_price": {"version": "p", "currency": "CNY", "micro_per_minute_per_stream": 1}}}],
            "POST /v1/auth/logout": [{"status": 500, "json": {"code": "E_BUSY", "message": "later"}}, {"status": 401, "body": ""}],
            "GET /v1/auth/capabilities": [{"status": 200, "json": {"google": false, "sms": true}}],
            "POST /v1/auth/sms/send": [{"status": 200, "json": {"challenge_id": "c-1", "phone_masked": "138****8000",
                "expires_in_seconds": 300, "resend_after_seconds": 60, "send_state": "sent"}}],
            "POST /v1/auth/sms/verify": [{"status": 200, "json": {"access_token": "a2", "refresh_token": "r2", "expires_in_seconds": 3600}}],
            "POST /v1/auth/recharge-intent": [{"status": 200, "json": {"url": "{{origin}}/account/recharge?intent=rch_0123456789abcdefABC",
                "expires_at_ms": 1900000000000}}]
        })";
    }

    void SetUp() override {
        // The temporary stream is closed at the end of this statement, so the routes are
        // completely on disk before the fake is started.
        std::ofstream(routes_) << routes_text();
        auto fake = platform::spawn_child(ChildSpec{
            .program = orvane::build_paths::fake_services_program,
            .arguments = fake_arguments(),
            .stdin_stream = ChildStdio::null(),
            .stdout_stream = ChildStdio::pipe(),
            .stderr_stream = ChildStdio::inherit(),
            .passed_variables = {},
            .environment = std::nullopt,
        });
        // A failed assertion leaves SetUp with fake_ still null, and TearDown relies on that.
        ASSERT_TRUE(fake) << fake.error().display();
        fake_ = std::move(*fake);
        // The descriptor stays in the fixture after the port line has been read, because closing
        // the reading end would make a later write by the fake fail.
        fake_stdout_ = fake_->take_stdout();
        // Waiting for this line also orders the start: no command runs before the fake has
        // announced its port.
        const std::string line = read_line(fake_stdout_.get(), 30s);
        ASSERT_TRUE(line.starts_with("port=")) << line;
        origin_ = "https://127.0.0.1:" + line.substr(5);
        port_ = line.substr(5);
    }

    std::vector<std::string> fake_arguments() const {
        // The fake works in the same temporary folder where dev() later looks for ca.pem, so the
        // commands can verify its certificate.
        std::vector<std::string> arguments{"account", "--routes", routes_.string(), "--log", log_.string(),
                                           "--dir", dir_.path().string()};
        // The option is repeated for each host name. With no names the list stays empty, and the
        // commands use the fake's own origin instead.
        for (const std::string& host : hosts_) {
            arguments.push_back("--host");
            arguments.push_back(host);
        }
        if (!node_.empty()) {
            arguments.push_back("--node");
            arguments.push_back(node_);
        }
        return arguments;
    }

    // The service's address as the commands reach it: the fake's own origin, or (with
    // official hosts) the built-in official origin resolved to the fake.
    std::string service_address_variable() const {
        // The URL variable and the resolve variable exclude each other. With official hosts no
        // server URL is set, so the built-in address stays in use and just its resolution changes.
        if (hosts_.empty()) return "ORVANE_SERVER_URL=" + origin_;
        std::string overrides = "ORVANE_TEST_RESOLVE=";
        for (const std::string& host : hosts_) {
            if (overrides.back() != '=') overrides += ',';
            overrides += host + ":443=127.0.0.1:" + port_;
        }
        return overrides;
    }

    void TearDown() override {
        // TearDown also runs after a SetUp that failed, when there may be no process to stop.
        if (!fake_) return;
        ASSERT_TRUE(fake_->terminate());
        // Its standard error is the test's own.
        const std::string how = test::unexpected_end(*fake_, 30s, platform::ExitStatus::exited(0));
        // An empty string means the fake ended with status 0 within the 30 seconds; otherwise the
        // text tells how it ended.
        EXPECT_EQ(how, "") << "the fake services after SIGTERM";
    }

    // orvane-dev account with `arguments`, which ends with `expected_status` (kFailed for a
    // command that answers "error ...").
    CommandRun account(std::vector<std::string> arguments, int expected_status = kOk) {
        // The caller passes just the words after "account", so the group name has to go in front
        // of them.
        arguments.insert(arguments.begin(), "account");
        return dev(std::move(arguments), expected_status);
    }

    // orvane-dev scenario over `script`, run to its end.
    CommandRun scenario(const std::string& script) {
        const auto file = dir_.path() / "test.scenario";
        // A second call in the same test overwrites the file. The stream is closed here, before
        // the program opens it.
        std::ofstream(file) << script;
        return dev({"scenario", file.string()}, kOk);
    }

    // The list given to run_dev is the program's whole environment, so a variable not named here
    // doesn't reach it. The folders under root keep the user's real settings and login out of the
    // test.
    CommandRun dev(std::vector<std::string> arguments, int expected_status) {
        const std::string root = dir_.path().string();
        return test_run::run_dev(
            std::move(arguments),
            {service_address_variable(), "ORVANE_EXTRA_CA_FILE=" + root + "/ca.pem", "XDG_CONFIG_HOME=" + root + "/config",
             "XDG_DATA_HOME=" + root + "/data", "HOME=" + root + "/home",
             "PATH=" + path_prefix_ + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")},
            expected_status);
    }

    // Reads the fake's log by plain text search, in the order of the lines. Both search keys are
    // 10 characters long: in {"method":"GET","target":"/v1/me"} the method key is at 1, its value
    // starts at 11 and the closing quote is at 14, so the length is 14 - 10 - 1 = 3.
    std::vector<std::string> logged_routes() {
        std::ifstream in(log_);
        std::vector<std::string> routes;
        for (std::string line; std::getline(in, line);) {
            const auto method = line.find(R"("method":")");
            const auto target = line.find(R"("target":")");
            // A line without both fields isn't counted as a request.
            if (method == std::string::npos || target == std::string::npos) continue;
            const auto method_value = line.substr(method + 10, line.find('"', method + 10) - method - 10);
            const auto target_value = line.substr(target + 10, line.find('"', target + 10) - target - 10);
            routes.push_back(method_value + " " + target_value);
        }
        return routes;
    }

    // Declared first because the two paths below are built from it. Members are destroyed in
    // reverse order, so the folder also outlives the process object that uses it.
    fakes::TempDir dir_;
    std::filesystem::path routes_ = dir_.path() / "routes.json";
    std::filesystem::path log_ = dir_.path() / "requests.log";
    std::unique_ptr<platform::ChildProcess> fake_;
    platform::UniqueFd fake_stdout_;
    // Filled by SetUp once the port is known, as is port_; before that both are empty.
    std::string origin_;
    // Put before the inherited PATH ("DIR:").
    std::string path_prefix_;
    std::string port_;
    // Official host names the fake also answers for (its certificate names them).
    std::vector<std::string> hosts_;
    // The node every probe answer names, whichever host it reached (empty: the host's own).
    std::string node_;
};

TEST_F(AccountCommand, RunsTheAccountOperationsAgainstTheFakeProgram) {
    // The path up to the part of the file name that varies; the test checks that part by its
    // length alone.
    const std::string store = fmt::format("{}/config/Orvane/auth-", dir_.path().string());

    const CommandRun origin = account({"origin"});
    ASSERT_TRUE(origin.out.starts_with("ok store=" + store)) << origin.out << origin.err;
    EXPECT_TRUE(origin.out.ends_with(".dpapi\n")) << origin.out;
    // Ten characters for "ok store=" and the newline, then the known prefix, 64 characters of name
    // and 6 for ".dpapi".
    EXPECT_EQ(origin.out.size(), std::string("ok store=\n").size() + store.size() + 64 + 6);

    // With nothing stored yet the command answers with an error, and the request list at the end
    // shows no extra refresh for it.
    const CommandRun signed_out = account({"token"}, kFailed);
    EXPECT_EQ(signed_out.out, "error 请先登录 Orvane\n");

    EXPECT_EQ(account({"store-login", "r0"}).out, "ok\n");
    const CommandRun token = account({"token"});
    EXPECT_EQ(token.out, "ok\n") << token.err;
    const CommandRun profile = account({"profile"});
    EXPECT_EQ(profile.out, "ok user=u-7\n") << profile.err;

    // This run meets the 500 answer. The login must survive it, or the next sign-out would have
    // nothing left to revoke.
    const CommandRun refused = account({"sign-out"}, kFailed);
    EXPECT_EQ(refused.out, "error 服务端撤销尚未确认，请联网后重试退出登录\n");
    // The second answer is 401, which counts as a confirmed sign-out. The token command after it
    // shows that the stored login is gone.
    const CommandRun confirmed = account({"sign-out"});
    EXPECT_EQ(confirmed.out, "ok\n") << confirmed.err;
    EXPECT_EQ(account({"token"}, kFailed).out, "error 请先登录 Orvane\n");

    // The whole list is compared, so a repeated, missing or reordered request fails the test. The
    // last two entries are the refused and the confirmed sign-out.
    EXPECT_EQ(logged_routes(), (std::vector<std::string>{"POST /v1/auth/refresh", "POST /v1/auth/refresh", "GET /v1/me",
                                                         "POST /v1/auth/logout", "POST /v1/auth/logout"}));
}

TEST_F(AccountCommand, SignsInBySmsAndAsksForTheRechargeLink) {
    // The amount is in millionths: -500 is -0.0005, which is shown with three decimals as 0.001,
    // rounded away from zero. The minus is the typographic sign and stands before the currency
    // symbol.
    EXPECT_EQ(account({"money", "-500", "CNY"}).out, "ok −¥0.001\n");
    EXPECT_EQ(account({"capabilities"}).out, "ok google=false sms=true\n");
    // The masked number comes from the fake's fixed answer, not from the number given here.
    EXPECT_EQ(account({"sms-code", "+8613800138000"}).out,
              "ok challenge=c-1 masked=138****8000 expires=300 resend=60 state=sent\n");
    // The user id isn't part of the verify answer; it comes from the /v1/me route, so a sign-in
    // also has to load the profile.
    const CommandRun signed_in = account({"sms-sign-in", "c-1", "123456"});
    EXPECT_EQ(signed_in.out, "ok user=u-7\n") << signed_in.err;
    // No store-login is used in this test, so this fresh process depends on the login that the
    // sign-in run saved.
    const CommandRun recharge = account({"recharge"});
    EXPECT_EQ(recharge.out, fmt::format("ok url={}/account/recharge?intent=rch_0123456789abcdefABC expires_at_ms=1900000000000\n",
                                        origin_))
        << recharge.err;
}

TEST_F(AccountCommand, AnUnknownCommandIsOneErrorLine) {
    // Inside the account group an unknown word ends with status 1, unlike an unknown top-level
    // command, which ends with 2.
    const CommandRun run = account({"frobnicate"}, kFailed);
    EXPECT_TRUE(run.out.starts_with("error usage: orvane-dev account")) << run.out;
    // One newline in total means that the usage text stays on the same line as the error.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
}

TEST_F(AccountCommand, TheScenarioWindowSignsInBySmsAndOpensTheRechargePage) {
    // A browser that records the address and fails, so the page is left to copy.
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = dir_.path() / "opened.txt";
    // The script appends, so a second opening would add a line and break the comparison at the
    // end. Its status 3 is what makes the window report that no browser could be opened.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\nexit 3\n";
    // Without the execute permission a search of PATH would pass over this file.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Has to be set before scenario(), since dev() builds PATH at the call. Being in front, this
    // folder wins over an installed xdg-open.
    path_prefix_ = bin.string() + ":";

    // The network steps finish after their invoke, so a wait stands between each of them and the
    // print that depends on it. The last wait names the failure text, which appears once the
    // browser script has ended.
    const CommandRun run = scenario(
        "set sms_sign_in_offered true\n"
        "set phone_number_input 138 0013 8000\n"
        "invoke send_sign_in_sms_code\n"
        "wait sms_busy false 30000\n"
        "print sms_status_text\n"
        "set sms_code_input 123456\n"
        "invoke verify_sign_in_sms_code\n"
        "wait signed_in true 30000\n"
        "print account_status_text\n"
        "invoke start_recharge\n"
        "wait account_status_text 无法打开系统浏览器；可复制链接或重试打开 30000\n"
        "print recharge_url\n");
    const std::string page = origin_ + "/account/recharge?intent=rch_0123456789abcdefABC";
    // The 300 seconds of the fake's answer are shown as 5 minutes.
    EXPECT_EQ(run.out, "sms_status_text=验证码已发送至 138****8000，5 分钟内有效\naccount_status_text=登录成功\nrecharge_url=" +
                           page + "\n")
        << run.err;
    std::ifstream in(opened);
    // An exact match proves that the page was opened once and with the complete address.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page + "\n");
}

// The node, price and admission commands against the fake playing the official account
// service and both node hosts (its probe answers name node "sg-1" on either host, so only that
// node answers).
class NodeCommand : public AccountCommand {
protected:
    // Set in the constructor because SetUp starts the fake with these values; a change in the test
    // body would come too late.
    NodeCommand() {
        hosts_ = {"account.orvane.example", "cn-shanghai-1.orvane.example"};
        node_ = "sg-1";
    }

    std::string routes_text() const override {
        // Differs from the base in a balance of 5000, a billing unit and a price list holding just
        // qwen. SetUp calls this after construction, so the override is the one used.
        return R"({
        "POST /v1/auth/refresh": [{"status": 200, "json": {"access_token": "a1", "refresh_token": "r1", "expires_in_seconds": 3600}}],
        "GET /v1/me": [{"status": 200, "json": {"api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000,
            "billing_unit": "per_minute", "user": {"id": "u-7", "display_name": "Ada"}, "device_session_id": "ds",
            "wallet": {"currency": "CNY", "balance_micro": 5000, "reserved_micro": 0, "debt_micro": 0, "available_micro": 5000},
            "service_price": {"version": "p", "currency": "CNY", "micro_per_minute_per_stream": 1},
            "model_prices": {"qwen": {"version": "q1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}}}]
    })";
    }
};

TEST_F(NodeCommand, ResolvesProbesPricesAndAdmits) {
    const CommandRun signed_out = account({"resolve", "qwen", "meeting"}, kFailed);
    EXPECT_EQ(signed_out.out, "error 请先登录 Orvane\n");
    EXPECT_EQ(account({"store-login", "r0"}).out, "ok\n");

    // The result goes to standard output, while the reason for the choice is a diagnostic on
    // standard error.
    const CommandRun resolved = account({"resolve", "qwen", "meeting"});
    EXPECT_EQ(resolved.out, "ok node=sg-1\n") << resolved.err;
    EXPECT_NE(resolved.err.find("ORVANE_NODE sg-1 reason=\"default\""), std::string::npos) << resolved.err;
    // The Shanghai host does answer, but its probe names sg-1. A node that was asked for
    // explicitly isn't replaced by another, so this fails where the automatic choice succeeded.
    const CommandRun shanghai = account({"resolve", "qwen", "meeting", "shanghai"}, kFailed);
    EXPECT_EQ(shanghai.out, "error 所选翻译节点不可用，请选择自动或稍后重试\n");
    EXPECT_EQ(account({"probe-route", "qwen", "meeting"}).out, "ok\n");

    EXPECT_EQ(account({"price", "qwen"}).out, "ok price=1000 currency=CNY\n");
    // A model without its own price is a normal answer, "none" with status 0. It doesn't fall back
    // to the general service price of 1.
    EXPECT_EQ(account({"price", "doubao"}).out, "ok none\n");

    const CommandRun admitted = account({"admit", "qwen"});
    EXPECT_EQ(admitted.out, "ok admitted\n");
    EXPECT_NE(admitted.err.find("ORVANE_START phase=account elapsed_ms="), std::string::npos);
    // Personal mode without a key is refused. The next command differs just by --key and is
    // admitted.
    EXPECT_EQ(account({"admit", "qwen", "--personal"}, kFailed).out, "error 请配置个人密钥\n");
    EXPECT_EQ(account({"admit", "qwen", "--personal", "--key"}).out, "ok admitted\n");
    // Having a key isn't enough here: gemini has no entry in the price list, and the refusal names
    // the price.
    EXPECT_EQ(account({"admit", "gemini", "--personal", "--key"}, kFailed).out, "error 所选模型价格暂不可用\n");
    (void)account({"admit", "nobody"}, kFailed);
}

}  // namespace
}  // namespace orvane::dev
