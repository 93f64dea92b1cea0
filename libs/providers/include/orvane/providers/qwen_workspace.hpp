// Qwen workspace ids: the bare label rule and the normalisation of a pasted workspace address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The host suffix of Beijing workspace endpoints: "<workspace id>." followed by this.
inline constexpr std::string_view kQwenBeijingWorkspaceDomain = "cn-beijing.maas.aliyuncs.com";

// 1 to 63 bytes of 'a'..'z', '0'..'9' and '-', neither first nor last '-'.
bool qwen_workspace_label_ok(std::string_view text);

// A bare workspace id (white space around it ignored) comes back as it is; a secure Beijing
// workspace endpoint ("https://" assumed when no scheme is written; "wss" or "https", no user
// or password, port absent or 443) gives the id part of its host; anything else gives none.
// Only Beijing addresses are recognised: an international workspace is entered as a bare id.
std::optional<std::string> parse_qwen_workspace_id(std::string_view text);

}  // namespace orvane
