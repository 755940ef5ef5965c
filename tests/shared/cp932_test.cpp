#include "shared/cp932.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vorla::cp932 {
namespace {

TEST(Cp932, ConvertsBothWaysInAnyLocale) {
    struct Case {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"ABC", "ABC"},
        {"読み込み中...", "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x92\x86..."},
        {"ﾌｧｲﾙ", "\xCC\xA7\xB2\xD9"},  // half-width katakana are single bytes
        {"～", "\x81\x60"},            // the full-width tilde as Windows maps it
        {"①", "\x87\x40"},             // an NEC special character
        {"", ""},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.utf8);
            EXPECT_EQ(toUtf8(c.cp932), c.utf8);
            EXPECT_EQ(fromUtf8(c.utf8), c.cp932);
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST(Cp932, BadBytesAndUnmappableCharacters) {
    // A lone lead byte at the end and an invalid trail byte come out as U+FFFD.
    EXPECT_EQ(toUtf8("A\x82"), "A\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8("\x82\x20Z"), "\xEF\xBF\xBD Z");
    // An emoji has no CP932 form.
    EXPECT_FALSE(fromUtf8("\xF0\x9F\x8E\xB5").has_value());
    EXPECT_EQ(fromUtf8Lossy("a\xF0\x9F\x8E\xB5z"), "a?z");
}

TEST(Cp932, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xE8\xAA\xAD", true},
        {"\xE8\xAA", false},
        {"\xC0\x80", false},
        {"\x93\xC7\x82\xDD", false},
        {"\xF0\x9F\x8E\xB5", true},
        {"\xFF", false},
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
    EXPECT_TRUE(isLeadByte(0x81));
    EXPECT_TRUE(isLeadByte(0xFC));
    EXPECT_FALSE(isLeadByte(0xA0));
    EXPECT_FALSE(isLeadByte(0xCC));
}

}  // namespace
}  // namespace vorla::cp932
