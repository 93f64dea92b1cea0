// Stands in for xdg-open in the sign-in tests: `orvane-fake-browser URL` appends URL as one line
// to $ORVANE_FAKE_BROWSER_LOG and exits 0 at once, as xdg-open does. A detached child then loads
// the page like a browser: it GETs URL (https trusting $ORVANE_EXTRA_CA_FILE; plain http only to
// 127.0.0.1), follows up to 5 redirects, and on reaching a loopback http origin first requests
// the path in $ORVANE_FAKE_BROWSER_EXTRA there when that is set. Each raw response (status line,
// headers, body) goes to $ORVANE_FAKE_BROWSER_LOG.N, N = 1, 2, ... With
// ORVANE_FAKE_BROWSER_MODE=record it only records the URL.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace urls = boost::urls;

// Logs the URL it is given, then forks: the parent exits at once while the child walks the
// redirect chain. Each hop parses the URL, picks the plain or the TLS fetch by scheme, writes the
// response to the next numbered file and takes the next URL from its Location header. Both fetches
// hand back one string laid out as status line, headers, blank line and body, and the redirect
// reader depends on that layout. An empty optional means that no response was had, and it ends the
// walk without a message.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string target_of(const urls::url_view& url) {
    std::string target(url.encoded_path());
    if (target.empty()) target = "/";
    if (url.has_query()) target += "?" + std::string(url.encoded_query());
    return target;
}

// Plain http to 127.0.0.1: the bytes exactly as they arrived.
std::optional<std::string> get_plain(const std::string& host, unsigned port, const std::string& target) {
    if (host != "127.0.0.1") return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                                "\r\nUser-Agent: orvane-fake-browser\r\nAccept: text/html\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char chunk[4096];
    // The request does not ask for the connection to be closed, so this reads until the server
    // ends it; an error also ends the loop and keeps what has arrived.
    for (;;) {
        const auto count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        response.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return response;
}

std::optional<std::string> get_tls(const std::string& host, unsigned port, const std::string& target) {
    try {
        asio::io_context io;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        const std::string ca = env("ORVANE_EXTRA_CA_FILE");
        if (!ca.empty()) tls.load_verify_file(ca);
        // Adds the system's authorities to the extra CA file instead of replacing it, so both
        // public and test certificates verify.
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
        // The server name and the host check must both be set before the handshake, which uses
        // them to choose and to verify the certificate.
        SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
        stream.set_verify_callback(asio::ssl::host_name_verification(host));
        asio::ip::tcp::resolver resolver(io);
        asio::connect(stream.next_layer(), resolver.resolve(host, std::to_string(port)));
        stream.handshake(asio::ssl::stream_base::client);
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, host + ":" + std::to_string(port));
        request.set(http::field::user_agent, "orvane-fake-browser");
        http::write(stream, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        // Beast has parsed the message, so the raw form is put together again here; a chunked body
        // is already joined although its Transfer-Encoding header is still listed.
        std::string raw = "HTTP/1.1 " + std::to_string(response.result_int()) + " " +
                          std::string(response.reason()) + "\r\n";
        for (const auto& field : response) {
            raw += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
        }
        return raw + "\r\n" + response.body();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The Location of a redirect, or empty.
std::string location_of(const std::string& raw) {
    const auto status_end = raw.find("\r\n");
    // In "HTTP/1.1 302" index 9 is the first digit of the status, so any 3xx counts; the length
    // check keeps that index in range.
    if (raw.size() < 12 || raw[9] != '3') return {};
    const auto head_end = raw.find("\r\n\r\n");
    std::size_t at = status_end;
    // `at` stands on the line break before a header line; the last header's own break is where
    // head_end points, so the body is never searched.
    while (at != std::string::npos && at < head_end) {
        const auto next = raw.find("\r\n", at + 2);
        const std::string line = raw.substr(at + 2, next - at - 2);
        if (line.size() > 9 && (line.rfind("Location:", 0) == 0 || line.rfind("location:", 0) == 0)) {
            std::string value = line.substr(9);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            return value;
        }
        at = next;
    }
    return {};
}

void browse(std::string url, const std::string& log) {
    const std::string extra = env("ORVANE_FAKE_BROWSER_EXTRA");
    bool extra_done = extra.empty();
    int written = 0;
    const auto record = [&](const std::string& raw) {
        // The temporary stream closes at the end of the statement, so a response is wholly on file
        // before the next request goes out.
        std::ofstream(log + "." + std::to_string(++written), std::ios::binary) << raw;
    };
    // Hops 0 to 5 make six fetches, the first page and five redirects; an empty Location ends the
    // walk sooner.
    for (int hop = 0; hop <= 5 && !url.empty(); ++hop) {
        const auto parsed = urls::parse_absolute_uri(url);
        if (!parsed) return;
        const std::string scheme(parsed->scheme());
        const std::string host(parsed->encoded_host_address());
        const unsigned port = parsed->has_port() ? parsed->port_number() : (scheme == "https" ? 443 : 80);
        std::optional<std::string> raw;
        if (scheme == "http") {
            if (!extra_done) {
                // Marked before the fetch, so the extra path is tried once even if it fails; a
                // failed try takes no file number.
                extra_done = true;
                if (auto icon = get_plain(host, port, extra)) record(*icon);
            }
            raw = get_plain(host, port, target_of(*parsed));
        } else if (scheme == "https") {
            raw = get_tls(host, port, target_of(*parsed));
        }
        if (!raw) return;
        record(*raw);
        url = location_of(*raw);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string log = env("ORVANE_FAKE_BROWSER_LOG");
    // Written and closed before the fork, so the caller finds the URL in the log as soon as this
    // program exits.
    if (!log.empty()) std::ofstream(log, std::ios::app) << argv[1] << "\n";
    if (env("ORVANE_FAKE_BROWSER_MODE") == "record") return 0;
    const pid_t child = ::fork();
    if (child != 0) return child < 0 ? 1 : 0;
    ::setsid();
    browse(argv[1], log);
    return 0;
}
