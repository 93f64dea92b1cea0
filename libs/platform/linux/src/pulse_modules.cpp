/*
 * Asks a PulseAudio server about its modules, sinks and sources, loads and unloads modules, and
 * edits module argument text. The listing, loading and unloading methods pass a start function to
 * Impl::run, which holds the session lock while it starts the operation and waits for it;
 * endpoint() takes the lock and waits itself. The replies arrive in callbacks that write through
 * userdata into local variables of the waiting method, so those must outlive the wait. The
 * argument functions need no connection: text is parsed into a list, changed there and joined
 * again, and quotes are stripped only when module_argument reads a value.
 */
#include "pulse_modules.hpp"

#include <algorithm>
#include <cctype>

#include "pulse_session.hpp"

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;
using pulse_detail::PulseFailure;
using pulse_detail::PulseSession;

constexpr auto kModulesConnectTimeout = 2s;
// The limit applies to each operation separately, not to a sequence of them.
constexpr auto kModulesRequestTimeout = 2s;

// std::isspace is undefined for negative values other than EOF, and a plain char holding a
// non-ASCII byte can be negative, hence the cast.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Keeps the open quote character in `quote`, 0 meaning none. The other kind of quote inside a
// quoted part is ordinary text, so "it's" in double quotes gives it's. A backslash yields the next
// character literally, inside or outside quotes; one at the very end has nothing to escape and is
// kept.
std::string unquote(std::string_view raw) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == 0 && (c == '\'' || c == '"')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && i + 1 < raw.size()) {
            out.push_back(raw[++i]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// What a sink's and a source's descriptions share; the kind and whether it is a monitor are
// the caller's.
template <class Info>
PulseEndpoint endpoint_from(const Info& info, EndpointKind kind, bool monitor) {
    // PulseAudio returns null for an invalid sample format, which becomes an empty string below.
    const char* format = pa_sample_format_to_string(info.sample_spec.format);
    return PulseEndpoint{info.name != nullptr ? info.name : "",
                         kind,
                         info.owner_module,
                         format != nullptr ? format : "",
                         info.sample_spec.rate,
                         info.sample_spec.channels,
                         monitor};
}

PulseEndpoint endpoint_of(const pa_sink_info& info) { return endpoint_from(info, EndpointKind::Render, false); }

// A source is a monitor when it names the sink it listens to; other sources carry PA_INVALID_INDEX
// there.
PulseEndpoint endpoint_of(const pa_source_info& info) {
    return endpoint_from(info, EndpointKind::Capture, info.monitor_of_sink != PA_INVALID_INDEX);
}

// Serves both the by-name lookups and the lists; `userdata` is the vector to append to. PulseAudio
// calls it once per entry and then with a nonzero eol, positive at the end and negative on an
// error, where there is no entry to read. The info is valid only during the callback, so its
// strings are copied into the endpoint.
template <class Info>
void collect_endpoint(pa_context*, const Info* info, int eol, void* userdata) {
    if (eol != 0 || info == nullptr) return;
    static_cast<std::vector<PulseEndpoint>*>(userdata)->push_back(endpoint_of(*info));
}

}  // namespace

// Scans once with `at`, taking a key up to "=" or white space and then the raw value. For example,
// a=1 b='x y' c gives a with 1, b with 'x y' including its quotes, and c with an empty value.
// Order and duplicate keys are kept.
std::vector<ModuleArgument> parse_module_arguments(std::string_view text) {
    std::vector<ModuleArgument> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at])) ++at;
        // Trailing white space must not produce an argument with an empty key.
        if (at >= text.size()) break;
        const std::size_t key_start = at;
        while (at < text.size() && text[at] != '=' && !is_space(text[at])) ++at;
        ModuleArgument argument{std::string(text.substr(key_start, at - key_start)), {}};
        if (at < text.size() && text[at] == '=') {
            ++at;
            const std::size_t value_start = at;
            char quote = 0;
            while (at < text.size()) {
                const char c = text[at];
                // White space ends the value only outside quotes; a quote left open therefore runs
                // to the end of the text.
                if (quote == 0 && is_space(c)) break;
                // Skipping both characters keeps an escaped quote from opening or closing a quoted
                // part, and an escaped space from ending a bare value. Both stay in raw_value for
                // unquote to resolve.
                if (c == '\\' && at + 1 < text.size()) {
                    at += 2;
                    continue;
                }
                if (quote == 0 && (c == '\'' || c == '"')) {
                    quote = c;
                } else if (quote != 0 && c == quote) {
                    quote = 0;
                }
                ++at;
            }
            argument.raw_value = std::string(text.substr(value_start, at - value_start));
        }
        out.push_back(std::move(argument));
    }
    return out;
}

// Writes raw values untouched and adds no quoting. The "=" is written even for an empty value, so
// a key parsed without one comes out as "c=".
std::string join_module_arguments(const std::vector<ModuleArgument>& arguments) {
    std::string out;
    for (const auto& argument : arguments) {
        if (!out.empty()) out.push_back(' ');
        out += argument.key;
        out.push_back('=');
        out += argument.raw_value;
    }
    return out;
}

// With duplicate keys the first one answers, the same one set_module_argument replaces.
std::optional<std::string> module_argument(const std::vector<ModuleArgument>& arguments, std::string_view key) {
    for (const auto& argument : arguments) {
        if (argument.key == key) return unquote(argument.raw_value);
    }
    return std::nullopt;
}

// `raw_value` is stored as given, so the caller must quote or escape white space in it: x y set
// bare for b would be joined as b=x y and parsed back as two arguments. Later duplicates of the
// key stay as they are.
void set_module_argument(std::vector<ModuleArgument>& arguments, std::string_view key, std::string raw_value) {
    for (auto& argument : arguments) {
        if (argument.key == key) {
            argument.raw_value = std::move(raw_value);
            return;
        }
    }
    arguments.push_back(ModuleArgument{std::string(key), std::move(raw_value)});
}

void remove_module_argument(std::vector<ModuleArgument>& arguments, std::string_view key) {
    std::erase_if(arguments, [&](const ModuleArgument& argument) { return argument.key == key; });
}

struct PulseModuleClient::Impl {
    std::unique_ptr<PulseSession> session;

    std::string failure_text(const PulseFailure& failure) const { return failure.text; }

    // `start` is called with the lock held and returns the new operation, whose reference
    // wait_operation releases. Success means the wait ended without an error, so load and unload
    // also check what their callbacks stored.
    template <class Fn>
    Status<std::string> run(Fn start) {
        PulseSession::Lock lock(*session);
        auto done = session->wait_operation(start(session->context()), kModulesRequestTimeout);
        if (!done) return fail(done.error().text);
        return {};
    }
};

PulseModuleClient::PulseModuleClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PulseModuleClient::~PulseModuleClient() = default;

Result<std::unique_ptr<PulseModuleClient>, std::string> PulseModuleClient::connect(const char* client_name) {
    auto session = PulseSession::connect(client_name, kModulesConnectTimeout);
    if (!session) return fail(std::move(session).error().text);
    auto impl = std::make_unique<Impl>();
    impl->session = std::move(*session);
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<PulseModuleClient>(new PulseModuleClient(std::move(impl)));
}

Result<std::vector<PulseModule>, std::string> PulseModuleClient::modules() {
    std::vector<PulseModule> out;
    ORVANE_TRY(impl_->run([&](pa_context* context) {
        return pa_context_get_module_info_list(
            context,
            [](pa_context*, const pa_module_info* info, int eol, void* userdata) {
                if (eol != 0 || info == nullptr) return;
                static_cast<std::vector<PulseModule>*>(userdata)->push_back(
                    PulseModule{info->index, info->name != nullptr ? info->name : "",
                                info->argument != nullptr ? info->argument : ""});
            },
            &out);
    }));
    return out;
}

Result<std::uint32_t, std::string> PulseModuleClient::load(const std::string& name, const std::string& argument) {
    std::uint32_t index = kNoModule;
    ORVANE_TRY(impl_->run([&](pa_context* context) {
        return pa_context_load_module(
            context, name.c_str(), argument.c_str(),
            [](pa_context*, std::uint32_t loaded, void* userdata) { *static_cast<std::uint32_t*>(userdata) = loaded; },
            &index);
    }));
    // A failed load is reported as PA_INVALID_INDEX, the value `index` also starts with, so this
    // test covers a refused load and a callback that never stored anything.
    if (index == PA_INVALID_INDEX) {
        return fail("cannot load " + name + ": " + pulse_detail::pulse_error_text(PA_ERR_MODINITFAILED));
    }
    return index;
}

Status<std::string> PulseModuleClient::unload(std::uint32_t index) {
    // Starts as failure; only a nonzero result from the callback turns it into success.
    int success = 0;
    ORVANE_TRY(impl_->run([&](pa_context* context) {
        return pa_context_unload_module(
            context, index, [](pa_context*, int ok, void* userdata) { *static_cast<int*>(userdata) = ok; }, &success);
    }));
    if (success == 0) return fail("cannot unload module " + std::to_string(index) + ": " + pulse_detail::pulse_error_text(PA_ERR_NOENTITY));
    return {};
}

Result<std::optional<PulseEndpoint>, std::string> PulseModuleClient::endpoint(const std::string& name) {
    std::vector<PulseEndpoint> found;
    // A lookup of a name that does not exist fails the operation with "No such entity": that
    // is an answer, not a failure.
    {
        PulseSession::Lock lock(*impl_->session);
        (void)impl_->session->wait_operation(
            pa_context_get_sink_info_by_name(impl_->session->context(), name.c_str(), &collect_endpoint<pa_sink_info>,
                                             &found),
            kModulesRequestTimeout);
        // Sinks take precedence: a source is looked up only when no sink was found.
        if (found.empty()) {
            (void)impl_->session->wait_operation(
                pa_context_get_source_info_by_name(impl_->session->context(), name.c_str(),
                                                   &collect_endpoint<pa_source_info>, &found),
                kModulesRequestTimeout);
        }
        // An empty result can mean an unknown name or a lost connection. The context state tells
        // them apart, and is read while the lock is still held.
        if (found.empty() && pa_context_get_state(impl_->session->context()) != PA_CONTEXT_READY) {
            return fail(impl_->session->context_failure().text);
        }
    }
    if (found.empty()) return std::optional<PulseEndpoint>();
    return std::optional<PulseEndpoint>(std::move(found.front()));
}

Result<std::vector<PulseEndpoint>, std::string> PulseModuleClient::endpoints() {
    std::vector<PulseEndpoint> out;
    // Both requests append to the same vector, so their order puts sinks before sources. If either
    // fails, the error is returned and no partial list.
    ORVANE_TRY(impl_->run([&](pa_context* context) {
        return pa_context_get_sink_info_list(context, &collect_endpoint<pa_sink_info>, &out);
    }));
    ORVANE_TRY(impl_->run([&](pa_context* context) {
        return pa_context_get_source_info_list(context, &collect_endpoint<pa_source_info>, &out);
    }));
    return out;
}

}  // namespace orvane::platform
