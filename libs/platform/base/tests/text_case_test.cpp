#include "orvane/platform/text_case.hpp"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(SimpleLowerCase, MapsAsciiAndOtherScriptsAndKeepsCaselessCharacters) {
    struct Case {
        char32_t in;
        char32_t out;
    };
    const Case cases[] = {
        {U'A', U'a'}, {U'z', U'z'}, {U'7', U'7'},     {U'Ä', U'ä'},      {U'Σ', U'σ'},
        {U'Ж', U'ж'}, {U'中', U'中'}, {U'Ａ', U'ａ'}, {0x10400, 0x10428},  // Deseret, beyond the BMP
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.in));
        EXPECT_EQ(simple_lower_case(c.in), c.out);
    }
}

}  // namespace
}  // namespace orvane::platform
