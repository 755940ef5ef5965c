// A song's related files and documents: the same-name rule the properties window lists by, the
// DOC command's choice among them, and reading one (an archive member extracted and released).
#include "app/files/song_documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/archive/archive_access.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla {
namespace {

using Names = std::vector<std::string>;

TEST(DocumentsToOpen, TheSongsDocThenItsTxtThenEveryDocument) {
    struct Case {
        const char* name;
        Names related;
        const char* song;
        Names opened;
    };
    // The choice stops at the first rule that finds something, and names keep the spelling they
    // have in the list. The first two rules ignore case but the last does not, which is why
    // song.part3.TXT is left out while song.part1.txt is taken.
    const Case cases[] = {
        {"the .doc of the song wins, case ignored",
         {"song.mid", "song.txt", "SONG.DOC", "other.doc"},
         "song.mid",
         {"SONG.DOC"}},
        {"then its .txt", {"song.mid", "Song.Txt", "other.doc"}, "song.mid", {"Song.Txt"}},
        {"else every name ending exactly in .doc or .txt",
         {"song.mid", "song.part1.txt", "song.2.doc", "song.part3.TXT", "song.wrd"},
         "song.mid",
         {"song.part1.txt", "song.2.doc"}},
        {"a song without an extension", {"README", "README.doc"}, "README", {"README.doc"}},
        {"nothing to open", {"song.mid", "song.wrd"}, "song.mid", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(documentsToOpen(c.related, c.song), c.opened);
    }
}

// The members are built in declaration order: the temp folder needs the scratch paths and the
// archive access needs the temp folder, so their order must stay.
class SongDocumentsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(access.load()); }
    // Each file's content names the file, so a reading test can tell which one was read.
    std::string songFolder(const Names& files) {
        const std::string folder = scratch.root() + "/songs";
        std::filesystem::create_directories(folder);
        for (const std::string& file : files) test::writeFile(folder + "/" + file, "text of " + file);
        return folder;
    }

    test::ScratchTemp scratch;
    archive::FixedTempFolder folder{scratch.temp()};
    archive::ArchiveAccess access{folder};
};

TEST_F(SongDocumentsTest, RelatedFilesAreTheSameNameFilesOrTheArchivesMembers) {
    const std::string songs = songFolder({"a.mid", "A.TXT", "a.part.doc", "ab.txt", "b.txt"});
    std::filesystem::create_directories(songs + "/a.folder");  // no file
    RelatedFiles plain = relatedFiles(songs + "/a.mid", &access);
    EXPECT_FALSE(plain.archiveUnreadable);
    // The part before the song's extension must be followed by a dot, ignoring case: a.part.doc
    // belongs to a.mid, ab.txt does not. Capitals sort first, hence A.TXT before a.mid.
    EXPECT_EQ(plain.names, (Names{"A.TXT", "a.mid", "a.part.doc"}));

    RelatedFiles member = relatedFiles(test::fixture("wrd.lzh") + "/song.mid", &access);
    EXPECT_FALSE(member.archiveUnreadable);
    // Inside an archive the same-name rule is not applied: notes.txt is listed with the song's own
    // files.
    EXPECT_EQ(member.names, (Names{"song.mid", "song.wrd", "song.cm6", "notes.txt"}));

    // An archive that is gone must be flagged both with the LZH library and without it, since an
    // empty list alone would not tell the caller why nothing is shown.
    const archive::ArchiveAccess* const withAndWithout[] = {&access, nullptr};
    for (const archive::ArchiveAccess* archives : withAndWithout) {
        RelatedFiles missing = relatedFiles(scratch.root() + "/gone.lzh/song.mid", archives);
        EXPECT_TRUE(missing.archiveUnreadable);
        EXPECT_TRUE(missing.names.empty());
    }
}

TEST_F(SongDocumentsTest, ReadingAFileOrAnExtractedMember) {
    const std::string songs = songFolder({"a.mid", "a.txt"});
    // The second argument is a bare name, looked up beside the song. The title is the full path of
    // the file that was read.
    std::optional<RelatedText> beside = readRelatedFile(songs + "/a.mid", "a.txt", &access);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->title, songs + "/a.txt");
    EXPECT_EQ(beside->bytes, "text of a.txt");

    const std::string archive = test::fixture("wrd.lzh");
    // For a member, the name is looked up in the song's archive. The bytes are held in the result,
    // so they outlive the extracted copy.
    std::optional<RelatedText> member = readRelatedFile(archive + "/song.mid", "notes.txt", &access);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->title, archive + "/notes.txt");
    EXPECT_EQ(member->bytes, test::text("notes", 10));
    EXPECT_FALSE(test::exists(scratch.temp() + "/notes.txt"));  // the copy is released

    // A name missing from the folder, a name missing from the archive and an archive without
    // access to the library all give an empty result.
    EXPECT_FALSE(readRelatedFile(songs + "/a.mid", "gone.txt", &access));
    EXPECT_FALSE(readRelatedFile(archive + "/song.mid", "gone.txt", &access));
    EXPECT_FALSE(readRelatedFile(archive + "/song.mid", "notes.txt", nullptr));
    // A file too large for a viewer is not read.
    const std::string large = songs + "/large.txt";
    test::writeFile(large, "");
    // Growing the empty file gives it a size one byte over the limit without writing the content.
    // It exists beside the song, so only its size can be the reason for the refusal.
    std::filesystem::resize_file(large, kMaxRelatedTextBytes + 1);
    EXPECT_FALSE(readRelatedFile(songs + "/a.mid", "large.txt", &access));
}

}  // namespace
}  // namespace vorla
