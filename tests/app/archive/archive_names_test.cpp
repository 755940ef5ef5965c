/*
 * Checks the functions that work on names alone, without opening an archive: splitting an item
 * path into archive and member, and taking apart, comparing and classifying member names. Member
 * names are byte strings in which a character may take two bytes, and the second can equal "\" or
 * an ASCII letter, so several cases check that such a byte is not taken for a separator or a
 * letter. The tests share no state and can run in any order.
 */
#include "app/archive/archive_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorla::archive {
namespace {

TEST(ArchiveItemPath, SplitsAtTheFirstLzhFolder) {
    struct Case {
        const char* path;
        // nullopt where the path names no member, which includes an archive path with nothing
        // after its slash.
        std::optional<MemberPath> expected;
    };
    const Case cases[] = {
        {"/music/pack.lzh/song.mid", MemberPath{"/music/pack.lzh", "song.mid"}},
        {"/music/PACK.LZH/SONG01.MID", MemberPath{"/music/PACK.LZH", "SONG01.MID"}},
        {"/m/pack.Lzh/sub/x.rcp", MemberPath{"/m/pack.Lzh", "sub/x.rcp"}},
        // A folder named like an archive ends the archive part: the first ".lzh/" counts.
        {"/m/old.lzh/pack.lzh/song.mid", MemberPath{"/m/old.lzh", "pack.lzh/song.mid"}},
        {"/m/pack.lzh/../evil.mid", MemberPath{"/m/pack.lzh", "../evil.mid"}},
        {"/music/song.mid", std::nullopt},
        {"/music/pack.lzh", std::nullopt},
        {"/music/pack.lzh/", std::nullopt},
        {"/music/pack.lzhx/song.mid", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<MemberPath> got = splitItemPath(c.path);
        // Has to be fatal: the lines below dereference both optionals, and expected may be empty
        // if they disagree.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.path;
        EXPECT_EQ(isMemberPath(c.path), c.expected.has_value()) << c.path;
        if (got) {
            EXPECT_EQ(got->archive, c.expected->archive) << c.path;
            EXPECT_EQ(got->member, c.expected->member) << c.path;
        }
    }
}

TEST(ArchiveItemPath, DisplayNameIsTheTextAfterTheLastSlash) {
    EXPECT_EQ(displayName("/m/pack.lzh/sub/x.rcp"), "x.rcp");
    EXPECT_EQ(displayName("/m/song.mid"), "song.mid");
    EXPECT_EQ(displayName("song.mid"), "song.mid");
    EXPECT_EQ(displayName("/m/"), "");
}

TEST(ArchiveMemberName, BaseNameAndStemRespectDoubleByteCharacters) {
    struct Case {
        std::string member, base, stem;
    };
    const std::string hyo = "\x95\x5c";  // second byte is 0x5C, the byte of "\"
    // The base name starts after the last "/" or "\", while the stem keeps the folders and loses
    // only the extension of the last part, so the dot in "sub.d/noext" cuts nothing. In "sub/.."
    // the second dot counts as the start of an extension, which leaves "sub/.".
    const Case cases[] = {
        {"song.mid", "song.mid", "song"},
        {"sub/x.rcp", "x.rcp", "sub/x"},
        {"sub\\x.rcp", "x.rcp", "sub\\x"},
        {"../evil.mid", "evil.mid", "../evil"},
        {"/ab/abs.mid", "abs.mid", "/ab/abs"},
        {hyo + ".mid", hyo + ".mid", hyo},
        {"sub\\" + hyo + "\\" + hyo + ".cm6", hyo + ".cm6", "sub\\" + hyo + "\\" + hyo},
        {"a.b.wrd", "a.b.wrd", "a.b"},
        {"sub.d/noext", "noext", "sub.d/noext"},
        {"sub/", "", "sub/"},
        {"sub/..", "..", "sub/."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(baseName(c.member), c.base) << c.member;
        EXPECT_EQ(stem(c.member), c.stem) << c.member;
    }
}

TEST(ArchiveMemberName, WritableNames) {
    EXPECT_TRUE(isWritableName("song.mid"));
    EXPECT_TRUE(isWritableName("\x95\x5c.mid"));
    EXPECT_TRUE(isWritableName(std::string(255, 'a')));
    // 255 bytes is the longest name accepted, 256 the first refused. The last string needs its
    // length given, or it would end at the zero byte and become the valid name "a".
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string(256, 'a'),
                                   std::string("a/b"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(isWritableName(bad)) << bad;
    }
}

TEST(ArchiveMemberName, ComparisonWithoutCase) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"SONG.MID", "song.mid", true},         {"song.mid", "song.mie", false}, {"song", "song.mid", false},
        {"\x82\x60.mid", "\x82\x81.MID", true},  // full-width A and a
        {"\x83\x41", "\x83\x61", false},         // two katakana whose trail bytes are "A" and "a"
        {"\x8b\xc8.mid", "\x8b\xc8.MID", true}, {"\x95\x5c", "\x95/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(startsWithNoCase("SONG.WRD", "song."));
    EXPECT_FALSE(startsWithNoCase("\x83\x41.wrd", "\x83"));  // half a character is no prefix
    // A prefix longer than the text cannot match.
    EXPECT_FALSE(startsWithNoCase("so", "song"));
}

TEST(ArchiveMemberName, SongAndCompanionExtensions) {
    // The whole extension with its dot decides: ".mid" counts with nothing before it, while "mid"
    // and "x.midi" below do not.
    for (const char* song : {"a.mid", "A.MID", "x.rcp", "x.R36", "x.g18", "x.G36", ".mid"}) {
        EXPECT_TRUE(isSongName(song)) << song;
    }
    for (const char* other : {"x.mi", "mid", "x.midi", "x.wrd", "x.lzh", ""}) {
        EXPECT_FALSE(isSongName(other)) << other;
    }
    EXPECT_EQ(companionKind("song.WRD"), kCompanionWrd);
    EXPECT_EQ(companionKind("song.gsd"), kCompanionGsd);
    EXPECT_EQ(companionKind("song.Cm6"), kCompanionCm6);
    EXPECT_EQ(companionKind("song.txt"), 0u);
}

}  // namespace
}  // namespace vorla::archive
