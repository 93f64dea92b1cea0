// orvane-dev voice: the voice enrollment clients from a shell, with the keys read from the
// environment as the sessions read them. Prints exactly one line on standard output, "ok ..."
// with exit code 0 or "error <display text>" with exit code 1.
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "command_line.hpp"
#include "orvane/core/log.hpp"
#include "orvane/providers/doubao_enrollment.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/qwen_enrollment.hpp"

namespace orvane::dev {
namespace {

constexpr std::string_view kVoiceUsage =
    "usage: orvane-dev voice qwen-create --region intl|beijing [--workspace ID] --name PREFIX --lang zh|en "
    "--wav FILE [--text T] | doubao-query --prepaid ID|--postpaid ID";

// Code 2 keeps a wrong call apart from a failed request, which ends with 1.
int usage_error() {
    log_line(LogStream::Err, kVoiceUsage, {});
    return 2;
}

// "--flag value" pairs; none when a flag has no value or repeats.
std::optional<std::map<std::string, std::string>> read_flags(std::span<const std::string> arguments) {
    std::map<std::string, std::string> flags;
    // Walks in steps of two, flag then value. With three strings, i = 2 finds no partner at 3 and
    // the whole list is refused. An empty list gives an empty map, not nullopt, so the callers
    // must check for what they need.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        // Only the flag position has to start with "--"; a value may start with anything.
        if (!arguments[i].starts_with("--") || i + 1 >= arguments.size()) return std::nullopt;
        // emplace leaves an existing entry alone and reports false, which is how a repeated flag
        // is noticed.
        if (!flags.emplace(arguments[i], arguments[i + 1]).second) return std::nullopt;
    }
    return flags;
}

// Checks run from cheap to costly: flags first, then the file, then the keys and the client, and
// only then the request. A usage mistake therefore ends before anything is read.
int qwen_create(const std::map<std::string, std::string>& flags) {
    const auto region = flags.find("--region");
    const auto name = flags.find("--name");
    const auto lang = flags.find("--lang");
    const auto wav = flags.find("--wav");
    if (region == flags.end() || name == flags.end() || lang == flags.end() || wav == flags.end()) return usage_error();
    // Checked here so that the conversion below only ever receives one of these two words.
    if (region->second != "intl" && region->second != "beijing") return usage_error();
    const QwenVoiceScope scope{qwen_region_from_setting(region->second),
                               flags.contains("--workspace") ? flags.at("--workspace") : std::string()};
    // Binary mode keeps the audio bytes unchanged on platforms that translate line endings in text
    // mode.
    std::ifstream file(wav->second, std::ios::binary);
    if (!file) return error(fmt::format("cannot read {}", wav->second));
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const ProviderKeys keys = read_provider_keys_from_env();
    // An absent key does not end the command at this point; if create fails, its error text is
    // what gets printed.
    auto client = QwenEnrollmentClient::create(keys.qwen.value_or(""), scope);
    if (!client) return error(client.error().display());
    // Stays unset without --text, so the client can tell a missing text from a given one.
    std::optional<std::string> text;
    if (flags.contains("--text")) text = flags.at("--text");
    const auto voice = run(client->create_voice(name->second, bytes, lang->second, text));
    if (!voice) return error(voice.error().display());
    return ok(fmt::format("voice={} created_at={}", voice->voice_id, voice->created_at.value_or("none")));
}

int doubao_query(const std::map<std::string, std::string>& flags) {
    // Refuses both flags together as well as none, and so also guarantees that begin() below
    // points at an entry.
    if (flags.size() != 1) return usage_error();
    const auto& [flag, id] = *flags.begin();
    // Assigned in both accepted branches; any other flag returns before the slot is used.
    DoubaoVoiceSlot slot;
    if (flag == "--prepaid") {
        slot = DoubaoVoiceSlot::prepaid(id);
    } else if (flag == "--postpaid") {
        slot = DoubaoVoiceSlot::postpaid(id);
    } else {
        return usage_error();
    }
    const ProviderKeys keys = read_provider_keys_from_env();
    auto client = DoubaoEnrollmentClient::create(keys.doubao.value_or(""));
    if (!client) return error(client.error().display());
    const auto status = run(client->query_voice(slot));
    if (!status) return error(status.error().display());
    // An absent model type prints as "none", so the line has the same three fields for every
    // result.
    return ok(fmt::format("state={} speaker={} model_type={}", doubao_voice_state_name(status->state),
                          status->speaker_id,
                          status->model_type ? std::to_string(*status->model_type) : std::string("none")));
}

}  // namespace

// The empty check has to come first, because both subspan(1) and arguments[0] need at least one
// element. Flags are parsed before the operation name is compared, so a malformed pair gives the
// usage error whatever the name is.
int run_voice_command(std::span<const std::string> arguments) {
    if (arguments.empty()) return usage_error();
    const auto flags = read_flags(arguments.subspan(1));
    if (!flags) return usage_error();
    if (arguments[0] == "qwen-create") return qwen_create(*flags);
    if (arguments[0] == "doubao-query") return doubao_query(*flags);
    return usage_error();
}

}  // namespace orvane::dev
