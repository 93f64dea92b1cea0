// The sign-in result page in a real browser: the Google sign-in runs against the fake account
// service with an xdg-open that starts headless Chromium (a private profile, no name resolution,
// nothing but 127.0.0.1), which follows the authorization redirect to the loopback listener and
// renders the page the listener answers. Skipped only when no chromium is installed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "account/sign_in_flows.hpp"
#include "account_test_support.hpp"
#include "orvane/platform/launcher.hpp"
#include "settings_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_ending.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

constexpr auto kBrowserLimit = 120s;

std::optional<std::filesystem::path> find_chromium() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "chromium";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

bool wait_for_file(const std::filesystem::path& file) {
    const auto end = std::chrono::steady_clock::now() + kBrowserLimit;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A plain HTTP server on 127.0.0.1 that answers every request with the same bytes and counts
// the requests it saw.
class RawServer {
public:
    explicit RawServer(std::string answer) : answer_(std::move(answer)), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool ready = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 16) == 0 &&
                           ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        EXPECT_TRUE(ready);
        port_ = ntohs(address.sin_port);
        thread_ = orvane::test::BoundedThread([this] { serve(); });
    }
    ~RawServer() {
        stop_ = true;
        thread_.join();
        for (auto& peer : peers_) peer.join();
        ::close(fd_);
    }

    std::uint16_t port() const { return port_; }
    int requests() const { return requests_.load(); }

private:
    void serve() {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int peer = ::accept(fd_, nullptr, nullptr);
            if (peer < 0) continue;
            // Each connection on its own, so one the browser opens ahead and leaves idle holds
            // up no other.
            peers_.push_back(orvane::test::BoundedThread([this, peer] { answer(peer); }));
        }
    }

    // Reads the request head, then answers and closes.
    void answer(int peer) {
        std::string head;
        char chunk[4096];
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{peer, POLLIN, 0};
            const int ready = ::poll(&readable, 1, 20);
            if (ready == 0) continue;
            if (ready < 0) break;
            const auto count = ::recv(peer, chunk, sizeof chunk, 0);
            if (count <= 0) break;
            head.append(chunk, static_cast<std::size_t>(count));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            ++requests_;
            std::string_view rest = answer_;
            while (!rest.empty()) {
                const auto sent = ::send(peer, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (sent <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(sent));
            }
        }
        ::close(peer);
    }

    std::string answer_;
    int fd_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<int> requests_ = 0;
    std::vector<orvane::test::BoundedThread> peers_;  // the server thread's only
    orvane::test::BoundedThread thread_;
};

class LoginPageInChromium : public AccountFixture {
protected:
    void SetUp() override {
        chromium_ = find_chromium();
        if (!chromium_) GTEST_SKIP() << "chromium is not installed";
        std::filesystem::create_directories(bin_);
        std::filesystem::create_directories(home_);
        const char* path = std::getenv("PATH");
        env_.set("PATH", bin_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        // Chromium writes nothing outside the test's folder.
        env_.set("HOME", home_.string());
        env_.set("XDG_CONFIG_HOME", (home_ / "config").string());
        env_.set("XDG_CACHE_HOME", (home_ / "cache").string());
        env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-g"))});
    }

    // The flags of one headless run: a fresh profile, no names resolved (only the literal
    // 127.0.0.1 is reachable), no proxy and none of the browser's own background traffic.
    std::string chromium_command(const std::string& mode_flags, const std::string& run) const {
        const auto profile = dir_.path() / ("profile-" + run);
        return fmt::format(
            "timeout 110 '{}' --headless --no-sandbox --disable-gpu --ignore-certificate-errors "
            "--user-data-dir='{}' --no-first-run --no-default-browser-check --disable-background-networking "
            "--disable-component-update --disable-sync --disable-extensions --disable-default-apps "
            "--disable-domain-reliability --disable-client-side-phishing-detection --no-pings "
            "--metrics-recording-only --no-proxy-server --host-resolver-rules='MAP * ~NOTFOUND , EXCLUDE 127.0.0.1' "
            "--window-size=800,600 {}",
            chromium_->string(), profile.string(), mode_flags);
    }

    // Installs xdg-open as a wrapper that starts Chromium with `mode_flags` in the background
    // (exiting at once like xdg-open) and leaves its output in OUT and "done" in DONE.
    void browser_as_xdg_open(const std::string& mode_flags, const std::string& run) {
        const auto script = bin_ / "xdg-open";
        std::ofstream(script) << fmt::format(
            "#!/bin/sh\n( {} \"$1\" > '{}' 2> '{}'; echo done > '{}' ) < /dev/null &\nexit 0\n",
            chromium_command(mode_flags, run), output(run).string(), (dir_.path() / (run + ".err")).string(),
            done(run).string());
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    std::filesystem::path output(const std::string& run) const { return dir_.path() / (run + ".out"); }
    std::filesystem::path done(const std::string& run) const { return dir_.path() / (run + ".done"); }

    // One Google sign-in through the browser; true when it signed in and the browser finished.
    void sign_in_with_browser(const std::string& run) {
        auto profile = run_blocking(
            run_google_sign_in(client(), cancel_.receiver, platform::system_launcher()));
        ASSERT_TRUE(profile) << profile.error();
        EXPECT_EQ(profile->user.id, "u-g");
        ASSERT_TRUE(wait_for_file(done(run))) << "chromium did not finish";
    }

    // Runs Chromium on `url` directly and returns what it printed.
    std::string dump_dom(const std::string& url, const std::string& run) {
        const std::string command = fmt::format("{} --dump-dom '{}' > '{}' 2> '{}' < /dev/null", chromium_command("", run),
                                                url, output(run).string(), (dir_.path() / (run + ".err")).string());
        const int ran = std::system(command.c_str());
        EXPECT_EQ(ran, 0) << command << "\nended with " << orvane::test::system_status_words(ran)
                          << (ran != -1 && WIFEXITED(ran) && WEXITSTATUS(ran) == 124 ? " (timeout's: Chromium did not end within 110 s)" : "")
                          << "; its standard error ends:\n"
                          << orvane::test::error_tail(read_bytes(dir_.path() / (run + ".err")));
        return read_bytes(output(run));
    }

    struct Colours {
        QRgb background = 0;
        int text_pixels = 0;
    };
    // The page background (a corner) and how many pixels have exactly the text colour.
    static Colours colours(const std::filesystem::path& png, QRgb text) {
        QImage image(QString::fromStdString(png.string()));
        EXPECT_FALSE(image.isNull()) << png;
        Colours found;
        if (image.isNull()) return found;
        found.background = image.pixel(2, 2) & 0xFFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == text) ++found.text_pixels;
            }
        }
        return found;
    }

    std::optional<std::filesystem::path> chromium_;
    ScopedEnv env_;
    std::filesystem::path bin_ = dir_.path() / "bin";
    std::filesystem::path home_ = dir_.path() / "home";
    Watch<bool> cancel_ = make_watch(false);
};

TEST_F(LoginPageInChromium, RendersTheTitleTheChineseLineAndTheReturnLine) {
    browser_as_xdg_open("--dump-dom", "dom");
    sign_in_with_browser("dom");
    const std::string dom = read_bytes(output("dom"));
    EXPECT_NE(dom.find("<title>You're signed in to Orvane · Orvane</title>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<h1>You're signed in to Orvane</h1>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<p lang=\"zh-CN\">登录成功，请返回 Orvane 开始使用。</p>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<p>Return to the Orvane app. You can close this browser tab.</p>"), std::string::npos) << dom;
}

TEST_F(LoginPageInChromium, LightAndDarkSchemesPaintTheirOwnColours) {
    struct Case {
        std::string run;
        std::string flags;
        QRgb background;
        QRgb text;
    };
    const Case cases[] = {
        {"light", "", 0xf8f8f1, 0x24352a},
        {"dark", "--force-dark-mode", 0x19201b, 0xf1f3ea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        const auto png = dir_.path() / (c.run + ".png");
        browser_as_xdg_open(c.flags + " --screenshot='" + png.string() + "'", c.run);
        sign_in_with_browser(c.run);
        const Colours found = colours(png, c.text);
        EXPECT_EQ(found.background, c.background) << std::hex << found.background;
        EXPECT_GT(found.text_pixels, 100) << "the heading and the brand are drawn in the text colour";
    }
}

// The page's own answer, replayed with an image and a script from another origin put in: with
// its Content-Security-Policy nothing is fetched; without the header (the control) both are.
TEST_F(LoginPageInChromium, TheContentSecurityPolicyKeepsInjectedLoadsOut) {
    std::filesystem::create_symlink(orvane::build_paths::fake_browser_program, bin_ / "xdg-open");
    const auto log = dir_.path() / "browser.log";
    env_.set("ORVANE_FAKE_BROWSER_LOG", log.string());
    env_.set("ORVANE_EXTRA_CA_FILE", service_.ca_file().string());
    auto profile = run_blocking(
        run_google_sign_in(client(), cancel_.receiver, platform::system_launcher()));
    ASSERT_TRUE(profile) << profile.error();
    // The browser records each response it got (the redirect, then the page) in a file of its
    // own; the page is the one that is complete.
    std::string captured;
    const auto end = std::chrono::steady_clock::now() + kBrowserLimit;
    while (captured.empty() && std::chrono::steady_clock::now() < end) {
        for (int n = 1; n <= 2; ++n) {
            const std::string text = read_bytes(log.string() + "." + std::to_string(n));
            if (text.starts_with("HTTP/1.1 200 ") && text.find("</html>") != std::string::npos) captured = text;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(captured.starts_with("HTTP/1.1 200 OK\r\n")) << captured;
    const std::string csp_line =
        "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; "
        "base-uri 'none'; form-action 'none'\r\n";
    ASSERT_NE(captured.find(csp_line), std::string::npos);

    for (const bool with_policy : {true, false}) {
        SCOPED_TRACE(with_policy ? "with the policy" : "control without it");
        RawServer probe("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        const auto head_end = captured.find("\r\n\r\n") + 4;
        std::string head = captured.substr(0, head_end);
        std::string body = captured.substr(head_end);
        const std::string injected = fmt::format(
            "<img src=\"http://127.0.0.1:{0}/probe.png\"><script src=\"http://127.0.0.1:{0}/probe.js\"></script>",
            probe.port());
        body.insert(body.find("</main>"), injected);
        if (!with_policy) head.erase(head.find(csp_line), csp_line.size());
        const auto length = head.find("Content-Length: ");
        head.replace(length, head.find("\r\n", length) - length, "Content-Length: " + std::to_string(body.size()));
        RawServer replay(head + body);

        const std::string dom =
            dump_dom(fmt::format("http://127.0.0.1:{}/orvane/callback", replay.port()), with_policy ? "csp" : "control");
        EXPECT_NE(dom.find("You're signed in to Orvane"), std::string::npos) << dom;
        EXPECT_GE(replay.requests(), 1);
        if (with_policy) {
            EXPECT_EQ(probe.requests(), 0);
        } else {
            EXPECT_GE(probe.requests(), 1);
        }
    }
}

}  // namespace
}  // namespace orvane::test
