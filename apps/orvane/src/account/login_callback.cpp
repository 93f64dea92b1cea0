/*
 * Turns the bytes of a browser request into the outcome of a login attempt and builds the HTML
 * answer, with plain functions that share no state. A caller feeds check_callback_request the
 * whole buffer after each read; once that yields a request line, parse_login_callback holds it
 * against the port and state of the waiting attempt. Parsing is strict: a target, query or code
 * that departs from the expected form is refused. The attempt's own values come from
 * random_login_value and pkce_code_challenge, and both go through the base64url encoder here. For
 * the answer, render_login_result_page fills the template and login_result_response puts the
 * headers in front.
 */
#include "account/login_callback.hpp"

#include <array>
#include <optional>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "account/account_texts.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

// The page template, compiled in from login_result_page.html.
std::string_view login_result_page_template();

namespace {

namespace urls = boost::urls;

// The general refusal, which reject() uses unless its caller names a more precise text.
constexpr std::string_view kInvalidCallback = "登录回调无效";
constexpr std::string_view kStateMismatch = "登录状态不匹配";

// Three bytes become four characters of 6 bits each, and no "=" is added for a short last group.
// 32 bytes make ten full groups (40 characters) plus two left-over bytes (3 characters), which
// gives the 43 that is_login_code demands.
std::string base64url(const unsigned char* bytes, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact output length, rounded up: (32 * 4 + 2) / 3 = 43, and a single byte gives (4 + 2)
    // / 3 = 2.
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += kAlphabet[(value >> 6) & 63];
        out += kAlphabet[value & 63];
    }
    // The left-over bits are filled up with zeros on the right. One byte 0xFF becomes 0xFF0000,
    // whose top two 6-bit groups are 63 and 48, so the text is "_w".
    if (size - i == 1) {
        const unsigned value = bytes[i] << 16;
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += kAlphabet[(value >> 6) & 63];
    }
    return out;
}

AccountError reject(std::string_view text = kInvalidCallback) { return std::string(text); }

// Decodes one UTF-8 sequence at `at`; none when the bytes are not UTF-8.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must be below text.size(), because the lead byte is read without a check. It moves only
    // when a whole sequence was decoded, so on failure it still points at the bad one.
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // 0xC0 and 0xC1 could only start an overlong form of an ASCII character. Leaving them out here
    // is why the range check at the end needs no case for two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the end of Unicode. E0 80 80 decodes to
    // 0, below 0x800, and F4 90 80 80 decodes to 0x110000, so both fail although their bytes have
    // the right shape.
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return point;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!next_code_point(text, at)) return false;
    }
    return true;
}

// Covers more than ASCII, so a no-break space (U+00A0) in a request line separates words too.
// U+200B lies just past the 2000 to 200A range and counts as part of a word.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The words of a UTF-8 line split at runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view line) {
    // The words are views into `line`, so the text behind it must outlive them.
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t at = 0; at < line.size();) {
        // Decoding moves `at` past the character, so its first byte is kept to end a word right
        // before the space. In "GET  /x" the space at 3 ends the word 0 to 3, the one at 4 finds
        // no open word, and 5 starts the next.
        const std::size_t here = at;
        const auto point = next_code_point(line, at);
        // Bad UTF-8 gives no words at all, which the caller's count of three then refuses.
        if (!point) return {};
        if (is_white_space(*point)) {
            if (start != std::string_view::npos) words.push_back(line.substr(start, here - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = here;
        }
    }
    if (start != std::string_view::npos) words.push_back(line.substr(start));
    return words;
}

std::string trim_ascii(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// -1 marks a character that is no hex digit, so form_decode can test both digits with one
// comparison against zero.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding of one key or value: percent escapes and "+" as space.
std::optional<std::string> form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must be there: "%4" has size 2 and fails at i = 0, while "%41" has size
            // 3 and gives "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step skips the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An unset field means the key was absent, while "state=" sets an empty text. The difference lets
// read_query find repeated keys and lets the parser tell a missing code from a malformed one.
struct CallbackQuery {
    std::optional<std::string> state;
    std::optional<std::string> error;
    std::optional<std::string> code;
};

// One unknown, repeated or badly escaped key voids the whole query. With `binding` set,
// "state=a&handoff_code=b" gives none, because only binding_code has a slot then.
std::optional<CallbackQuery> read_query(std::string_view query, bool binding) {
    CallbackQuery read;
    const std::string_view code_key = binding ? "binding_code" : "handoff_code";
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // Empty pairs, as in "a=1&&b=2" or after a trailing "&", are passed over and not refused.
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        auto key = form_decode(pair.substr(0, equals));
        auto value = form_decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!key || !value) return std::nullopt;
        std::optional<std::string>* slot = nullptr;
        // Keys are compared after decoding, so "st%61te" fills the same slot as "state" and also
        // counts as its repetition.
        if (*key == "state") slot = &read.state;
        if (*key == "error") slot = &read.error;
        if (*key == code_key) slot = &read.code;
        if (!slot || *slot) return std::nullopt;  // another key, or one given twice
        *slot = std::move(*value);
    }
    return read;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty text is found at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string random_login_value() {
    std::array<unsigned char, 32> bytes{};
    // The array starts as zeros, so encoding it after a failed call would give every attempt the
    // same guessable value; a failure therefore goes to panic.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) panic("the system's random source failed");
    return base64url(bytes.data(), bytes.size());
}

std::string pkce_code_challenge(std::string_view code_verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(code_verifier.data(), code_verifier.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        panic("SHA-256 failed");
    }
    // Only the 32 bytes SHA-256 wrote are encoded; the array has room for the longest digest and
    // would otherwise add its zeros to the text.
    return base64url(digest.data(), length);
}

// Uses the same path constant that parse_login_callback compares with, so the address given out
// and the one accepted cannot drift apart.
std::string loopback_redirect_uri(std::uint16_t port) {
    return fmt::format("http://127.0.0.1:{}{}", port, kLoginCallbackPath);
}

// Checks the shape only, which is that of 32 bytes in base64url; it does not tell whether the
// service issued the code.
bool is_login_code(std::string_view text) {
    if (text.size() != 43) return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

CallbackHead check_callback_request(std::string_view received) {
    using Status = CallbackHead::Status;
    // Comes before the search for the end of the head, so a peer that never finishes its head is
    // cut off and not reported as Incomplete for ever.
    if (received.size() > kCallbackRequestLimit) return {Status::Rejected, {}};
    const std::size_t head_end = received.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return {Status::Incomplete, {}};
    // Always found, because the empty line just located contains a line break itself; line_end is
    // therefore at most head_end.
    const std::size_t line_end = received.find("\r\n");
    if (line_end > kCallbackRequestLineLimit) return {Status::Rejected, {}};
    if (head_end + 4 != received.size()) return {Status::Rejected, {}};

    // Without header lines both positions are equal, as in "GET / HTTP/1.1\r\n\r\n" where both are
    // 14. The subtraction would then wrap below zero, hence the separate case.
    const std::string_view headers =
        line_end == head_end ? std::string_view() : received.substr(line_end + 2, head_end - line_end - 2);
    if (!is_utf8(headers)) return {Status::Rejected, {}};
    std::string_view rest = headers;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        // The value is compared as text after trimming: " 0" passes, "00" does not.
        if (equals_ignoring_case(name, "content-length") && trim_ascii(line.substr(colon + 1)) != "0") {
            return {Status::Rejected, {}};
        }
        if (equals_ignoring_case(name, "transfer-encoding")) return {Status::Rejected, {}};
    }
    const std::string_view request_line = received.substr(0, line_end);
    if (!is_utf8(request_line)) return {Status::Rejected, {}};
    return {Status::Complete, std::string(request_line)};
}

AccountResult<LoginCallback> parse_login_callback(std::string_view request_line, std::uint16_t port,
                                                  std::string_view state, bool binding) {
    const auto words = split_words(request_line);
    if (words.size() != 3 || words[0] != "GET" || words[2] != "HTTP/1.1") return fail(reject());
    const std::string_view target = words[1];
    // Takes only a target that is a path; a full URL or "*" does not start with a slash.
    if (!target.starts_with('/') || (target != "/" && target.starts_with("//"))) return fail(reject());

    // The target names no host, so the listener's own origin is put in front to let the URL parser
    // split path and query.
    const std::string text = fmt::format("http://127.0.0.1:{}{}", port, target);
    const auto parsed = urls::parse_absolute_uri(text);
    if (!parsed) return fail(reject());
    const urls::url_view url = *parsed;
    const auto host = url.encoded_host();
    if (std::string_view(host.data(), host.size()) != "127.0.0.1") return fail(reject());
    if (!url.has_port() || url.port().empty() || url.port_number() != port) return fail(reject());
    // The path is compared in its encoded form, so an escaped spelling such as
    // "/orvane/%63allback" is refused.
    const auto path = url.encoded_path();
    if (std::string_view(path.data(), path.size()) != kLoginCallbackPath) return fail(reject());
    if (url.has_fragment()) return fail(reject());
    const auto encoded_query = url.encoded_query();
    const auto query = read_query(std::string_view(encoded_query.data(), encoded_query.size()), binding);
    if (!query) return fail(reject());
    // Checked before code or error is looked at, so a request that does not know this attempt's
    // state can neither complete nor cancel it.
    if (!query->state || *query->state != state) return fail(reject(kStateMismatch));

    if (!binding) {
        if (query->error) {
            // A code beside an error contradicts itself and is refused, not settled in favour of
            // one.
            if (query->code) return fail(reject());
            if (*query->error == "cancelled") return LoginCallback{LoginCallback::Kind::Cancelled, {}};
            return LoginCallback{LoginCallback::Kind::ProviderError, {}};
        }
        if (!query->code) return fail(reject("登录票据缺失"));
        if (!is_login_code(*query->code)) return fail(reject("登录票据无效"));
        return LoginCallback{LoginCallback::Kind::HandoffCode, *query->code};
    }
    // From here on the request answers a binding, which knows two more error names than a sign-in;
    // names not listed become ProviderError.
    if (!query->code) {
        if (!query->error) return fail(account_text::owned(account_text::kBindingCallbackInvalid));
        if (*query->error == "cancelled") return LoginCallback{LoginCallback::Kind::Cancelled, {}};
        if (*query->error == "identity_conflict") return LoginCallback{LoginCallback::Kind::IdentityConflict, {}};
        if (*query->error == "reauthentication_required") {
            return LoginCallback{LoginCallback::Kind::ReauthenticationRequired, {}};
        }
        return LoginCallback{LoginCallback::Kind::ProviderError, {}};
    }
    if (query->error || !is_login_code(*query->code)) {
        return fail(account_text::owned(account_text::kBindingCallbackInvalid));
    }
    return LoginCallback{LoginCallback::Kind::BindingCode, *query->code};
}

std::string render_login_result_page(std::string_view status) {
    struct Page {
        std::string_view title;
        std::string_view chinese;
        std::string_view symbol;
    };
    Page page{"Unable to finish sign-in", "登录或绑定未完成，请返回 Orvane 查看详情并重试。", "!"};
    // The first match wins, so a status holding both "login complete" and "cancelled" shows the
    // signed-in page.
    if (status.find("login complete") != std::string_view::npos) {
        page = {"You're signed in to Orvane", "登录成功，请返回 Orvane 开始使用。", "✓"};
    } else if (status.find("binding complete") != std::string_view::npos) {
        page = {"Google account linked", "Google 账号绑定成功，请返回 Orvane。", "✓"};
    } else if (status.find("cancelled") != std::string_view::npos) {
        page = {"Sign-in cancelled", "授权已取消，请返回 Orvane 重试。", "–"};
    }
    // Works on a copy of the template. The inserted texts are the literals above, so nothing is
    // escaped for HTML; text from a request must not be passed through here as it is.
    std::string html(login_result_page_template());
    replace_all(html, "{{title}}", page.title);
    replace_all(html, "{{chinese}}", page.chinese);
    replace_all(html, "{{symbol}}", page.symbol);
    return html;
}

// Content-Length counts bytes, not characters: "✓" adds 3. The policy allows inline styles and
// nothing loaded, so the page template must carry all its styling itself and cannot run scripts.
std::string login_result_response(std::string_view page) {
    return fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
        "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; "
        "base-uri 'none'; form-action 'none'\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        page.size(), page);
}

}  // namespace orvane
