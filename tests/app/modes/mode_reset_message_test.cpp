// The text form of reset bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/modes/mode_storage.h"
#include "app/modes/reset_message.h"

namespace vorla {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the numbers 0 to count - 1 as two hex digits each, with the separator only between pairs:
// pairs(3) gives "00 01 02".
std::string pairs(int count, const char* separator = " ") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += separator;
        static constexpr char kDigits[] = "0123456789ABCDEF";
        text += kDigits[(i >> 4) & 15];
        text += kDigits[i & 15];
    }
    return text;
}

// The bytes that pairs(count) should decode to.
Bytes counting(int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

// Spaces are skipped wherever they stand, and the digits are then paired in order. An empty text
// is a valid message of no bytes, which is different from the nullopt of an invalid one.
TEST(ResetMessageTest, DecodesTheTextForm) {
    const Bytes gs = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    struct Case {
        const char* name;
        std::string text;
        std::optional<Bytes> expected;  // nullopt = invalid
    };
    // The zero-byte case passes its length of 7, because a string built from the bare literal
    // would end at the zero and leave the valid text "F0 ". Decoding stops after 128 bytes, so bad
    // characters matter only before that point.
    const Case cases[] = {
        {"eleven pairs in mixed case", "f0 41 10 42 12 40 00 7F 00 41 F7", gs},
        {"no spaces", "F0411042124000 7f0041f7", gs},
        {"spaces inside a pair and around", "  F 0 41 10 42 12 40 00 7F 00 41 F   7  ", gs},
        {"empty", "", Bytes{}},
        {"only spaces", "    ", Bytes{}},
        {"ends in a single digit", "F0 7E 7F 09 01 F", std::nullopt},
        {"ends in a digit and a space", "F0 7E 7F 09 01 F ", std::nullopt},
        {"letter G", "F0 7E 7G 09 01 F7", std::nullopt},
        {"comma between bytes", "F0,7E", std::nullopt},
        {"tab is not a space", "F0\t7E", std::nullopt},
        {"0x prefix", "0xF0", std::nullopt},
        {"zero byte inside", std::string("F0 \0 7E", 7), std::nullopt},
        {"128 pairs", pairs(128), counting(128)},
        {"130 pairs give the first 128", pairs(130), counting(128)},
        {"garbage after 128 pairs is not read", pairs(128, "") + "ZZ not hex", counting(128)},
        {"garbage at pair 128", pairs(127) + " ZZ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeResetMessage(c.text), c.expected) << c.name;
    }
}

TEST(ResetMessageTest, EncodesUpperCasePairsWithSingleSpaces) {
    const Bytes gm = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_EQ(encodeResetMessage(gm), "F0 7E 7F 09 01 F7");
    EXPECT_EQ(encodeResetMessage(Bytes{}), "");
    EXPECT_EQ(encodeResetMessage(Bytes{0x0A}), "0A");
    // 128 bytes is the longest message the decoder returns, so this round trip covers the full
    // range.
    const Bytes all = counting(128);
    EXPECT_EQ(decodeResetMessage(encodeResetMessage(all)), all);
}

TEST(ResetMessageTest, PortBytesNeverPassTheField) {
    PortSettings port;
    initPortSettings(port);
    std::memset(port.ResetBytes, 0xAB, sizeof port.ResetBytes);
    port.ResetLength = 500;  // a damaged record
    // The length of 500 is held to the 128 bytes of the field: two digits for each and 127 spaces
    // between them make 383 characters.
    EXPECT_EQ(encodeResetMessage(port).size(), 128u * 3 - 1);

    // The field still holds 0xAB throughout, so a zero after the sixth byte can come only from the
    // call itself.
    EXPECT_TRUE(setResetMessage(port, "F0 7E 7F 09 01 F7"));
    EXPECT_EQ(port.ResetLength, 6);
    EXPECT_EQ(port.ResetBytes[5], 0xF7);
    EXPECT_EQ(port.ResetBytes[6], 0) << "bytes past the message are cleared";

    // An invalid text does not leave the previous message in place: the port ends up with no
    // message at all.
    EXPECT_FALSE(setResetMessage(port, "F0 7"));
    EXPECT_EQ(port.ResetLength, 0);
    EXPECT_EQ(port.ResetBytes[0], 0);
}

}  // namespace
}  // namespace vorla
