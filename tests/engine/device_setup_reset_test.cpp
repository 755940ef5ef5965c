// Mode selection, the reset message of each port before a song, and the program-change step
// with tone tables and the SC-55 map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/engine/support/sequencer_rig.h"

namespace vorla::test {
namespace {

// Songs are built as bytes, loaded into a SequencerRig made from a mode record, and judged by the
// messages that reach each device and by the rig's own timer. Resets go out during load, so those
// tests never play; most program-change tests play and advance the clock, and one seeks. Mode
// selection is tested directly on a table. The tone tables come from a file that must exist before
// the rig is built with the mode naming it.
constexpr uint16_t kDivision = 480;

const Bytes kGmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
// The byte before F7 is the GS checksum, which brings the address and data to a multiple of 128:
// 40 + 00 + 7F + 00 + 41 is 100 in hex.
const Bytes kGsReset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXgOn{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// A song event holding a whole exclusive message (0xF0 ... 0xF7).
void addExclusive(TrackBuilder& t, const Bytes& message) {
    t.raw({0x00, 0xF0});
    // In a MIDI file the length counts what follows F0, the closing F7 included. GM System On has
    // 6 bytes, so its event is 00 F0 05 7E 7F 09 01 F7. The message must not be empty, or the
    // subtraction would wrap around.
    for (uint8_t b : varLen(static_cast<uint32_t>(message.size() - 1))) t.raw({b});
    for (size_t i = 1; i < message.size(); ++i) t.raw({message[i]});
}

struct ResetCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    uint16_t initMode;
    Bytes songReset;  // empty: the song sends none
    Bytes sent;       // empty: nothing is sent
};

class ResetBeforeSong : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetBeforeSong, IsSentUnlessTheSongBringsItsOwn) {
    const ResetCase& c = GetParam();
    ModeRecord mode = captureMode(1);
    mode.Ports[0].InitMode = c.initMode;
    mode.Ports[0].ResetLength = 4;
    // The port holds its own reset in every case, so the other modes also show that it stays
    // unused unless kInitUser asks for it.
    const uint8_t own[] = {0xF0, 0x7D, 0x11, 0xF7};
    std::memcpy(mode.Ports[0].ResetBytes, own, sizeof own);
    SequencerRig rig(mode);
    TrackBuilder t;
    if (!c.songReset.empty()) addExclusive(t, c.songReset);
    t.end();
    // Taken before load, because load both sends the reset and waits after it.
    const uint64_t before = rig.timer.nowUs();
    rig.load(mergedImage(kDivision, t.bytes()));
    auto sent = rig.sent();
    if (c.sent.empty()) {
        EXPECT_TRUE(sent.empty());
        // Without a reset there must be no pause either.
        EXPECT_EQ(rig.timer.nowUs(), before);
    } else {
        EXPECT_EQ(sent, std::vector<Bytes>{c.sent});
        EXPECT_EQ(rig.timer.nowUs() - before, kResetGapMs * 1000);  // the module gets its time
    }
}

// A song's reset replaces the mode's only if it is good enough: GM mode accepts GM alone, GS mode
// GM or GS, XG mode GM or XG. So a GS song in GM mode still gets GM System On first. The port's
// own reset goes out whatever the song brings.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ResetBeforeSong,
    ::testing::Values(ResetCase{"GmNone", kInitGM, {}, kGmOn}, ResetCase{"GmSongGm", kInitGM, kGmOn, {}},
                      ResetCase{"GmSongGs", kInitGM, kGsReset, kGmOn}, ResetCase{"GsNone", kInitGS, {}, kGsReset},
                      ResetCase{"GsSongGs", kInitGS, kGsReset, {}}, ResetCase{"GsSongGm", kInitGS, kGmOn, {}},
                      ResetCase{"GsSongXg", kInitGS, kXgOn, kGsReset}, ResetCase{"XgNone", kInitXG, {}, kXgOn},
                      ResetCase{"XgSongGs", kInitXG, kGsReset, kXgOn}, ResetCase{"XgSongXg", kInitXG, kXgOn, {}},
                      ResetCase{"XgSongGm", kInitXG, kGmOn, {}},
                      ResetCase{"OwnAlways", kInitUser, kGsReset, {0xF0, 0x7D, 0x11, 0xF7}},
                      ResetCase{"Off", kInitOff, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceSetupResets, EachPortGetsItsOwnAndPortsWithoutDeviceNothing) {
    ModeRecord mode = captureMode(3);
    mode.Ports[0].InitMode = kInitGS;
    mode.Ports[1].InitMode = kInitXG;
    // The port has a reset mode but no device, so its XG reset must not be sent, nor add to the
    // waiting time.
    mode.Ports[1].DeviceID = kDeviceOff;
    mode.Ports[2].InitMode = kInitGM;
    mode.Ports[3].InitMode = kInitGS;  // beyond the port count
    mode.Ports[3].DeviceID = 3;
    SequencerRig rig(mode);
    TrackBuilder t;
    // This meta event puts the rest of the track on port 2. Without it the GM reset would count
    // for port 0 and take the place of the GS reset expected there.
    t.event(0, {0xFF, 0x21, 0x01, 0x02});
    addExclusive(t, kGmOn);  // port 2 brings its own
    t.end();
    const uint64_t before = rig.timer.nowUs();
    rig.load(mergedImage(kDivision, t.bytes()));
    EXPECT_EQ(rig.sent(0), std::vector<Bytes>{kGsReset});
    EXPECT_TRUE(rig.sent(1).empty());
    EXPECT_TRUE(rig.sent(2).empty());
    EXPECT_TRUE(rig.sent(3).empty());
    // Only one reset was sent, so the clock moves by exactly one gap.
    EXPECT_EQ(rig.timer.nowUs() - before, kResetGapMs * 1000);
}

TEST(DeviceSetupResets, ResetNeededRule) {
    // The port's own reset is needed even when the song has one; kInitOff and the number 9 need
    // none even when it has not.
    EXPECT_TRUE(resetNeeded(kInitUser, kResetGM));
    EXPECT_FALSE(resetNeeded(kInitOff, kResetNone));
    EXPECT_FALSE(resetNeeded(9, kResetNone));
}

// The table starts zeroed and each mode gets a different port count, so no two slots are alike.
// The list must fit the table, as nothing here checks its length.
ModeTable namedModes(std::initializer_list<const char*> names) {
    ModeTable table{};
    table.ModeCount = static_cast<uint16_t>(names.size());
    int i = 0;
    for (const char* name : names) {
        std::snprintf(table.Modes[i].Name, sizeof table.Modes[i].Name, "%s", name);
        table.Modes[i].NumberOfPorts = static_cast<uint16_t>(i + 1);
        ++i;
    }
    return table;
}

struct SelectCase {
    const char* name;
    bool withRecord;
    int32_t index;
};

class ModeSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(ModeSelection, ByNameWithoutRegardToCase) {
    const SelectCase& c = GetParam();
    // "<CUSTOM>" is also an ordinary entry in slot 3, which tells the two paths apart: with a
    // record the result is 16, without one it is 3.
    ModeTable table = namedModes({"GM", "GS", "XG", "<CUSTOM>", "SC-88 Pro"});
    table.ModeCount = 5;
    ModeRecord custom{};
    std::snprintf(custom.Name, sizeof custom.Name, "mine");
    custom.NumberOfPorts = 3;
    EXPECT_EQ(selectMode(&table, c.name, c.withRecord ? &custom : nullptr), c.index);
    if (c.index == kCustomModeSlot) {
        // selectMode copies the caller's record into the slot after the 16 named ones, and the
        // copy has to match byte for byte.
        EXPECT_EQ(std::memcmp(&table.Modes[16], &custom, sizeof custom), 0);
    }
}

// Names must match in full: "SC-88" does not find "SC-88 Pro" and gives 0, like an empty, null or
// unknown name. A record changes nothing unless the name is "<CUSTOM>".
INSTANTIATE_TEST_SUITE_P(Names, ModeSelection,
                         ::testing::Values(SelectCase{"GS", false, 1}, SelectCase{"gs", false, 1},
                                           SelectCase{"Xg", true, 2}, SelectCase{"<custom>", true, 16},
                                           SelectCase{"<CUSTOM>", true, 16},
                                           SelectCase{"<CUSTOM>", false, 3},  // looked up like any other name
                                           SelectCase{"sc-88 PRO", false, 4}, SelectCase{"SC-88", false, 0},
                                           SelectCase{"", false, 0}, SelectCase{nullptr, false, 0},
                                           SelectCase{"unknown", true, 0}));

TEST(ModeSelection, OnlyTheTablesCountIsSearchedAndNoTableGivesZero) {
    ModeTable table = namedModes({"A", "B", "C"});
    // "C" is in slot 2, just beyond the count, so it is not found. The 0 it gives is also the
    // index of "A", so "b" giving 1 shows that the search itself works.
    table.ModeCount = 2;
    EXPECT_EQ(selectMode(&table, "C", nullptr), 0);
    EXPECT_EQ(selectMode(&table, "b", nullptr), 1);
    table.ModeCount = 200;  // a broken count stops at the 16 named slots
    EXPECT_EQ(selectMode(&table, "c", nullptr), 2);
    EXPECT_EQ(selectMode(nullptr, "A", nullptr), 0);
}

// ---- the program-change step ----

class ToneStep : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vorla-tonestep-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        // Program 5 has banks 0 and 8; every other program only bank 0. Drum sets 0, 8, 16.
        std::string text = "Version 1\n";
        // The line number gives the program, so exactly 128 lines must stand between the version
        // and the drum sets.
        for (int p = 0; p < 128; ++p) text += p == 5 ? "0,8\n" : "0\n";
        text += "0,8,16\n";
        // The temporary stream closes here, so the table is complete on disk before a test builds
        // its rig.
        std::ofstream(dir_ + "/t.ltn") << text;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ModeRecord mode(bool sc55) const {
        ModeRecord m = captureMode(1);
        m.Ports[0].UseToneFile = 1;
        m.Ports[0].SC55map = sc55 ? 1 : 0;
        // The path goes into a fixed-size field and would be cut if too long, which is one reason
        // for the short folder name under /tmp.
        std::snprintf(m.Ports[0].ToneFileName, sizeof m.Ports[0].ToneFileName, "%s/t.ltn", dir_.c_str());
        return m;
    }
    std::string dir_;
};

TEST_F(ToneStep, BankIsCorrectedWithCc0ThenCc32AndTheSc55MapFollows) {
    SequencerRig rig(mode(true));
    ASSERT_TRUE(rig.tones.active(0));
    TrackBuilder t;
    t.event(0, {0xB2, 0, 11}).event(0, {0xC2, 5});  // bank 11 of program 5 -> 8
    t.event(0, {0xB2, 0, 8}).event(0, {0xC2, 5});   // bank 8 is there
    t.event(0, {0xC2, 6}).end();                    // bank 8 of program 6 -> 0
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(20);
    // The song's own bank select passes unchanged; the correction comes with the program change.
    // Bank 11 becomes 8, sent as controllers 0 and 32, then controller 32 with 1 for the SC-55
    // map, then the program. The second program needs no correction but still gets the map. For
    // program 6 bank 8 falls to 0.
    EXPECT_EQ(rig.channelMessages(), (std::vector<Bytes>{{0xB2, 0, 11},
                                                         {0xB2, 0, 8},
                                                         {0xB2, 32, 0},
                                                         {0xB2, 32, 1},
                                                         {0xC2, 5},
                                                         {0xB2, 0, 8},
                                                         {0xB2, 32, 1},
                                                         {0xC2, 5},
                                                         {0xB2, 0, 0},
                                                         {0xB2, 32, 0},
                                                         {0xB2, 32, 1},
                                                         {0xC2, 6}}));
    rig.drainNotifications();
    // The value holds the program in its low byte and the corrected bank above it: 5 with bank 8
    // is 2053, and 6 with bank 0 is just 6.
    EXPECT_EQ(rig.recorder.posted(VN_PROGRAM),
              (std::vector<Posted>{{VN_PROGRAM, 2, 5 | 8 << 8}, {VN_PROGRAM, 2, 5 | 8 << 8}, {VN_PROGRAM, 2, 6}}));
}

TEST_F(ToneStep, RhythmPartsUseTheDrumMapWrittenIntoTheSong) {
    SequencerRig rig(mode(false));
    TrackBuilder t;
    t.event(0, {0xC9, 17}).end();  // channel 10 is a rhythm part: set 17 -> 16
    const Bytes image = mergedImage(kDivision, t.bytes());
    rig.load(image);
    // The scan already wrote the mapped set into the image.
    const size_t at = image.size() - 4 - 1;
    // The end-of-track event takes the last four bytes, so the program number is the fifth from
    // the end. Checking the status byte before it guards against a change in the layout.
    ASSERT_EQ(image[at - 1], 0xC9);
    EXPECT_EQ(rig.image()[at], 16);
    ASSERT_EQ(rig.play(), 0);
    rig.advance(10);
    EXPECT_EQ(rig.channelMessages(), (std::vector<Bytes>{{0xC9, 16}}));
    EXPECT_EQ(channelByte(rig, 0, 9, VOR_CHANNEL_FIELD(Program)), 16);
}

TEST_F(ToneStep, TheChaseSendsBankCorrectionsButNoProgramOrSc55Map) {
    SequencerRig rig(mode(true));
    TrackBuilder t;
    // The note at tick 960 makes the song reach beyond the target, so a seek to 500 passes the
    // bank and the program without sounding anything.
    t.event(0, {0xB0, 0, 12}).event(0, {0xC0, 5}).event(960, {0x90, 60, 1}).end();
    rig.load(mergedImage(kDivision, t.bytes()));
    EXPECT_TRUE(rig.sent().empty());  // the scan sends nothing
    rig.sequencer.seek(500, 1, {});
    // Only the corrected bank goes out: not the song's 12, not the program, not the map value 1 on
    // controller 32. The channel state still has to remember program 5.
    EXPECT_EQ(rig.sent(), (std::vector<Bytes>{{0xB0, 0, 8}, {0xB0, 32, 0}}));
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(Bank)), 8);
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(Program)), 5);
}

TEST_F(ToneStep, WithoutTablesProgramsPassAsTheyAre) {
    ModeRecord m = mode(false);
    // The file name stays valid, so it is this switch alone that turns the tables off.
    m.Ports[0].UseToneFile = 0;
    SequencerRig rig(m);
    EXPECT_FALSE(rig.tones.active(0));
    TrackBuilder t;
    t.event(0, {0xB0, 0, 12}).event(0, {0xC0, 5}).event(0, {0xC9, 17}).end();
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(10);
    EXPECT_EQ(rig.channelMessages(), (std::vector<Bytes>{{0xB0, 0, 12}, {0xC0, 5}, {0xC9, 17}}));
}

TEST_F(ToneStep, AToneFileThatCannotBeReadFailsTheInit) {
    ModeRecord m = mode(false);
    std::snprintf(m.Ports[0].ToneFileName, sizeof m.Ports[0].ToneFileName, "%s/gone.ltn", dir_.c_str());
    // The rig starts with a mode that works, so the failure comes back as the result of reopen,
    // where it can be compared.
    SequencerRig rig(captureMode(1));
    EXPECT_EQ(rig.reopen(m), kToneCannotOpen);
}

}  // namespace
}  // namespace vorla::test
