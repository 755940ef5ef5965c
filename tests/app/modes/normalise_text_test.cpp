#include "app/modes/normalise_text.h"

#include <gtest/gtest.h>

#include "shared/cp932.h"
#include "tests/app/modes/support/text_cases.h"

namespace vorla {
namespace {

struct NormaliseCase {
    const char* input;     // UTF-8, converted to CP932
    const char* expected;  // UTF-8 of the normalised CP932 text
};
void PrintTo(const NormaliseCase& c, std::ostream* os) { printHex(os, {c.input}); }

class NormaliseText_Rules : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseText_Rules, GivesTheNormalForm) {
    const NormaliseCase& c = GetParam();
    EXPECT_EQ(cp932::toUtf8(normaliseText(sjis(c.input))), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseText_Rules,
    ::testing::Values(NormaliseCase{"XG", "xg"}, NormaliseCase{"ＸＧ", "xg"}, NormaliseCase{"ｘｇ", "xg"},
                      NormaliseCase{"Sc-88 VER.", "sc-88 ver."}, NormaliseCase{"０１２９", "0129"},
                      NormaliseCase{"ＭＵ８０　ＧＳ", "mu80 gs"},
                      NormaliseCase{"！＃＄％＆（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～",
                                    "!#$%&()*+,-./:;<=>?@[\\]^_`{|}~"},
                      NormaliseCase{"ガ", "ｶﾞ"}, NormaliseCase{"が", "ｶﾞ"}, NormaliseCase{"ｶﾞ", "ｶﾞ"},
                      NormaliseCase{"パピプペポ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"}, NormaliseCase{"ぱ", "ﾊﾟ"}, NormaliseCase{"ヴ", "ｳﾞ"},
                      NormaliseCase{"ァィゥェォッャュョ", "ｧｨｩｪｫｯｬｭｮ"}, NormaliseCase{"ぁっゃ", "ｧｯｬ"},
                      NormaliseCase{"ヮゎヰゐヱゑヵヶ", "ﾜﾜｲｲｴｴｶｹ"}, NormaliseCase{"ヲン", "ｦﾝ"},
                      NormaliseCase{"。「」、・ー゛゜", "｡｢｣､･ｰﾞﾟ"}, NormaliseCase{"ﾀﾞﾝｽ", "ﾀﾞﾝｽ"},
                      // Kanji stay; Greek and Cyrillic capitals have small forms, other symbols do not.
                      NormaliseCase{"曲ΑΩАЯЁ", "曲αωаяё"}, NormaliseCase{"αω★", "αω★"},
                      // "ソ" is 83 5C and "ア" 83 41: the second byte is never lowered or read as ASCII.
                      NormaliseCase{"ソ表", "ｿ表"}, NormaliseCase{"", ""}));

TEST(NormaliseText, KeepsALeadByteAtTheEndAndCanonicalisesDuplicates) {
    EXPECT_EQ(normaliseText(std::string("a\x82", 2)), std::string("a\x82", 2));
    // "＂" exists only as an IBM extension (FA 57): it becomes the ASCII quote.
    EXPECT_EQ(normaliseText("\xFA\x57"), "\"");
    // "∵" is both 81 E6 and the NEC-selected FA 5B: both normalise alike.
    EXPECT_EQ(normaliseText("\x81\xE6"), normaliseText("\xFA\x5B"));
}

struct ContainsCase {
    const char* text;
    const char* needle;
    bool found;
};
void PrintTo(const ContainsCase& c, std::ostream* os) { printHex(os, {c.text, c.needle}); }

class ContainsNormalised_Search : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsNormalised_Search, FindsOnlyAtCharacterStarts) {
    const ContainsCase& c = GetParam();
    EXPECT_EQ(containsNormalised(sjis(c.text), normaliseText(sjis(c.needle))), c.found) << c.text << " / " << c.needle;
}

INSTANTIATE_TEST_SUITE_P(Table, ContainsNormalised_Search,
                         ::testing::Values(ContainsCase{"/home/MIDI/Song.mid", "ｍｉｄｉ", true},
                                           ContainsCase{"ガンダム", "ｶﾞﾝ", true},
                                           ContainsCase{"がんだむ", "ガンダム", true},
                                           ContainsCase{"ダンス", "ﾀﾝ", false},
                                           // "ア" is 83 41: "A" must not be found in its second byte.
                                           ContainsCase{"アイ", "a", false}, ContainsCase{"曲A", "a", true},
                                           // "蟻" is 8B 61: its second byte is no "a", the one after it is.
                                           ContainsCase{"蟻", "a", false}, ContainsCase{"蟻蟻a", "a", true},
                                           ContainsCase{"anything", "", true}));

TEST(PathAsCp932, ConvertsUtf8PathsThatHaveACp932Form) {
    EXPECT_EQ(pathAsCp932("/m/曲.mid"), sjis("/m/曲.mid"));
    EXPECT_EQ(pathAsCp932("/m/ｶﾞ.mid"), sjis("/m/ｶﾞ.mid"));
    EXPECT_EQ(pathAsCp932("/m/plain.mid"), "/m/plain.mid");
    // No CP932 form (an emoji) or not UTF-8 at all: the bytes as they are.
    EXPECT_EQ(pathAsCp932("/m/\xF0\x9F\x8E\xB5.mid"), "/m/\xF0\x9F\x8E\xB5.mid");
    EXPECT_EQ(pathAsCp932("/m/\x8B\xC8.mid"), "/m/\x8B\xC8.mid");
}

}  // namespace
}  // namespace vorla
