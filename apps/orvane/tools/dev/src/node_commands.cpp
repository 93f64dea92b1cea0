#include "node_commands.hpp"

#include <memory>

#include <fmt/format.h>

#include "admission/admission.hpp"
#include "admission/admission_gate.hpp"
#include "command_line.hpp"
#include "nodes/node_resolution.hpp"

namespace orvane::dev {
namespace {

// Matches the short name exactly, including case. A new ProviderKind has to be added to this list,
// or its name is answered with the usage text.
std::optional<ProviderKind> provider_named(std::string_view name) {
    for (const ProviderKind kind : {ProviderKind::DoubaoAst, ProviderKind::GeminiLiveTranslate,
                                    ProviderKind::OpenAiTranslate, ProviderKind::QwenLiveTranslate}) {
        if (provider_short_name(kind) == name) return kind;
    }
    return std::nullopt;
}

std::optional<NodePreference> preference_named(std::string_view name) {
    if (name == "auto") return NodePreference::Auto;
    if (name == "shanghai") return NodePreference::Shanghai;
    if (name == "singapore") return NodePreference::Singapore;
    return std::nullopt;
}

// The wrapped session of `admit`: it records only that its start was reached.
class StartRecorder final : public ProviderSession {
public:
    explicit StartRecorder(ProviderKind kind) : kind_(kind) {}
    ProviderKind kind() const noexcept override { return kind_; }
    boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest, ProviderEventSender) override {
        // Gives the format that belongs to the provider kind and ignores the request, so the gate
        // gets a plausible reply with no connection made.
        co_return session_audio_format(kind_);
    }
    Status<EngineError> send_audio(AudioChunk) override { return {}; }
    void mark_closing() override {}

private:
    ProviderKind kind_;
};

}  // namespace

bool is_node_command(std::string_view command) {
    return command == "resolve" || command == "probe-route" || command == "price" || command == "admit";
}

int run_node_command(std::span<const std::string> words, const AccountClient& client) {
    const std::string& command = words[0];
    const std::size_t count = words.size();
    // Every command here takes a provider as its second word, so this check also guards words[1]
    // below. words[0] is read before it, so the caller must pass at least the command.
    if (count < 2) return error(kNodeCommandsUsage);
    const auto provider = provider_named(words[1]);
    if (!provider) return error(kNodeCommandsUsage);

    if (command == "resolve") {
        if (count != 3 && count != 4) return error(kNodeCommandsUsage);
        // A node choice left out means Auto; one that is given but unknown gives nullopt and so
        // the usage text, not a silent Auto.
        const auto preference = count == 4 ? preference_named(words[3]) : NodePreference::Auto;
        if (!preference) return error(kNodeCommandsUsage);
        auto snapshot = client.sign_in_snapshot();
        if (!snapshot) return error(snapshot.error());
        const auto node = run(resolve_translation_node(client, make_node_route(*snapshot, words[2], *preference, *provider)));
        return node ? ok(fmt::format("node={}", node->node_id)) : error(node.error());
    }
    if (command == "probe-route") {
        if (count != 3) return error(kNodeCommandsUsage);
        const auto probed = run(probe_route_task(client, *provider, words[2]));
        return probed ? ok() : error(probed.error());
    }
    if (command == "price") {
        if (count != 2) return error(kNodeCommandsUsage);
        const auto profile = run(load_account_profile(client));
        if (!profile) return error(profile.error());
        const auto price = usable_model_price(*profile, *provider);
        // Having no usable price is a valid answer, not a failure: it prints "ok none" with exit
        // code 0.
        if (!price) return ok("none");
        return ok(fmt::format("price={} currency={}", price->micro_per_minute_per_stream, price->currency));
    }
    // admit PROVIDER [--personal] [--key]
    bool personal = false;
    bool key = false;
    // The flags may come in either order but once each; a repeated flag falls through to the usage
    // error like an unknown word.
    for (std::size_t i = 2; i < count; ++i) {
        if (words[i] == "--personal" && !personal) {
            personal = true;
        } else if (words[i] == "--key" && !key) {
            key = true;
        } else {
            return error(kNodeCommandsUsage);
        }
    }
    auto gate = build_admission_gate(client, std::make_unique<StartRecorder>(*provider), personal, *provider, key, nullptr);
    if (!gate) return error(gate.error());
    auto events = make_channel<ProviderEvent>(1);
    // Only the sender moves into the session. `events` keeps the receiver until the function
    // returns, so the channel still has its reading end while the start runs.
    const auto started = run((*gate)->start(StartRequest{}, std::move(events.sender)));
    return started ? ok("admitted") : error(started.error().display());
}

}  // namespace orvane::dev
