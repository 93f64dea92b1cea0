// The desktop's own proxy setting on Linux: GNOME's "org.gnome.system.proxy" through GSettings
// (whatever backend the session uses: dconf, or the keyfile one), and KDE's "kioslaverc" read
// with GLib's key-file reader when XDG_CURRENT_DESKTOP names KDE.
#include <gio/gio.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orvane/platform/system_proxy.hpp"

namespace orvane::platform {

namespace {

// Both the schema lookup and the settings object depend on this id. The per-protocol servers are
// child schemas reached from it, under the names "http", "https" and "socks".
constexpr char kGnomeProxySchema[] = "org.gnome.system.proxy";

// Lets a unique_ptr drop its GObject reference on every return path, early ones included.
struct GObjectRelease {
    void operator()(gpointer object) const noexcept {
        if (object) g_object_unref(object);
    }
};
using SettingsHandle = std::unique_ptr<GSettings, GObjectRelease>;

struct KeyFileRelease {
    void operator()(GKeyFile* file) const noexcept {
        if (file) g_key_file_free(file);
    }
};

// Takes ownership of a string GLib allocated: the text is copied, then released with g_free, so
// the caller must not touch the pointer afterwards. A null pointer, which the key-file getters
// return for a missing key, becomes an empty string.
std::string take_string(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// XDG_CURRENT_DESKTOP is a colon-separated list, so whole entries are compared, not substrings:
// "ubuntu:GNOME" is tried as "ubuntu", then "GNOME". The comparison is case-sensitive, and an
// unset or empty variable names no desktop.
bool names_desktop(const std::optional<std::string>& current, std::string_view desktop) {
    if (!current) return false;
    std::string_view list = *current;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        if (list.substr(0, colon) == desktop) return true;
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

// Reads one child of the GNOME schema into a server. `scheme` is how the proxy itself is spoken
// to, not the traffic it carries, which is why the "https" child is read with scheme "http".
DesktopProxySettings::Server gnome_server(GSettings* parent, const char* child_name, const char* scheme,
                                          bool with_credentials) {
    DesktopProxySettings::Server server;
    server.scheme = scheme;
    const SettingsHandle child(g_settings_get_child(parent, child_name));
    if (!child) return server;
    server.host = take_string(g_settings_get_string(child.get(), "host"));
    const gint port = g_settings_get_int(child.get(), "port");
    // The setting is a signed 32-bit integer, so it is range-checked before narrowing: 8080 is
    // kept, while -1 or 70000 becomes 0 instead of wrapping round to some other port.
    server.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    // The authentication keys are asked for only when the caller says this child has them.
    // GSettings treats reading a key its schema lacks as a programming error and ends the process,
    // so the flag must stay false for the "https" and "socks" children.
    if (with_credentials && g_settings_get_boolean(child.get(), "use-authentication")) {
        server.user = take_string(g_settings_get_string(child.get(), "authentication-user"));
        server.password = take_string(g_settings_get_string(child.get(), "authentication-password"));
    }
    return server;
}

// GNOME's setting; none when its schema is not installed (reading a missing schema would abort).
std::optional<DesktopProxySettings> read_gnome() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    // TRUE also searches the parent sources, so a schema installed in another of the system's data
    // folders is found. The lookup returns a reference that has to be given back.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeProxySchema, TRUE);
    if (!schema) return std::nullopt;
    const SettingsHandle settings(g_settings_new_full(schema, nullptr, nullptr));
    // The settings object holds its own reference to the schema, so this one can go before
    // `settings` is checked.
    g_settings_schema_unref(schema);
    if (!settings) return std::nullopt;

    DesktopProxySettings out;
    const std::string mode = take_string(g_settings_get_string(settings.get(), "mode"));
    out.mode = mode == "manual" ? DesktopProxySettings::Mode::Manual
               : mode == "auto" ? DesktopProxySettings::Mode::Automatic
                                : DesktopProxySettings::Mode::None;
    // The servers and the ignore list matter only in manual mode. For the other modes just the
    // mode is reported, and the remaining fields keep their defaults.
    if (out.mode != DesktopProxySettings::Mode::Manual) return out;
    gchar** ignore = g_settings_get_strv(settings.get(), "ignore-hosts");
    for (gchar** entry = ignore; entry && *entry; ++entry) out.ignore_hosts.emplace_back(*entry);
    g_strfreev(ignore);
    // GNOME keeps one credential, that of its HTTP proxy; an HTTPS proxy on the same server
    // and port is the same proxy and takes it too.
    out.http = gnome_server(settings.get(), "http", "http", true);
    out.https = gnome_server(settings.get(), "https", "http", false);
    // Must run after both servers are read. With both at proxy.lan:8080 the HTTPS side gets the
    // HTTP user and password; with ports 8080 and 8443 it stays without a credential.
    if (out.https.host == out.http.host && out.https.port == out.http.port) {
        out.https.user = out.http.user;
        out.https.password = out.http.password;
    }
    out.socks = gnome_server(settings.get(), "socks", "socks", false);
    return out;
}

// One server of kioslaverc: "http://user:pw@host:port", or with a space before the port as KDE
// writes it ("http://host 8080").
DesktopProxySettings::Server kde_server(GKeyFile* file, const char* key) {
    DesktopProxySettings::Server server;
    gchar* raw = g_key_file_get_string(file, "Proxy Settings", key, nullptr);
    std::string value = take_string(raw);
    if (value.empty()) return server;
    // "http://host 8080" and "host 8080" name the port after a space.
    if (const std::size_t space = value.rfind(' '); space != std::string::npos) value[space] = ':';
    const ProxyRoute route = parse_proxy_setting(value);
    if (route.host.empty()) return server;
    // Versioned names such as "socks5" collapse to "socks", the same word the GNOME reader uses,
    // so both desktops yield the same schemes.
    server.scheme = route.scheme.starts_with("socks") ? "socks" : route.scheme;
    server.host = route.host;
    server.port = route.port.value_or(0);
    if (route.authorization) {
        const std::string text = value.find("://") == std::string::npos ? "http://" + value : value;
        if (auto parsed = boost::urls::parse_uri(text); parsed && parsed->has_userinfo()) {
            // user() and password() return percent-decoded text: "p%40ss" in the file becomes
            // "p@ss" here.
            server.user = std::string(parsed->user());
            server.password = std::string(parsed->password());
        }
    }
    return server;
}

// Finds kioslaverc in XDG_CONFIG_HOME, or in ~/.config when that is unset or empty. No folder or
// no loadable file means no setting at all, which differs from a file that says "no proxy": that
// one returns settings with mode None.
std::optional<DesktopProxySettings> read_kde(const Environment& environment) {
    std::filesystem::path folder;
    if (auto config = environment.get("XDG_CONFIG_HOME"); config && !config->empty()) {
        folder = *config;
    } else if (auto home = environment.get("HOME"); home && !home->empty()) {
        folder = std::filesystem::path(*home) / ".config";
    } else {
        return std::nullopt;
    }
    const std::unique_ptr<GKeyFile, KeyFileRelease> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), (folder / "kioslaverc").c_str(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    DesktopProxySettings out;
    // 0 none, 1 manual, 2 a script's address, 3 discovery, 4 the environment variables (which
    // the lookup has already consulted before it asks the desktop).
    const gint type = g_key_file_get_integer(file.get(), "Proxy Settings", "ProxyType", nullptr);
    // A missing or unreadable ProxyType is read as 0 and so gives None, as do 4 and unknown
    // numbers.
    out.mode = type == 1 ? DesktopProxySettings::Mode::Manual
               : type == 2 || type == 3 ? DesktopProxySettings::Mode::Automatic
                                        : DesktopProxySettings::Mode::None;
    if (out.mode != DesktopProxySettings::Mode::Manual) return out;
    out.http = kde_server(file.get(), "httpProxy");
    out.https = kde_server(file.get(), "httpsProxy");
    out.socks = kde_server(file.get(), "socksProxy");
    const std::string exceptions = take_string(g_key_file_get_string(file.get(), "Proxy Settings", "NoProxyFor", nullptr));
    std::size_t start = 0;
    // Splits on commas, trims spaces and drops empty entries. For "a, b" the first round takes "a"
    // and sets start to 2, the second takes " b" up to size 4 and trims it, and start 5 ends the
    // loop. The std::min turns "no more commas" into the end of the text, which also keeps comma +
    // 1 from wrapping to 0 and looping forever.
    while (start <= exceptions.size()) {
        const std::size_t comma = std::min(exceptions.find(',', start), exceptions.size());
        std::string entry = exceptions.substr(start, comma - start);
        while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (!entry.empty()) out.ignore_hosts.push_back(std::move(entry));
        start = comma + 1;
    }
    // Read as false when the key is absent, so the exceptions then list hosts that bypass the
    // proxy.
    out.ignore_hosts_reversed = g_key_file_get_boolean(file.get(), "Proxy Settings", "ReversedException", nullptr);
    return out;
}

}  // namespace

// On KDE the answer is kioslaverc's alone: when that file is missing the result is none, and
// GNOME's schema is not tried as a fallback.
std::optional<DesktopProxySettings> read_desktop_proxy_settings(const Environment& environment) {
    if (names_desktop(environment.get("XDG_CURRENT_DESKTOP"), "KDE")) return read_kde(environment);
    return read_gnome();
}

std::shared_ptr<const SystemProxy> system_proxy() {
    // Built once, on the first call, which the language makes thread-safe; later calls share the
    // same object.
    static const std::shared_ptr<const SystemProxy> shared = [] {
        auto environment = std::make_shared<const ProcessEnvironment>();
        // One reader at a time: every lookup reads the store afresh.
        auto mutex = std::make_shared<std::mutex>();
        // The environment and mutex are captured as shared pointers, so they live as long as the
        // reader does, and a copy of the reader would still lock the same mutex.
        DesktopProxyReader desktop = [environment, mutex]() -> std::optional<DesktopProxySettings> {
            std::lock_guard lock(*mutex);
            return read_desktop_proxy_settings(*environment);
        };
        return std::make_shared<const DesktopSystemProxy>(environment, std::move(desktop));
    }();
    return shared;
}

}  // namespace orvane::platform
