// The Qwen workspace id as the user pastes it in the settings: a bare id or a workspace address.
//
// What the sessions rely on: an id taken is a valid host label (1 to 63 of a-z, 0-9 and '-', no
// '-' at either end), so the endpoint built from it names a Beijing workspace host and nothing
// else; it reads back as itself; it comes from the text (an address's host, in lower case);
// white space around the text changes nothing; the secure Beijing address of any id gives that
// id, and the same address with a plain scheme, user information, another port or another
// domain gives none.
#include "fuzz_support.hpp"
#include "orvane/providers/qwen_workspace.hpp"

namespace {

using namespace orvane;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A label made of the input's bytes mapped onto the label alphabet.
std::string label_from(std::string_view text) {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789-";
    std::string label;
    for (const char c : text.substr(0, 63)) label.push_back(kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()]);
    while (!label.empty() && label.front() == '-') label.erase(0, 1);
    while (!label.empty() && label.back() == '-') label.pop_back();
    return label.empty() ? std::string("w") : label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text = fuzz::as_text(data, size);
    const std::optional<std::string> id = parse_qwen_workspace_id(text);
    if (id) {
        fuzz::check(qwen_workspace_label_ok(*id), "an id taken is a valid host label");
        fuzz::check(parse_qwen_workspace_id(*id) == id, "an id reads back as itself");
        fuzz::check(lower(text).find(*id) != std::string::npos || text.find('%') != std::string_view::npos,
                    "an id comes from the text");
    }
    fuzz::check(parse_qwen_workspace_id(" \t" + std::string(text) + " \n") == id, "white space around changes nothing");

    const std::string label = label_from(text);
    const std::string domain(kQwenBeijingWorkspaceDomain);
    struct Address {
        std::string text;
        bool taken;
    };
    const Address addresses[] = {
        {label + "." + domain, true},
        {"https://" + label + "." + domain + "/api-ws/v1/realtime", true},
        {"WSS://" + label + "." + lower(domain) + ":443", true},
        {"https://" + label + "." + domain + ":8443", false},
        {"http://" + label + "." + domain, false},
        {"ws://" + label + "." + domain, false},
        {"https://user:pw@" + label + "." + domain, false},
        {"https://" + label + ".cn-beijing.maas.aliyuncs.com.example", false},
        {"https://" + label + ".x" + domain, false},
        {"https://" + label + "." + domain.substr(1), false},
    };
    for (const Address& address : addresses) {
        const auto read = parse_qwen_workspace_id(address.text);
        fuzz::check(address.taken ? read == label : !read.has_value(),
                    "a workspace address gives its id only when it is a secure Beijing one");
    }
    return 0;
}
