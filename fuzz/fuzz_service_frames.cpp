// One text frame of a JSON translation service (OpenAI, Qwen, Gemini) through every reader a
// frame meets: the handshake steps in each state, the setup answer and the event readers.
#include "fuzz_support.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const std::string_view text = fuzz::as_text(data, size);
    for (std::uint8_t start = 0; start < 3; ++start) {
        std::uint8_t state = start;
        (void)openai_handshake_step(state, text);
        fuzz::check(state <= 2, "the OpenAI handshake stays in its three states");
        state = start;
        (void)qwen_handshake_step(state, text);
        fuzz::check(state <= 2, "the Qwen handshake stays in its three states");
    }
    (void)qwen_config_fields(7, text, true);
    (void)read_gemini_setup_reply(text);
    (void)parse_openai_event(text);
    (void)parse_qwen_event(text);
    (void)parse_qwen_usage(text);
    (void)parse_gemini_event(text);
    return 0;
}
