/*
 * Feeds small in-memory environments to read_provider_keys and compares the complete ProviderKeys
 * that comes back, so a key that should have stayed absent fails a row just as a wrong value does.
 * The rows are independent of one another, since each builds an environment of its own.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/qwen_workspace.hpp"

namespace orvane {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The map is taken by value so that a const table row can be copied in and the copy moved into the
// environment.
ProviderKeys keys_from(Vars vars) { return read_provider_keys(platform::MapEnvironment(std::move(vars))); }

TEST(ProviderKeys, EachKeyComesFromItsFirstNonEmptyVariable) {
    struct Case {
        const char* name;
        Vars vars;
        // The slots are, in order, Doubao, Gemini, OpenAI, Qwen and the workspace id. {} means the
        // key is absent, which the comparison tells apart from an empty string.
        ProviderKeys keys;
    };
    // The host is built from the library's domain constant, so the row follows that constant. Only
    // the first label, ws1, may survive: scheme, domain and path are dropped.
    const std::string workspace_url = "https://ws1." + std::string(kQwenBeijingWorkspaceDomain) + "/api-ws/v1";
    const Case cases[] = {
        {"nothing set", {}, {}},
        {"the product variables",
         {{"ORVANE_DOUBAO_API_KEY", "d1"},
          {"ORVANE_GEMINI_API_KEY", "g1"},
          {"ORVANE_OPENAI_API_KEY", "o1"},
          {"ORVANE_DASHSCOPE_API_KEY", "q1"},
          {"ORVANE_QWEN_WORKSPACE_ID", "ws-9"}},
         {"d1", "g1", "o1", "q1", "ws-9"}},
        {"the product variable wins over the fallback",
         {{"ORVANE_DOUBAO_API_KEY", "d1"}, {"DOUBAO_TRANSLATE_API_KEY", "d2"}},
         {"d1", {}, {}, {}, {}}},
        {"an empty product variable falls back",
         {{"ORVANE_DOUBAO_API_KEY", ""}, {"DOUBAO_TRANSLATE_API_KEY", "d2"}},
         {"d2", {}, {}, {}, {}}},
        {"fallbacks for Gemini and Qwen",
         {{"GEMINI_TRANSLATE_API_KEY", "g2"}, {"QIANWEN_TRANSLATE_API_KEY", "q2"}},
         {{}, "g2", {}, "q2", {}}},
        {"OpenAI has no fallback", {{"OPENAI_API_KEY", "o2"}, {"OPENAI_TRANSLATE_API_KEY", "o3"}}, {}},
        {"an empty fallback stays absent", {{"ORVANE_GEMINI_API_KEY", ""}, {"GEMINI_TRANSLATE_API_KEY", ""}}, {}},
        {"values are not trimmed", {{"ORVANE_OPENAI_API_KEY", " o 1 "}}, {{}, {}, " o 1 ", {}, {}}},
        {"a value that is not UTF-8 counts as unset",
         {{"ORVANE_DOUBAO_API_KEY", "bad\xff"}, {"DOUBAO_TRANSLATE_API_KEY", "d2"}},
         {"d2", {}, {}, {}, {}}},
        {"a workspace address gives its id", {{"ORVANE_QWEN_WORKSPACE_ID", workspace_url}}, {{}, {}, {}, {}, "ws1"}},
        {"a workspace text the parser refuses is kept",
         {{"ORVANE_QWEN_WORKSPACE_ID", "Not A Workspace"}},
         {{}, {}, {}, {}, "Not A Workspace"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys_from(c.vars), c.keys);
    }
}

}  // namespace
}  // namespace orvane
