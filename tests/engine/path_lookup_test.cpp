// Finding a companion file whose name differs from the wanted one only in case.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shared/path_lookup.h"

#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// A scratch folder for one test; touch() puts a one-byte file into it and returns the full path,
// which the tests compare with the lookup's result.
class Folder : public test::ScratchFolder {
public:
    Folder() : test::ScratchFolder("lookup") {}
    std::string touch(const std::string& name) const {
        std::ofstream(file(name)) << "x";
        return file(name);
    }
};

TEST(PathLookup, NamesCompareWithoutRegardToCase) {
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"SETUP.CM6", "setup.cm6", true},
        {"Song.WRD", "song.wrd", true},
        {"song.wrd", "song.wrd ", false},
        {"song1.wrd", "song2.wrd", false},
        // UTF-8 letters outside ASCII are compared as they are.
        {"曲A.mid", "曲a.mid", true},
        // CP932 (not UTF-8): the second byte of "ア" (83 41) is no letter A, "ソ" (83 5C) no backslash.
        {"\x83\x41.mid", "\x83\x61.mid", false},
        {"\x83\x41X.MID", "\x83\x41x.mid", true},
        {"\x83\x5C", "\x83\x5C", true},
    };
    // The comparison must tell the encodings apart: in UTF-8 the A after 曲 is a letter and folds,
    // while the same byte 0x41 after 0x83 is half of a CP932 character and must not.
    for (const auto& c : cases) EXPECT_EQ(namesEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(PathLookup, ExtensionsMatchWithoutRegardToCaseOnEitherSide) {
    struct Case {
        std::string name, extension;
        bool matches;
    } cases[] = {
        {"list.mls", ".mls", true},  {"LIST.MLS", ".mls", true},      {"list.mls", ".MLS", true},
        {"Songs.Lzh", ".lzh", true}, {"list.mls.bak", ".mls", false}, {"mls", ".mls", false},
        {"", ".mid", false},         {".mid", ".mid", true},          {"song.mid", "", true},
    };
    // A name that is nothing but the extension matches, a name shorter than the extension does
    // not, and an empty extension fits a name that has one.
    for (const auto& c : cases)
        EXPECT_EQ(hasExtension(c.name, c.extension), c.matches) << c.name << " / " << c.extension;
}

TEST(PathLookup, ExactNameWinsOverOtherCases) {
    Folder dir;
    std::string exact = dir.touch("song.wrd");
    // SONG.WRD comes before song.wrd in byte order, so the exact name has to be tried before the
    // rule for several candidates applies.
    dir.touch("SONG.WRD");
    EXPECT_EQ(findPathIgnoringCase(exact), exact);
}

TEST(PathLookup, OtherCaseIsFoundInTheSameFolder) {
    Folder dir;
    std::string lower = dir.touch("setup.cm6");
    EXPECT_EQ(findPathIgnoringCase(dir.path() + "/SETUP.CM6"), lower);
    std::string upper = dir.touch("SONG.WRD");
    EXPECT_EQ(findPathIgnoringCase(dir.path() + "/song.wrd"), upper);
}

TEST(PathLookup, SeveralCandidatesGiveTheFirstInByteOrder) {
    Folder dir;
    dir.touch("Setup.cm6");
    // Created second but expected first: the names differ at their second byte, where E (0x45)
    // sorts below e (0x65). The result thus depends neither on creation order nor on the order the
    // folder is listed in.
    std::string first = dir.touch("SETUP.cm6");
    EXPECT_EQ(findPathIgnoringCase(dir.path() + "/setup.CM6"), first);
}

TEST(PathLookup, NothingFound) {
    Folder dir;
    dir.touch("other.wrd");
    EXPECT_FALSE(findPathIgnoringCase(dir.path() + "/song.wrd"));
    EXPECT_FALSE(findPathIgnoringCase(dir.path() + "/missing/song.wrd"));
    EXPECT_FALSE(findPathIgnoringCase(""));
    // Only the last component is matched loosely.
    fs::create_directory(dir.path() + "/sub");
    dir.touch("sub/a.wrd");
    // The folder part must exist exactly as written, so SUB does not lead to sub, although a.wrd
    // itself is spelled correctly.
    EXPECT_FALSE(findPathIgnoringCase(dir.path() + "/SUB/a.wrd"));
    EXPECT_TRUE(findPathIgnoringCase(dir.path() + "/sub/A.WRD"));
}

TEST(PathLookup, OverlongPathIsRefused) {
    // With the leading slash this is PATH_MAX + 1 characters, one more than PATH_MAX.
    std::string longPath = "/" + std::string(PATH_MAX, 'a');
    EXPECT_FALSE(findPathIgnoringCase(longPath));
}

TEST(PathLookup, NameWithoutFolderIsLookedUpInTheWorkingFolder) {
    Folder dir;
    dir.touch("setup.cm6");
    std::string old = fs::current_path();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The result has no folder in front, just as the request had none. A mismatch here does not
    // end the test, so the working folder, which the whole process shares, is still put back
    // below.
    EXPECT_EQ(findPathIgnoringCase("SETUP.CM6"), "setup.cm6");
    ASSERT_EQ(chdir(old.c_str()), 0);
}

}  // namespace
}  // namespace vorla
