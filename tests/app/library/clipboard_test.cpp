/*
 * Checks the clipboard format for song entries and the list commands that use it. Entries are
 * turned into records, joined into a block behind a count and put on a clipboard, and pasting
 * decodes the block into new entries. The format is tested on its bytes alone first; the other
 * tests drive cut, copy and paste through a library with an in-memory clipboard whose steps can be
 * made to fail. A record carries the path, title and mode name and nothing more, which decides
 * what survives a cut and paste.
 */
#include <gtest/gtest.h>

#include "app/library/clipboard_block.h"
#include "app/modes/mode_storage.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Strings = std::vector<std::string>;

// All numbers are 16 bits, low byte first: the count, then the record's size, path length and
// title length. Both lengths include the closing zero, so the path takes 9 and the title 3. The
// size covers the whole record with its own field: 6 + 32 + 9 + 3 = 50, or 0x32.
TEST(ClipboardBlock, RecordsAreLaidOutByteForByte) {
    SongItem item("/m/a.mid", "Ti", makeModeName("GS"));
    ClipboardBlock block;
    ASSERT_TRUE(appendClipboardRecord(block.records, item));
    // Appending a record doesn't touch the count, because it is given only the record bytes. The
    // caller keeps the two in step.
    block.count = 1;
    const std::string bytes = encodeClipboardBlock(block).value();
    std::string expected(
        "\x01\x00"
        "\x32\x00"
        "\x09\x00"
        "\x03\x00",
        8);
    // The mode name fills a fixed field of 32 bytes, padded with zeros. The explicit lengths here
    // and below keep the zeros that a plain C string would end at.
    expected += std::string("GS") + std::string(30, '\0');
    expected += std::string("/m/a.mid\0Ti\0", 12);
    EXPECT_EQ(bytes, expected);

    auto records = decodeClipboardBlock(bytes).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "/m/a.mid");
    EXPECT_EQ(records[0].title, "Ti");
    EXPECT_EQ(records[0].modeName, makeModeName("GS"));
}

// Each bad block breaks one rule: the last byte missing, a record size that doesn't fit, a title
// without its closing zero, a count of 2 with one record there, and a block too short for the
// count.
TEST(ClipboardBlock, MalformedBlocksAreRefused) {
    SongItem item("/m/a.mid", "Ti");
    ClipboardBlock block{1, {}};
    appendClipboardRecord(block.records, item);
    const std::string good = encodeClipboardBlock(block).value();
    std::string wrongSize = good;
    wrongSize[2] = 0x40;
    std::string noZero = good;
    noZero[good.size() - 1] = 'x';
    std::string moreThanThere = good;
    moreThanThere[0] = 2;
    for (const std::string& bad :
         {good.substr(0, good.size() - 1), wrongSize, noZero, moreThanThere, std::string("\x01")}) {
        EXPECT_FALSE(decodeClipboardBlock(bad).has_value());
    }
    // Bytes after the last counted record are ignored, so a buffer larger than the block still
    // decodes.
    EXPECT_TRUE(decodeClipboardBlock(good + "trailing").has_value());
    // A path of 70000 bytes can't be expressed in a 16-bit length, whose limit is 65535, so the
    // record is refused and not cut short.
    SongItem huge(std::string(70000, 'p'), "");
    EXPECT_FALSE(appendClipboardRecord(block.records, huge));
}

// Selected entries are taken in list order and not in the order given: {3, 2} arrives as /2, /3
// behind the /1 copied before. Paste inserts at index 1, between the two /4 entries, while the
// additive paste goes to the end.
TEST(Clipboard, CopyThenAdditiveCopyPasteIntoThePlayListAtTheCaret) {
    LibraryFixture f;
    f.addPaths({"/0", "/1", "/2", "/3", "/4"});
    for (int index : {4, 4}) f.plays().addIndex(index);
    MemoryClipboard clipboard;
    f.library.copy(ListKind::Files, {1}, clipboard);
    f.library.additiveCopy(ListKind::Files, {3, 2}, clipboard);
    f.library.paste(ListKind::Plays, 1, clipboard);
    EXPECT_EQ(f.playPaths(), (Strings{"/4", "/1", "/2", "/3", "/4"}));
    f.library.additivePaste(ListKind::Plays, clipboard);
    EXPECT_EQ(f.playPaths(), (Strings{"/4", "/1", "/2", "/3", "/4", "/1", "/2", "/3"}));
    EXPECT_EQ(clipboard.opens, clipboard.closes);
    EXPECT_TRUE(f.host.messages.empty());
}

// Cutting from the file list also removes the play list entry that pointed to the song. After
// pasting, the mode name and title are back, but the custom record is gone, the time is unknown
// and the volume is 100 again, as none of these is in the record.
TEST(Clipboard, CutWithACustomModeAndPasteBackKeepsOnlyTheName) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    SongItem& custom = *f.files().getItem(1);
    custom.setModeName("<CUSTOM>");
    auto mode = std::make_unique<ModeRecord>();
    initModeRecord(*mode);
    custom.setCustomMode(std::move(mode));
    custom.setTime(99);
    custom.setVolume(40);
    f.plays().addIndex(1);

    MemoryClipboard clipboard;
    f.library.cut(ListKind::Files, {1}, clipboard);
    EXPECT_EQ(f.filePaths(), (Strings{"/a"}));
    EXPECT_EQ(f.plays().count(), 0);
    // Without a caret position the entry goes in at the top, so /b now stands before /a.
    f.library.paste(ListKind::Files, std::nullopt, clipboard);
    ASSERT_EQ(f.filePaths(), (Strings{"/b", "/a"}));
    const SongItem& back = *f.files().getItem(0);
    EXPECT_EQ(back.modeName(), "<CUSTOM>");
    EXPECT_EQ(back.customMode(), nullptr);
    EXPECT_EQ(back.time(), kUnknownTime);
    EXPECT_EQ(back.volume(), 100);
    EXPECT_EQ(back.title(), "T/b");
    // Pasting into the file list again skips what is there.
    f.library.additivePaste(ListKind::Files, clipboard);
    EXPECT_EQ(f.files().count(), 2);
}

// The play list only refers to songs, so cutting there leaves the file list whole, though the
// clipboard still receives the full record.
TEST(Clipboard, CutFromThePlayListOnlyRemovesEntries) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    f.plays().addIndex(0);
    f.plays().addIndex(1);
    MemoryClipboard clipboard;
    f.library.additiveCut(ListKind::Plays, {0}, clipboard);
    EXPECT_EQ(f.playPaths(), (Strings{"/b"}));
    EXPECT_EQ(f.files().count(), 2);
    EXPECT_EQ(decodeClipboardBlock(*clipboard.content)->at(0).path, "/a");
}

// Says which clipboard step fails, whether the cut is additive, and the one message the user must
// see.
struct FailureCase {
    const char* name;
    bool failOpen, failEmpty, failSet;
    bool additive;
    const char* message;
};
// Found by googletest through the argument's namespace, so a failing case is reported by name and
// not as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ClipboardFailures : public ::testing::TestWithParam<FailureCase> {};

// A cut may delete entries only after the clipboard has taken the data, so both songs must still
// be there after a failure at any step. A clipboard that was opened is closed once even if a later
// step fails, and one that never opened isn't closed.
TEST_P(ClipboardFailures, ShowTheirMessageAndLeaveTheListsAlone) {
    const FailureCase& c = GetParam();
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    MemoryClipboard clipboard;
    clipboard.failOpen = c.failOpen;
    clipboard.failEmpty = c.failEmpty;
    clipboard.failSet = c.failSet;
    if (c.additive) {
        f.library.additiveCut(ListKind::Files, {0}, clipboard);
    } else {
        f.library.cut(ListKind::Files, {0}, clipboard);
    }
    EXPECT_EQ(f.host.messages, (Strings{c.message}));
    EXPECT_EQ(f.files().count(), 2);
    EXPECT_EQ(clipboard.closes, c.failOpen ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardFailures,
    ::testing::Values(FailureCase{"Open", true, false, false, false, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞをｵｰﾌﾟﾝできません"},
                      FailureCase{"Empty", false, true, false, false, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を消去できません"},
                      FailureCase{"Set", false, false, true, false, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにﾃﾞｰﾀをｾｯﾄできません"},
                      FailureCase{"AdditiveOpen", true, false, false, true, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞをｵｰﾌﾟﾝできません"},
                      FailureCase{"AdditiveEmpty", false, true, false, true, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を消去できません"},
                      FailureCase{"AdditiveSet", false, false, true, true, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにﾃﾞｰﾀをｾｯﾄできません"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain copy replaces the contents, so an empty selection leaves an empty clipboard. An additive
// copy of nothing adds nothing and keeps what is there.
TEST(Clipboard, CopyWithNothingSelectedEmptiesOnlyTheSimpleCopy) {
    LibraryFixture f;
    f.addPaths({"/a"});
    MemoryClipboard clipboard;
    f.library.copy(ListKind::Files, {0}, clipboard);
    f.library.additiveCopy(ListKind::Files, {}, clipboard);
    EXPECT_TRUE(clipboard.content.has_value());
    f.library.copy(ListKind::Files, {}, clipboard);
    EXPECT_FALSE(clipboard.content.has_value());
    clipboard.failOpen = true;
    f.library.paste(ListKind::Plays, 0, clipboard);  // fails silently
    EXPECT_TRUE(f.host.messages.empty());
}

}  // namespace
}  // namespace vorla::test
