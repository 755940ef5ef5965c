// CP932 member names must come out the same whatever locale the program runs in: the C locale
// (LANG and LC_ALL unset) as well as a UTF-8 one. The program sets its locale from the
// environment at start, as Qt does.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/archive/archive_access.h"
#include "app/archive/archive_names.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla::archive {
namespace {

using test::fixture;
using test::kHyo;
using test::kKyoku;
using Names = std::vector<std::string>;

class ArchiveLocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"}) unsetenv(name);
        if (*GetParam()) setenv("LC_ALL", GetParam(), 1);
        ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
        ASSERT_TRUE(access.load());
    }

    test::ScratchTemp scratch;
    FixedTempFolder folder{scratch.temp()};
    ArchiveAccess access{folder};
};

TEST_P(ArchiveLocaleTest, Cp932NamesAreListedProbedAndExtracted) {
    Names songs;
    ASSERT_EQ(access.listSongs(fixture("songs.lzh"), songs), Status::ok);
    ASSERT_EQ(access.listSongs(fixture("level0.lzh"), songs), Status::ok);
    EXPECT_EQ(songs,
              (Names{"song.mid", "A.MID", "sub/x.rcp", kKyoku + ".mid", kHyo + ".mid", "sub/" + kKyoku + ".mid"}));

    Companions companions = access.findCompanions(fixture("level0.lzh"), "sub/" + kHyo);
    EXPECT_EQ(companions.status, Status::ok);
    EXPECT_EQ(companions.mask, kCompanionCm6);

    struct Case {
        const char* archive;
        std::string member, written;
    };
    const Case cases[] = {
        {"songs.lzh", kKyoku + ".mid", kKyoku + ".mid"},
        {"level0.lzh", kHyo + ".mid", kHyo + ".mid"},
        {"level0.lzh", "sub/" + kKyoku + ".mid", kKyoku + ".mid"},
    };
    for (const Case& c : cases) {
        Extracted song = access.extractSong(fixture(c.archive), c.member);
        ASSERT_EQ(song.status, Status::ok) << c.archive;
        EXPECT_EQ(song.path, scratch.temp() + "/" + c.written);
        EXPECT_EQ(test::readFile(song.path), test::songBytes());
        access.releaseSong(song.path);
    }
    Extracted played = access.prepareForPlay(fixture("level0.lzh") + "/sub/" + kKyoku + ".mid");
    ASSERT_EQ(played.status, Status::ok);
    EXPECT_EQ(played.path, scratch.ext() + "/" + kKyoku + ".mid");

    // The calling thread's locale is the program's again afterwards.
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
}

INSTANTIATE_TEST_SUITE_P(Locales, ArchiveLocaleTest, ::testing::Values("", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string("Utf8") : std::string("CLocale");
                         });

}  // namespace
}  // namespace vorla::archive
