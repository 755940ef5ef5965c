// vorWriteToMidiFile through the real library.
#include <gtest/gtest.h>

#include <filesystem>

#include "loader_rig.h"

namespace vorla::test {
namespace {

// One rig loads the cases one after another under the same file name, so each pass also replaces
// the song before it. A case with expected bytes must match exactly; the merged and converted
// songs are checked by structure only.
TEST(WriterExports, LoadedSongsAreWrittenAsTheirImage) {
    struct Case {
        const char* name;
        Bytes song;
        Bytes expected;  // empty: a whole number of 32 KiB blocks beginning with a format-0 header
    } cases[] = {
        {"format 0 byte for byte", format0Song(), format0Song()},
        {"without its 128-byte prefix", withPrefix(format0Song()), format0Song()},
        {"65,536 bytes", format0OfSize(65536), format0OfSize(65536)},
        {"32,767 bytes", format0OfSize(32767), format0OfSize(32767)},
        {"merged format 1", format1Song(), {}},
        {"converted RCP", rcpSong(), {}},
    };
    LoadRig rig;
    for (const auto& c : cases) {
        ASSERT_EQ(rig.loadPath(rig.write("song.mid", c.song)), 0) << c.name;
        Bytes out = rig.written();
        if (!c.expected.empty()) {
            EXPECT_EQ(out, c.expected) << c.name;
            continue;
        }
        EXPECT_EQ(out.size() % 32768, 0u) << c.name;
        // Zero is also a multiple of 32768, so this rules out an empty result and makes the fixed
        // offsets read below valid.
        ASSERT_GE(out.size(), 32768u) << c.name;
        // Chunk length 6, format 0, one track. Bytes 12 and 13, the time division, are left out of
        // the comparison.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1})) << c.name;
        // The bytes after the track chunk up to the block end are the committed block's.
        uint32_t track = uint32_t(out[18]) << 24 | uint32_t(out[19]) << 16 | uint32_t(out[20]) << 8 | out[21];
        // The events begin at 22, after the 14-byte header and the 8-byte track head. This bound
        // keeps the iterators below inside the buffer.
        ASSERT_LE(22 + track, out.size()) << c.name;
        // The track must close with the end-of-track event.
        EXPECT_EQ(Bytes(out.begin() + 22 + track - 3, out.begin() + 22 + track), (Bytes{0xFF, 0x2F, 0x00})) << c.name;
    }
}

// The size cases above compare a builder with itself, so a wrong length would pass unnoticed
// there.
TEST(WriterExports, SizesOfTheTestImages) {
    EXPECT_EQ(format0OfSize(65536).size(), 65536u);
    EXPECT_EQ(format0OfSize(32767).size(), 32767u);
}

TEST(WriterExports, WithoutASongAnEmptyFileIsCreated) {
    LoadRig rig;
    EXPECT_TRUE(rig.written().empty());
    ASSERT_EQ(rig.loadMemory(format0Song()), 0);
    rig.unsetMidiData();
    std::string out = rig.songPath("after.mid");
    rig.write("after.mid", Bytes{1, 2, 3});  // an old file is emptied
    EXPECT_EQ(rig.writeToMidiFile(out.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(readBytes(out).empty());
}

TEST(WriterExports, AFileThatCannotBeCreatedGivesMinusOne) {
    LoadRig rig;
    ASSERT_EQ(rig.loadMemory(format0Song()), 0);
    std::string out = rig.songPath("no/such/folder/song.mid");
    EXPECT_EQ(rig.writeToMidiFile(out.c_str()), -1);
    EXPECT_EQ(rig.writeToMidiFile(nullptr), -1);
    // A failed write shows in the return value alone and leaves the error number at 0.
    EXPECT_EQ(rig.lastError(), 0u);
}

}  // namespace
}  // namespace vorla::test
