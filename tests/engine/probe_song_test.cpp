// Length and title probing on Standard MIDI Files and Recomposer files built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/formats/song_probe.h"
#include "support/rcp_builder.h"
#include "support/smf_builder.h"

namespace vorla::test {
namespace {

using Rk = RecomposerKind;

// Builds song images in memory and compares the answers of songLengthSeconds and songTitle with
// values worked out by hand. Small helpers make single events, smf and rcp wrap them into complete
// files, and lengthCases and titleCases pair such files with their expected results for the table
// tests. Other tests cut valid images at many lengths; each cut is copied into a vector of its
// own, so that reading past its end leaves the allocation.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One event: delta, then the bytes.
Bytes at(uint32_t delta, const Bytes& event) { return cat({varLen(delta), event}); }
// The length is a variable-length number, so long texts work too: a name of 300 bytes gets the
// length bytes 82 2C, since 2 x 128 + 44 = 300.
Bytes meta(uint8_t type, const Bytes& data) {
    return cat({{0xFF, type}, varLen(static_cast<uint32_t>(data.size())), data});
}
// Microseconds per quarter note in 24 bits, high byte first: 500,000 becomes 07 A1 20. Higher bits
// would be lost.
Bytes tempo(uint32_t microseconds) {
    return {0xFF,
            0x51,
            0x03,
            static_cast<uint8_t>(microseconds >> 16),
            static_cast<uint8_t>(microseconds >> 8),
            static_cast<uint8_t>(microseconds)};
}
// Holds no delta time; at puts one in front.
const Bytes kEnd = {0xFF, 0x2F, 0x00};
// The file form of an exclusive: after F0 comes a count of the bytes that follow, F7 included.
// Here 0A stands for ten bytes, in kGM 05 for five and in kXG 08 for eight. A changed message
// needs its count changed as well.
const Bytes kGS = {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kGM = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kXG = {0xF0, 0x08, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// A count of 0 or more replaces the real number of tracks in the header, so a file can announce
// more chunks than it has. The header takes 14 bytes, which the tests that alter single bytes rely
// on.
Bytes smf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks, int count = -1) {
    uint16_t n = static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(tracks.size()));
    Bytes out = {'M',
                 'T',
                 'h',
                 'd',
                 0,
                 0,
                 0,
                 6,
                 0,
                 static_cast<uint8_t>(format),
                 static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n),
                 static_cast<uint8_t>(division >> 8),
                 static_cast<uint8_t>(division)};
    for (const Bytes& t : tracks) {
        uint32_t len = static_cast<uint32_t>(t.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                               static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)});
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// The lambda sets up header and tracks on a fresh builder, and build then turns them into the
// bytes of the file.
Bytes rcp(Rk kind, const std::function<void(RcpFile&)>& build) {
    RcpFile f(kind);
    build(f);
    return f.build();
}

// A note on channel 1 that lasts `ticks`.
Bytes held(uint32_t ticks) { return cat({at(0, {0x90, 60, 100}), at(ticks, {0x80, 60, 0})}); }

// The seconds are whole, with the fraction cut off and not rounded.
struct LengthCase {
    const char* name;
    Bytes file;
    int32_t seconds;
};

std::vector<LengthCase> lengthCases() {
    // 960 ticks at 96 per quarter are ten quarters, and without a tempo event each lasts 500,000
    // microseconds: 5 s. The prefix case uses the same song again.
    const Bytes song = smf(0, 96, {cat({held(960), at(0, kEnd)})});
    // The length is summed over the stretches between tempo changes. In the part-way case 480
    // ticks at half a second per quarter give 2.5 s and 480 more at one second give 5 s; 7.5 is
    // cut to 7. A tempo in one track applies to the others too, so the ten quarters in track 1
    // take 10 s under the tempo of track 0.
    std::vector<LengthCase> c = {
        {"SMF without tempo: last tick x 500,000 / division", song, 5},
        {"tempo in track 0, the longest track elsewhere",
         smf(1, 96, {cat({at(0, tempo(1000000)), at(0, kEnd)}), cat({held(960), at(0, kEnd)})}), 10},
        {"two tempos at one tick: the later track's is in force",
         smf(1, 96, {cat({at(0, tempo(250000)), at(0, kEnd)}), cat({at(0, tempo(1000000)), held(960), at(0, kEnd)})}),
         10},
        {"a tempo change part-way; the fraction is cut", smf(0, 96, {cat({at(480, tempo(1000000)), at(480, kEnd)})}),
         7},
        {"a 128-byte prefix", cat({Bytes(128, 0), song}), 5},
        {"running status, exclusives and system events are skipped",
         smf(0, 96,
             {cat({at(0, {0x90, 60, 100}), at(96, {61, 100}), at(0, kGS), at(0, {0xF7, 0x01, 0xF7}),
                   at(0, {0xF2, 1, 2}), at(0, {0xF5, 1}), at(0, {0xF6}), at(0, {0xC0, 5}),
                   at(0, meta(0x03, text("name"))), at(96, kEnd)})}),
         1},
        {"a chunk without end-of-track ends there", smf(0, 96, {held(192)}), 1},
        {"RCP: timebase 48 at 120: a quarter is half a second",
         rcp(Rk::Rcp, [](RcpFile& f) { f.track().note(60, 240, 10).note(60, 240, 10).end(); }), 5},
        {"RCP: loops count as often as they play",
         rcp(Rk::Rcp, [](RcpFile& f) { f.track().ev(0xF9).note(60, 96, 10).ev(0xF8, 3).end(); }), 3},
        {"RCP: a referenced measure counts again",
         rcp(Rk::Rcp, [](RcpFile& f) { f.track().note(60, 96, 10).ev(0xFD).sameMeasure(0).note(60, 96, 10).end(); }),
         3},
        {"RCP: tempo commands; steps of 0xF5..0xF7 do not count",
         rcp(Rk::Rcp,
             [](RcpFile& f) {
                 // 96 ticks are two quarters. They take 1 s at tempo 120, 0.5 s after gate 128
                 // doubles it and 2 s after gate 32 halves it: 3.5, cut to 3. A gate of 64 would
                 // thus leave the tempo as it is. If the three steps of 200 counted, they would
                 // add 3.125 s and the answer would be 6.
                 f.track()
                     .note(60, 96, 10)
                     .ev(0xE7, 0, 128)
                     .ev(0xF5, 200)
                     .ev(0xF6, 200)
                     .ev(0xF7, 200)
                     .note(60, 96, 10)
                     .ev(0xE7, 0, 32)
                     .note(60, 96, 10)
                     .end();
             }),
         3},
        {"RCP: every track counts, off and muted ones too; 0xFF ends a track",
         rcp(Rk::Rcp,
             [](RcpFile& f) {
                 // The first track stops at 0xFF after 1 s; with its second note it would last 3.5
                 // s. The track with channel 255 lasts 2 s and the one with mode 1 lasts 1.5 s, so
                 // the longest gives 2.
                 f.track().note(60, 96, 10).ev(0xFF).note(60, 240, 10).end();
                 f.track().channel(255).note(60, 192, 10).end();
                 f.track().mode(1).note(60, 144, 10).end();
             }),
         2},
        {"RCP: header tempo 0 is the slowest",
         rcp(Rk::Rcp, [](RcpFile& f) { f.tempo(0).track().note(60, 48, 10).end(); }), 16},
        {"G36: 16-bit steps and tempo gates",
         rcp(Rk::G36,
             [](RcpFile& f) {
                 // 1920 ticks are four quarters, 2 s at tempo 120. Gate 256 is four times 64, so
                 // the next four take 0.5 s, and 2.5 is cut to 2. Neither 1920 nor 256 fits in one
                 // byte.
                 f.timebase(480);
                 f.track().note(60, 1920, 10).ev(0xE7, 0, 256).note(60, 1920, 10).end();
             }),
         2},
        {"G36: references with the RCFW mark",
         rcp(Rk::G36,
             [](RcpFile& f) {
                 // The measure of 96 ticks counts once directly and once through the reference:
                 // 192 ticks at 48 per quarter are four quarters, or 2 s.
                 f.rcfw();
                 f.track().note(60, 96, 10).ev(0xFD).sameMeasure(0).end();
             }),
         2},
        {"RCP: a track without an end counts to where its data ends",
         rcp(Rk::Rcp, [](RcpFile& f) { f.trackCount(3).track().note(60, 240, 10); }), 2},
    };
    return c;
}

TEST(ProbeLength, Cases) {
    for (const LengthCase& c : lengthCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(songLengthSeconds(c.file.data(), c.file.size()), c.seconds);
    }
}

TEST(ProbeLength, FailuresAnswerMinusOne) {
    // A valid file from which most failures below are made by altering one or two bytes, so each
    // shows the effect of a single defect.
    const Bytes good = smf(1, 96, {cat({at(0, tempo(400000)), at(0, kEnd)}), cat({held(96), at(0, kEnd)})});
    // Offsets in the image: 9 is the low byte of the format, 11 that of the track count, 12 and 13
    // the division, and 14 starts the first MTrk. At 14 + 6 a 0x10 adds 4096 to the chunk length,
    // far more than the file holds.
    auto withByte = [&](size_t index, uint8_t value) {
        Bytes b = good;
        b[index] = value;
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
    } failures[] = {
        {"empty", {}},
        {"garbage", text("RIFF....WAVEfmt garbage that is no song at all")},
        {"header only", Bytes(good.begin(), good.begin() + 14)},
        {"format 2", withByte(9, 2)},
        {"division 0",
         [&] {
             Bytes b = good;
             b[12] = 0;
             b[13] = 0;
             return b;
         }()},
        {"division 1921",
         [&] {
             // 07 81 is 1921, high byte first.
             Bytes b = good;
             b[12] = 0x07;
             b[13] = 0x81;
             return b;
         }()},
        {"SMPTE division", withByte(12, 0xE7)},
        {"more tracks announced than chunks", withByte(11, 3)},
        {"MTrk missing", withByte(14 + 3, 'x')},
        {"chunk longer than the file", withByte(14 + 6, 0x10)},
        {"an event cut by its chunk", smf(0, 96, {{0x00, 0x90, 60}})},
        {"a delta cut by its chunk", smf(0, 96, {{0x00, 0x90, 60, 100, 0x81}})},
        {"RCP timebase 0", rcp(Rk::Rcp, [](RcpFile& f) { f.timebase(0).track().note(60, 48, 10).end(); })},
        {"RCP magic only", Bytes(kRcpMagic, kRcpMagic + kRcpMagicLength)},
        {"G36 magic only", Bytes(kG36Magic, kG36Magic + kG36MagicLength)},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // An empty vector may or may not give a null pointer, so null is passed explicitly to
        // cover that input.
        EXPECT_EQ(songLengthSeconds(f.file.empty() ? nullptr : f.file.data(), f.file.size()), -1);
    }
    // Every cut of a valid file is a failure, never a read past its end.
    for (size_t n = 0; n < good.size(); ++n) {
        // The loop stops one byte short of the whole file, and even that cut must fail because the
        // last chunk is then shorter than announced.
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(songLengthSeconds(cut.data(), cut.size()), -1) << n;
    }
    // One quarter of 400,000 microseconds is 0.4 s, cut to 0. A very short song thus answers 0,
    // which callers must keep apart from the -1 of a failure.
    EXPECT_EQ(songLengthSeconds(good.data(), good.size()), 0);
}

// Recomposer files cut anywhere still answer (the tracks present count), never out of bounds.
TEST(ProbeLength, RecomposerFilesCutAnywhere) {
    for (Rk kind : {Rk::Rcp, Rk::G36}) {
        const Bytes full = rcp(
            kind, [](RcpFile& f) { f.track().ev(0xF9).note(60, 96, 10).ev(0xFD).sameMeasure(1).ev(0xF8, 2).end(); });
        for (size_t n = full.size() - 64; n < full.size(); ++n) {
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            int32_t s = songLengthSeconds(cut.data(), cut.size());
            // Unlike a cut SMF, a cut Recomposer file does not answer -1.
            EXPECT_GE(s, 0) << n;
            EXPECT_LE(s, 4) << n;
        }
    }
}

// The result tells the kind of file: 0 for none, 1 for SMF, 2 for RCP and 3 for G36. In reset, 0
// means none found, 1 GM, 2 GS and 3 XG.
struct TitleCase {
    const char* name;
    Bytes file;
    int32_t result;
    std::string title;
    std::string memo;
    std::string kind;
    int32_t tracks;
    int32_t reset;
};

std::vector<TitleCase> titleCases() {
    // Longer than the 255 bytes that fit in the title buffer beside the closing NUL.
    const std::string longName(300, 'x');
    // Cleaning turns tabs and line ends into blanks and drops blanks at the end, but keeps those
    // in front. The scan of an SMF ends at its title, so a GS reset counts before the name and not
    // after it. A missing MTrk still leaves kind and track count filled in, while a bad header
    // length or format 2 leaves them empty.
    std::vector<TitleCase> c = {
        {"track name at tick 0, cleaned", smf(1, 96, {cat({at(0, meta(0x03, text("  Song\tName\r\n  "))), at(0, kEnd)})}, 2),
         1, "  Song Name", "", "SMF Format 1", 2, 0},
        {"a text meta at tick 960 still counts",
         smf(0, 96, {cat({at(0, {0x90, 60, 1}), at(960, meta(0x01, text("Late"))), at(0, kEnd)})}), 1, "Late", "",
         "SMF Format 0", 1, 0},
        {"a track name after tick 960 is not looked for",
         smf(0, 96, {cat({at(961, meta(0x03, text("Too late"))), at(0, kEnd)})}), 1, "", "", "SMF Format 0", 1, 0},
        {"other metas and events are skipped; 255 bytes at most",
         smf(0, 96, {cat({at(0, meta(0x7F, text("seq"))), at(0, {0xB0, 7, 100}), at(0, {0xF2, 1, 2}),
                          at(0, meta(0x03, text(longName))), at(0, kEnd)})}),
         1, std::string(255, 'x'), "", "SMF Format 0", 1, 0},
        {"GS reset, then the title", smf(0, 96, {cat({at(0, kGS), at(0, meta(0x03, text("GS song"))), at(0, kEnd)})}), 1,
         "GS song", "", "SMF Format 0", 1, 2},
        {"GM reset", smf(0, 96, {cat({at(0, kGM), at(0, meta(0x03, text("GM"))), at(0, kEnd)})}), 1, "GM", "",
         "SMF Format 0", 1, 1},
        {"XG reset after a note", smf(0, 96, {cat({at(0, {0x90, 60, 1}), at(10, kXG), at(0, kEnd)})}), 1, "", "",
         "SMF Format 0", 1, 3},
        {"a reset after the title is not looked at",
         smf(0, 96, {cat({at(0, meta(0x03, text("First"))), at(0, kGS), at(0, kEnd)})}), 1, "First", "",
         "SMF Format 0", 1, 0},
        {"a reset of the wrong length is none",
         smf(0, 96, {cat({at(0, {0xF0, 0x06, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF7}), at(0, kEnd)})}), 1, "", "",
         "SMF Format 0", 1, 0},
        {"a 128-byte prefix", cat({Bytes(128, 0), smf(0, 96, {cat({at(0, meta(0x03, text("P"))), at(0, kEnd)})})}), 1,
         "P", "", "SMF Format 0", 1, 0},
        {"MTrk missing: the kind is filled, the answer is 0",
         [] { Bytes b = smf(1, 96, {kEnd}, 4); b[15] = 'X'; return b; }(), 0, "", "", "SMF Format 1", 4, 0},
        {"header length not 6", [] { Bytes b = smf(0, 96, {kEnd}); b[7] = 7; return b; }(), 0, "", "", "", 0, 0},
        {"format 2", smf(2, 96, {kEnd}), 0, "", "", "", 0, 0},
        {"RCP: title cleaned, memo as it is, 0 tracks count as 18",
         rcp(Rk::Rcp, [](RcpFile& f) { f.title("Title\twith tab   ").memo("Memo \r\n line").trackCount(0); }), 2,
         "Title with tab", "Memo \r\n line", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)", 18, 0},
        {"RCP with 36 tracks", rcp(Rk::Rcp, [](RcpFile& f) { f.title("T").trackCount(36); }), 2, "T", "",
         "RCM-PC98V2.0(C)COME ON MUSIC (RCP/R36)", 36, 0},
        {"RCP magic without CR LF", rcp(Rk::Rcp, [](RcpFile& f) { f.title("T").noLineEnd(); }), 0, "", "", "", 0, 0},
        {"G36 with 36 tracks", rcp(Rk::G36, [](RcpFile& f) { f.title("G").memo("M").trackCount(36); }), 3, "G", "M",
         "COME ON MUSIC RECOMPOSER RCP3.0 (G36)", 36, 0},
        {"G36 with 18 tracks", rcp(Rk::G36, [](RcpFile& f) { f.title(std::string(64, 'g')).trackCount(18); }), 3,
         std::string(64, 'g'), "", "COME ON MUSIC RECOMPOSER RCP3.0 (G36/G18)", 18, 0},
        {"RCP header cut after the title", [] {
             Bytes b = rcp(Rk::Rcp, [](RcpFile& f) { f.title("Cut").memo("Memo"); });
             // The cut leaves two bytes of the memo, hence the expected "Me": a field that is cut
             // off gives what is there, and the file still counts as RCP.
             b.resize(0x62);
             return b;
         }(), 2, "Cut", "Me", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)", 18, 0},
        {"garbage", text("not a song"), 0, "", "", "", 0, 0},
        {"empty", {}, 0, "", "", "", 0, 0},
    };
    return c;
}

TEST(ProbeTitle, Cases) {
    for (const TitleCase& c : titleCases()) {
        SCOPED_TRACE(c.name);
        char title[256];
        char memo[361];
        FileInformation info;
        // The outputs start out filled with non-zero bytes, so a missing NUL or a field that
        // songTitle leaves unset shows up in the comparisons, also in the cases that answer 0.
        std::memset(title, 'z', sizeof title);
        std::memset(memo, 'z', sizeof memo);
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(songTitle(c.file.data(), c.file.size(), title, memo, &info), c.result);
        EXPECT_EQ(std::string(title), c.title);
        EXPECT_EQ(std::string(memo), c.memo);
        EXPECT_EQ(std::string(info.Kind), c.kind);
        EXPECT_EQ(info.Tracks, c.tracks);
        EXPECT_EQ(info.Reset, c.reset);
        EXPECT_EQ(info.Zero, 0);
    }
}

// Each output may be null; without a title buffer an SMF is not scanned (no reset either).
TEST(ProbeTitle, NullOutputs) {
    const Bytes song = smf(0, 96, {cat({at(0, kGS), at(0, meta(0x03, text("Name"))), at(0, kEnd)})});
    FileInformation info;
    EXPECT_EQ(songTitle(song.data(), song.size(), nullptr, nullptr, &info), 1);
    // The image holds a GS reset before its name, which would answer 2 if a title buffer had been
    // given.
    EXPECT_EQ(info.Reset, 0);
    EXPECT_STREQ(info.Kind, "SMF Format 0");
    char title[256];
    EXPECT_EQ(songTitle(song.data(), song.size(), title, nullptr, nullptr), 1);
    EXPECT_STREQ(title, "Name");
    const Bytes r = rcp(Rk::Rcp, [](RcpFile& f) { f.title("R"); });
    EXPECT_EQ(songTitle(r.data(), r.size(), nullptr, nullptr, nullptr), 2);
}

// Only the first 4,000 bytes are read: a title beyond them is not found, one that runs past
// them is cut there.
TEST(ProbeTitle, ReadsAtMostFourThousandBytes) {
    auto withFiller = [](size_t fillerBytes, const std::string& name) {
        // An exclusive event of the wanted size pushes the name back in the file without adding
        // ticks, so the byte limit decides and not the tick limit.
        Bytes filler = cat({{0xF0}, varLen(static_cast<uint32_t>(fillerBytes)), Bytes(fillerBytes, 0x00)});
        return smf(0, 96, {cat({at(0, filler), at(0, meta(0x03, text(name))), at(0, kEnd)})});
    };
    char title[256];
    Bytes beyond = withFiller(4000, "Hidden");
    // The file is still recognised as SMF; a title out of reach gives an empty string and no
    // failure.
    EXPECT_EQ(songTitle(beyond.data(), beyond.size(), title, nullptr, nullptr), 1);
    EXPECT_STREQ(title, "");
    // 22 + 1 (delta) + 1 (F0) + 2 (count) + 3960 = 3986; the meta's data starts at 3990.
    Bytes across = withFiller(3960, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(songTitle(across.data(), across.size(), title, nullptr, nullptr), 1);
    // From 3990 to the limit of 4000 there is room for ten bytes, the letters A to J.
    EXPECT_STREQ(title, "ABCDEFGHIJ");
}

// Cuts of every file kind: an answer, outputs NUL-terminated, never a read past the end
// (the sanitizers watch the exact-size copies).
TEST(ProbeTitle, FilesCutAnywhere) {
    const Bytes files[] = {
        smf(1, 96, {cat({at(0, kGS), at(0, meta(0x03, text("Name"))), at(0, kEnd)})}),
        rcp(Rk::Rcp, [](RcpFile& f) { f.title("R").memo("M"); }),
        rcp(Rk::G36, [](RcpFile& f) { f.title("G").memo("M"); }),
    };
    for (const Bytes& full : files) {
        // Runs up to and including the full size for short files; longer ones are cut within their
        // first 0x220 bytes.
        for (size_t n = 0; n <= std::min<size_t>(full.size(), 0x220); ++n) {
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            // Left uninitialised, so the strlen checks below depend on songTitle writing a NUL at
            // every cut, even where it recognises no song.
            char title[256];
            char memo[361];
            FileInformation info;
            int32_t r = songTitle(cut.data(), cut.size(), title, memo, &info);
            EXPECT_GE(r, 0);
            EXPECT_LE(r, 3);
            EXPECT_LT(std::strlen(title), sizeof title);
            EXPECT_LT(std::strlen(memo), sizeof memo);
        }
    }
}

}  // namespace
}  // namespace vorla::test
