// The Orvane service's official addresses, fixed at build time.
#pragma once

#include <string_view>

namespace orvane {

// The account service: an https origin of the service's own domain, without port or path. The
// login store is named "auth.dpapi" exactly when the account client talks to this origin.
inline constexpr std::string_view kOfficialAccountOrigin = "https://account.orvane.example";

// The identity provider's authorization pages: the only origin besides the account service's own
// that a sign-in may open in the browser.
inline constexpr std::string_view kGoogleAuthorizationOrigin = "https://accounts.google.com";

// The translation nodes' official origins, by node id. Node "sg-1" is served by the account
// service's own origin.
inline constexpr std::string_view kShanghaiNodeId = "cn-shanghai-1";
inline constexpr std::string_view kSingaporeNodeId = "sg-1";
inline constexpr std::string_view kShanghaiNodeOrigin = "https://cn-shanghai-1.orvane.example";
inline constexpr std::string_view kSingaporeNodeOrigin = kOfficialAccountOrigin;

}  // namespace orvane
