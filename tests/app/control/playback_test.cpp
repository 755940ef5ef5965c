// The controller walking the play list on the real engine, heard through the capture devices.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shared/status_access.h"
#include "tests/app/control/support/controller_rig.h"

namespace vorla::test {
namespace {

// Reduces the captured notes to their numbers, so that a whole run can be compared with a plain
// list in one step.
std::vector<uint8_t> notesOf(const std::vector<Note>& notes) {
    std::vector<uint8_t> out;
    for (const Note& n : notes) out.push_back(n.note);
    return out;
}

bool heard(uint64_t since, uint8_t note) {
    auto notes = noteOnsSince(since);
    return std::any_of(notes.begin(), notes.end(), [&](const Note& n) { return n.note == note; });
}

// Lets the restart cases tell a song that began again from one that simply went on: its first note
// is then counted twice.
size_t timesHeard(uint64_t since, uint8_t note) {
    auto notes = noteOnsSince(since);
    return static_cast<size_t>(
        std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.note == note; }));
}

// True once the controller has come to rest after the last song. Between two songs the state is
// not Playing either, so a pending action or a running preparation must be ruled out, and Finished
// is excluded because the rewind is still to come.
bool idleAfterContinuousPlay(CVorlaView& view) {
    return !view.busy() && view.pendingAction() == PendingAction::None && view.statusState() != kStatePlaying &&
           view.statusState() != kStateFinished;
}

TEST(ContinuousPlay, PlayListPlaysFromEndToEndEveryNoteInOrder) {
    ControllerRig rig;
    rig.playList({writeSong("order-a.mid", noteSong(60, 3, 120)), writeSong("order-b.mid", noteSong(64, 3, 120)),
                  writeSong("order-c.mid", noteSong(68, 3, 120))});
    rig.windows.playCaret = 0;
    uint64_t start = monotonicMicros();
    ASSERT_TRUE(rig.run(kCtlStartPlaying));
    // Nine notes alone would end the wait while the last one still sounds, before the position has
    // gone back to entry 0.
    ASSERT_TRUE(rig.waitFor([&] { return noteOnsSince(start).size() >= 9 && idleAfterContinuousPlay(*rig.view); }));
    EXPECT_EQ(notesOf(noteOnsSince(start)), (std::vector<uint8_t>{60, 61, 62, 64, 65, 66, 68, 69, 70}));
    EXPECT_EQ(rig.view->playListPosition(), 0);
    EXPECT_TRUE(rig.boxes.shown.empty());
}

TEST(ContinuousPlay, RealMarginsLeaveTheBlankBetweenSongs) {
    // Start and end margins of 700 ms each: the end blank of the first song and the start blank of
    // the second must add up to at least 1400 ms, which is the 1,400,000 microseconds checked
    // below.
    ControllerRig rig(700, 700);
    rig.playList({writeSong("blank-a.mid", noteSong(60, 2, 120)), writeSong("blank-b.mid", noteSong(72, 2, 120))});
    uint64_t start = monotonicMicros();
    rig.view->selectEntry(0, true);
    ASSERT_TRUE(rig.waitFor([&] { return heard(start, 73) && idleAfterContinuousPlay(*rig.view); }));
    std::vector<uint64_t> times;
    std::vector<std::vector<uint8_t>> messages = messagesSince(start, &times);
    uint64_t endOfFirst = 0;
    uint64_t startOfSecond = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& m = messages[i];
        if (m.size() != 3) continue;
        // A note may be ended by a Note Off or by a Note On with velocity 0, and both are
        // accepted.
        bool noteOff = (m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0);
        if (noteOff && m[1] == 61) endOfFirst = times[i];
        // Keeps the first Note On of 72, while endOfFirst above takes the latest end of 61, so the
        // shortest silence between the songs is measured.
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0 && m[1] == 72 && !startOfSecond) startOfSecond = times[i];
    }
    ASSERT_NE(endOfFirst, 0u);
    // An ASSERT, because the times are unsigned and the difference below would wrap to a huge
    // number that passes if the order were wrong.
    ASSERT_GT(startOfSecond, endOfFirst);
    EXPECT_GE(startOfSecond - endOfFirst, 1'400'000u);
}

// ---- the edge cases, one table

struct EdgeCase {
    const char* name;
    std::function<void(ControllerRig&)> run;
};

// Two 4-second songs in the play list (notes 40.. and 50..), the given entry playing.
void playLongEntry(ControllerRig& rig, int position, uint64_t since) {
    // Each song has eight notes of half a second, 40 to 47 and 50 to 57, so any captured note
    // tells which entry it came from.
    rig.playList({writeSong("long-a.mid", noteSong(40, 8, 480)), writeSong("long-b.mid", noteSong(50, 8, 480))});
    rig.view->selectEntry(position, true);
    uint8_t first = position == 0 ? 40 : 50;
    // Waits for the note and the state together, since the commands under test act differently in
    // each state. A failed ASSERT here returns to the calling case, which then goes on.
    ASSERT_TRUE(rig.waitFor([&] { return heard(since, first) && rig.view->statusState() == kStatePlaying; }));
}

const EdgeCase kEdgeCases[] = {
    {"FF on the last entry without Repeat does nothing",
     [](ControllerRig& rig) {
         uint64_t since = monotonicMicros();
         playLongEntry(rig, 1, since);
         SongItem* last = rig.view->currentSong();
         rig.run(kCmdNext);
         // Read directly after the command: a move to another entry would already show in the
         // position, the song or the pending action.
         EXPECT_EQ(rig.view->playListPosition(), 1);
         EXPECT_EQ(rig.view->currentSong(), last);
         EXPECT_EQ(rig.view->pendingAction(), PendingAction::None);
         EXPECT_EQ(rig.view->statusState(), kStatePlaying);
     }},
    {"FF on the last entry with Repeat goes to entry 0",
     [](ControllerRig& rig) {
         PlaybackOptions options = rig.view->options();
         options.repeat = true;
         rig.view->setOptions(options);
         uint64_t since = monotonicMicros();
         playLongEntry(rig, 1, since);
         // A fresh starting time, so that only what sounds after the command can satisfy the wait
         // for note 40.
         uint64_t fromFf = monotonicMicros();
         rig.run(kCmdNext);
         EXPECT_EQ(rig.view->playListPosition(), 0);
         EXPECT_EQ(rig.view->currentSong(), rig.entry(0));
         EXPECT_TRUE(rig.waitFor([&] { return heard(fromFf, 40); }));
     }},
    {"REW within 3 s of the first entry without Repeat restarts it",
     [](ControllerRig& rig) {
         uint64_t since = monotonicMicros();
         playLongEntry(rig, 0, since);
         // Note 41 starts half a second into the song, which shows that it is running and still
         // well inside the 3 s limit.
         ASSERT_TRUE(rig.waitFor([&] { return heard(since, 41); }));
         rig.run(kCmdPrevious);
         EXPECT_EQ(rig.view->playListPosition(), 0);
         EXPECT_EQ(rig.view->currentSong(), rig.entry(0));
         EXPECT_TRUE(rig.waitFor([&] { return timesHeard(since, 40) >= 2; }));
     }},
    {"REW after 3 s restarts the current song",
     [](ControllerRig& rig) {
         uint64_t since = monotonicMicros();
         playLongEntry(rig, 1, since);
         // Just past the 3 s limit but before the 4 s song ends. Within the limit the command
         // could have gone back to entry 0, whose note 40 must not be heard.
         ASSERT_TRUE(rig.waitFor([&] { return rig.currentTime() > 3100; }));
         rig.run(kCmdPrevious);
         EXPECT_EQ(rig.view->playListPosition(), 1);
         EXPECT_EQ(rig.view->currentSong(), rig.entry(1));
         EXPECT_TRUE(rig.waitFor([&] { return timesHeard(since, 50) >= 2; }));
         EXPECT_FALSE(heard(since, 40));
     }},
    {"PLAY while playing stops",
     [](ControllerRig& rig) {
         playLongEntry(rig, 0, monotonicMicros());
         EXPECT_TRUE(rig.view->playButtonShowsStop());
         rig.run(kCmdPlay);
         EXPECT_EQ(rig.view->statusState(), kStateStopped);
         EXPECT_FALSE(rig.view->playButtonShowsStop());
         // A stopped song cannot be paused, so the button has to be disabled together with the
         // change of state.
         EXPECT_FALSE(rig.commands.enabled(kCtlPauseButton));
     }},
    {"PLAY while paused resumes",
     [](ControllerRig& rig) {
         playLongEntry(rig, 0, monotonicMicros());
         rig.run(kCmdPause);
         EXPECT_EQ(rig.view->statusState(), kStatePaused);
         // While paused the button offers Play again, which fits the next command: it resumes the
         // song and does not stop it.
         EXPECT_FALSE(rig.view->playButtonShowsStop());
         rig.run(kCmdPlay);
         EXPECT_EQ(rig.view->statusState(), kStatePlaying);
         EXPECT_TRUE(rig.view->playButtonShowsStop());
     }},
    {"a play-list entry that fails to load leaves the player stopped on it",
     [](ControllerRig& rig) {
         Bytes corrupt = noteSong(60, 1, 120);
         corrupt[0] = 'X';  // no longer "MThd": not a song the engine knows
         rig.playList({writeSong("good-a.mid", noteSong(60, 1, 120)), writeSong("corrupt.mid", corrupt),
                       writeSong("good-b.mid", noteSong(80, 1, 120))});
         uint64_t since = monotonicMicros();
         // The first song is good, so the broken one is reached by continuous play and not by a
         // direct choice.
         rig.view->selectEntry(0, true);
         ASSERT_TRUE(rig.waitFor([&] { return !rig.boxes.shown.empty() && !rig.view->busy(); }));
         ASSERT_EQ(rig.boxes.shown.size(), 1u);
         EXPECT_FALSE(rig.boxes.shown[0].text.empty());
         EXPECT_EQ(rig.boxes.shown[0].icon, MessageIcon::Warning);
         QTest::qWait(300);  // several margins: continuous play must not go on by itself
         EXPECT_EQ(rig.view->playListPosition(), 1);
         EXPECT_EQ(rig.view->currentSong(), rig.entry(1));
         EXPECT_EQ(rig.view->statusState(), kStateNoSong);
         EXPECT_EQ(rig.view->pendingAction(), PendingAction::None);
         EXPECT_FALSE(rig.view->playButtonShowsStop());
         // Note 80 belongs to the song after the broken one, so hearing it would mean that the
         // entry had been skipped.
         EXPECT_FALSE(heard(since, 80));
     }},
    {"continuous play ending without Repeat or CloseMidiPlayerAtEnd rewinds and stops at entry 0",
     [](ControllerRig& rig) {
         rig.playList({writeSong("end-a.mid", noteSong(60, 1, 120)), writeSong("end-b.mid", noteSong(62, 1, 120))});
         uint64_t since = monotonicMicros();
         // Starting on the last entry reaches the end of the list after a single song.
         rig.view->selectEntry(1, true);
         ASSERT_TRUE(rig.waitFor([&] { return heard(since, 62) && idleAfterContinuousPlay(*rig.view); }));
         EXPECT_EQ(rig.view->statusState(), kStateStopped);
         EXPECT_EQ(rig.currentTime(), 0u);
         // The position goes back to 0 without loading that entry: the song just played stays
         // current, rewound to time 0.
         EXPECT_EQ(rig.view->playListPosition(), 0);
         EXPECT_EQ(rig.view->currentSong(), rig.entry(1));
         EXPECT_TRUE(rig.windows.playerOpen);
         EXPECT_FALSE(rig.view->playButtonShowsStop());
     }},
    {"continuous play ending with CloseMidiPlayerAtEnd closes the player",
     [](ControllerRig& rig) {
         PlaybackOptions options = rig.view->options();
         options.closeMidiPlayerAtEnd = true;
         rig.view->setOptions(options);
         rig.playList({writeSong("close-a.mid", noteSong(60, 1, 120))});
         uint64_t since = monotonicMicros();
         rig.view->selectEntry(0, true);
         ASSERT_TRUE(rig.waitFor([&] { return heard(since, 60) && !rig.windows.playerOpen; }));
         // Closing the player also releases the song, unlike the ending above, where it stays
         // loaded and stopped.
         EXPECT_EQ(rig.view->currentSong(), nullptr);
         EXPECT_EQ(rig.view->statusState(), kStateNoSong);
         EXPECT_EQ(rig.view->playListPosition(), 0);
     }},
    {"an archive song with a .wrd plays from the extraction folder beside its companions",
     [](ControllerRig& rig) {
         ASSERT_TRUE(rig.access.available());
         std::string archive = std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/wrd.lzh";
         rig.playList({archive + "/song.mid"});
         uint64_t since = monotonicMicros();
         rig.view->selectEntry(0, true);
         // 0x3C is note 60, the first sign that the extracted file is being played.
         ASSERT_TRUE(rig.waitFor([&] { return heard(since, 0x3C) && rig.view->statusState() == kStatePlaying; }));
         std::string ext = rig.temp.tempFolder() + "/EXT/";
         // The other members must be there as well as the song, as they are looked up in the
         // folder it is played from.
         for (const char* name : {"song.mid", "song.wrd", "song.cm6", "notes.txt"}) {
             EXPECT_TRUE(std::filesystem::exists(ext + name)) << name;
         }
         EXPECT_EQ(rig.entry(0)->time(), 2);  // the length is written back to the item
     }},
};

TEST(EdgeCases, Table) {
    for (const EdgeCase& edge : kEdgeCases) {
        SCOPED_TRACE(edge.name);
        // A new rig for each case, so that options such as Repeat, the lists and the shown boxes
        // do not carry over to the next.
        ControllerRig rig;
        // A failed ASSERT inside a case leaves only that function, so the remaining cases still
        // run.
        edge.run(rig);
    }
}

}  // namespace
}  // namespace vorla::test
