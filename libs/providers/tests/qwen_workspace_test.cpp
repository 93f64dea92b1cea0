/*
 * Checks how typed workspace text is reduced to a bare id, by running a table of inputs through
 * parse_qwen_workspace_id and comparing each result with an expected id or with nullopt for
 * refused text. Both bare ids and full addresses under the Beijing domain go through the same
 * call.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/qwen_workspace.hpp"

namespace orvane {
namespace {

TEST(QwenWorkspaceId, NormalisesBareIdsAndBeijingWorkspaceAddresses) {
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    const std::string domain(kQwenBeijingWorkspaceDomain);
    // Several rows pin a limit from both sides: 63 characters pass and 64 do not, port 443 passes
    // and 8443 does not. Letter case depends on the form, so the bare id "Ws1" is refused while
    // the host "WS1" in an address gives "ws1".
    const Case cases[] = {
        {"ws-123", "ws-123"},
        {"  ws-123\t\n", "ws-123"},
        {"\u3000ws1\u00a0", "ws1"},  // Unicode white space around the id
        {std::string(63, 'a'), std::string(63, 'a')},
        {"https://ws1." + domain, "ws1"},
        {"https://ws1." + domain + "/api-ws/v1/realtime?model=x", "ws1"},
        {"wss://ws1." + domain + ":443/api-ws", "ws1"},
        {"HTTPS://WS1." + domain, "ws1"},  // scheme and host compare in lower case
        {"ws1." + domain, "ws1"},          // the secure scheme is assumed
        {"  https://ws1." + domain + "  ", "ws1"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::string(64, 'a'), std::nullopt},
        {"-ws1", std::nullopt},
        {"Ws1", std::nullopt},
        {"ws.1", std::nullopt},
        {"https://ws1." + domain + ":8443/", std::nullopt},
        {"https://user@ws1." + domain, std::nullopt},
        {"https://user:pw@ws1." + domain, std::nullopt},
        {"ws://ws1." + domain, std::nullopt},
        {"http://ws1." + domain, std::nullopt},
        {"https://ws1.ap-southeast-1.maas.aliyuncs.com", std::nullopt},  // international: bare id only
        {"https://" + domain, std::nullopt},
        {"https://-bad." + domain, std::nullopt},
        {"https://a.b." + domain, std::nullopt},
        {"https://ws1." + domain + ".evil.example", std::nullopt},
        {"not a url at all", std::nullopt},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what ties a failure to
        // its input.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_qwen_workspace_id(c.text), c.id);
    }
}

}  // namespace
}  // namespace orvane
