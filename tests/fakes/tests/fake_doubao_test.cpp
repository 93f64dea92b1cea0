// The fake Doubao service's own wire-format reader and writer, checked against hand-written
// bytes, so the session tests that rely on them compare with the protocol itself.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/fakes/fake_doubao.hpp"

namespace orvane::fakes {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(FakeDoubaoWire, ReadsTheClientsRequestsAsWritten) {
    // The audio request of a 2560-byte frame: event 200, then the format with the audio.
    const std::string audio_head =
        bytes({0x10, 0xC8, 0x01, 0x22, 0x8F, 0x14, 0x22, 0x03, 0x70, 0x63, 0x6D, 0x38, 0x80, 0x7D, 0x40, 0x10, 0x48, 0x01,
               0x72, 0x80, 0x14});
    const auto audio = read_doubao_request(audio_head + std::string(2560, '\0'));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->event, 200u);
    EXPECT_EQ(audio->fields, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_TRUE(audio->audio_format_exact);
    EXPECT_TRUE(audio->is_silence());

    const auto finish = read_doubao_request(bytes({0x10, 0x66}));
    ASSERT_TRUE(finish);
    EXPECT_EQ(finish->event, 102u);
    EXPECT_EQ(finish->fields, std::vector<std::uint64_t>{2});

    struct Case {
        const char* name;
        std::string message;
    };
    const std::vector<Case> refused{
        {"cut inside the audio", audio_head + std::string(2559, '\0')},
        {"cut inside a varint", bytes({0x10, 0xC8})},
        {"a varint past 64 bits", bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02})},
        {"field number 0", bytes({0x00, 0x01, 0x10, 0x66})},
        {"a group", bytes({0x13, 0x10, 0x66})},
        {"no event", bytes({0x08, 0x01})},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_doubao_request(c.message));
    }
}

TEST(FakeDoubaoWire, WritesRepliesFieldByField) {
    EXPECT_EQ(doubao_replies::session_started(), bytes({0x0A, 0x00, 0x10, 0x96, 0x01}));
    EXPECT_EQ(doubao_replies::session_finished(), bytes({0x0A, 0x00, 0x10, 0x98, 0x01}));
    // Meta {status 1, message "x"} and event 153.
    EXPECT_EQ(doubao_replies::session_failed(1, "x"),
              bytes({0x0A, 0x05, 0x18, 0x01, 0x22, 0x01, 0x78, 0x10, 0x99, 0x01}));
    EXPECT_EQ(doubao_replies::status_only(1, "x"), bytes({0x0A, 0x05, 0x18, 0x01, 0x22, 0x01, 0x78}));
    // Meta {usage table {entry {"a", 1.0f}}} and event 154.
    EXPECT_EQ(doubao_replies::usage({{"a", 1.0f}}),
              bytes({0x0A, 0x0C, 0x2A, 0x0A, 0x0A, 0x08, 0x0A, 0x01, 0x61, 0x15, 0x00, 0x00, 0x80, 0x3F, 0x10, 0x9A,
                     0x01}));

    const auto fields = read_proto(doubao_replies::subtitle(655, "Hi"));
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[1].value, 655u);
    EXPECT_EQ((*fields)[2].bytes, "Hi");
    EXPECT_EQ((*fields)[2].end, doubao_replies::subtitle(655, "Hi").size());
}

}  // namespace
}  // namespace orvane::fakes
