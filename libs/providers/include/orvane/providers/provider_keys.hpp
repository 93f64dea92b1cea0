// The personal API keys of the four translation services, read from the environment once at
// start-up.
#pragma once

#include <optional>
#include <string>

#include "orvane/api/provider_kind.hpp"
#include "orvane/platform/environment.hpp"

namespace orvane {

// Absent means not configured; the readers below never yield an empty value.
struct ProviderKeys {
    std::optional<std::string> doubao;
    std::optional<std::string> gemini;
    std::optional<std::string> openai;
    std::optional<std::string> qwen;               // the DashScope key
    std::optional<std::string> qwen_workspace_id;  // the customer workspace of the Qwen service

    std::optional<std::string>& key(ProviderKind provider);
    const std::optional<std::string>& key(ProviderKind provider) const;
    // A non-empty key of the service is set.
    bool has_key(ProviderKind provider) const;

    friend bool operator==(const ProviderKeys&, const ProviderKeys&) = default;
};

// Each key from the first of its variables that holds a non-empty, valid UTF-8 text, taken as
// it is (no trimming):
//   doubao             ORVANE_DOUBAO_API_KEY, DOUBAO_TRANSLATE_API_KEY
//   gemini             ORVANE_GEMINI_API_KEY, GEMINI_TRANSLATE_API_KEY
//   openai             ORVANE_OPENAI_API_KEY
//   qwen               ORVANE_DASHSCOPE_API_KEY, QIANWEN_TRANSLATE_API_KEY
//   qwen_workspace_id  ORVANE_QWEN_WORKSPACE_ID
// A workspace value that parse_qwen_workspace_id accepts (a bare id, or a workspace endpoint
// address) is kept as the bare id; any other value is kept unchanged, and the Qwen session
// refuses it when it starts.
ProviderKeys read_provider_keys(const platform::Environment& environment);
// The same from the process environment.
ProviderKeys read_provider_keys_from_env();

}  // namespace orvane
