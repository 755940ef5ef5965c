// The controller's rules around playback: busy, closing, notifications, documents, the MIDI
// settings dialogs, buttons and settings.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/modes/mode_storage.h"
#include "app/settings/program_settings.h"
#include "shared/status_access.h"
#include "tests/app/control/support/controller_rig.h"

namespace vorla::test {
namespace {

// Takes a new snapshot of the captured Note Ons at each call, so it can be polled inside waitFor
// while the engine plays.
bool heard(uint64_t since, uint8_t note) {
    auto notes = noteOnsSince(since);
    return std::any_of(notes.begin(), notes.end(), [&](const Note& n) { return n.note == note; });
}

TEST(Busy, CommandsWhilePreparingAreIgnored) {
    ControllerRig rig;
    rig.playList({writeSong("busy-a.mid", noteSong(60, 2, 240)), writeSong("busy-b.mid", noteSong(70, 2, 240))});
    // Taken before the song is started, so that notes from earlier playing on the shared engine
    // are not counted.
    uint64_t since = monotonicMicros();
    rig.view->selectEntry(0, true);
    ASSERT_TRUE(rig.waitFor([&] { return rig.view->busy(); }));
    // Nothing runs between here and the next event loop: the preparation holds busy throughout.
    for (int id : {kCmdNext, kCmdPrevious, kCmdStop, kCmdPause, kCmdPlay, kCtlStartPlaying}) {
        rig.run(id);
    }
    rig.view->selectEntry(1, true);
    rig.view->makeCurrent(rig.entry(1));
    // The transport too: nothing reaches the engine while it loads.
    EXPECT_FALSE(rig.view->seek(1000));
    EXPECT_FALSE(rig.view->setSpeed(200));
    EXPECT_FALSE(rig.view->setVolume(20));
    // The refused volume must not have been written to the song's list entry either.
    EXPECT_EQ(rig.entry(0)->volume(), kFullVolume);
    EXPECT_EQ(rig.view->playListPosition(), 0);
    EXPECT_EQ(rig.view->currentSong(), rig.entry(0));
    EXPECT_EQ(rig.view->pendingAction(), PendingAction::None);
    // The first song has the notes 60 and 61. Waiting for its last note shows that it played
    // through in spite of the ignored commands, and gives a wrongly accepted switch to the second
    // song time to sound its note 70.
    ASSERT_TRUE(rig.waitFor([&] { return heard(since, 61); }));
    EXPECT_FALSE(heard(since, 70));
    // Read after the load, this shows that the refused speed of 200 was not kept and applied
    // later.
    EXPECT_EQ(VOR_STATUS_GET(rig.view->statusBlock(), Speed), 100);
}

// A dialog that stays open while the event loop runs, as a modal dialog does.
class SlowModeDialog final {
public:
    // Runs inside editModes, before it returns, so a test can let the event loop turn while the
    // caller is still waiting for the dialog's answer.
    std::function<void()> whileOpen;
    bool accept = true;
    std::string newFirstName;
    int opened = 0;
    // The rename is made in the passed table before the answer and without regard to accept.
    // Cancel therefore returns an edited table, which the caller has to throw away.
    bool editModes(int, ModeTable& table) {
        ++opened;
        if (whileOpen) whileOpen();
        if (!newFirstName.empty()) std::strcpy(table.Modes[0].Name, newFirstName.c_str());
        return accept;
    }
};

// Selecting the entry leaves a start waiting for its blank, and the dialog then keeps the
// controller busy past that moment. The start has to be dropped, not postponed until the dialog
// closes.
TEST(Busy, PendingActionDueWhileBusyIsDropped) {
    ControllerRig rig;
    SlowModeDialog dialog;
    dialog.accept = false;
    rig.view->setModeEditor([&](int id, ModeTable& table) { return dialog.editModes(id, table); });
    rig.playList({writeSong("drop.mid", noteSong(60, 1, 120))});
    uint64_t since = monotonicMicros();
    rig.view->selectEntry(0, true);
    dialog.whileOpen = [&] { QTest::qWait(400); };  // ten start blanks pass meanwhile
    rig.run(kCmdMidiSettings);
    EXPECT_EQ(dialog.opened, 1);
    EXPECT_EQ(rig.view->pendingAction(), PendingAction::None);
    // Time for a merely postponed start to show itself: the checks below would then find a loaded
    // song or hear note 60.
    QTest::qWait(200);
    EXPECT_FALSE(rig.view->busy());
    EXPECT_EQ(rig.view->statusState(), kStateNoSong);
    EXPECT_FALSE(heard(since, 60));
}

// Both cases make the same edit and differ only in the answer. The name is checked in the
// controller's own table and again in the settings store, so a change kept in memory but not saved
// is noticed, and so is a cancelled one that was saved.
TEST(MidiSettings, OkCopiesTheTableBackAndSavesCancelChangesNothing) {
    struct Case {
        bool accept;
        const char* expectedName;
    };
    for (const Case& c : {Case{true, "Renamed"}, Case{false, "Default"}}) {
        SCOPED_TRACE(c.accept ? "OK" : "Cancel");
        ControllerRig rig;
        SlowModeDialog dialog;
        dialog.accept = c.accept;
        dialog.newFirstName = "Renamed";
        rig.view->setModeEditor([&](int id, ModeTable& table) { return dialog.editModes(id, table); });
        rig.run(kCmdPortQuickSetup);
        EXPECT_STREQ(rig.view->modeTable()->Modes[0].Name, c.expectedName);
        // Loading into a separate table makes this check depend on what was stored, not on the
        // table the controller holds.
        auto stored = std::make_unique<ModeTable>();
        loadModes(rig.settings, *stored);
        EXPECT_STREQ(stored->Modes[0].Name, c.expectedName);
        // Without this, the Cancel case could start with "Renamed" left from the OK case and fail,
        // since it expects "Default".
        installBuiltInModes(*rig.view->modeTable());  // the table outlives the test in this process
    }
}

// Makes a song whose preparation lasts long enough to be caught in progress. It has 150000 Note On
// and Note Off pairs, 300000 events in all, with notes running from 30 to 89 and then starting
// again at 30.
std::string largeSong() {
    TrackBuilder track;
    for (int i = 0; i < 150000; ++i) {
        track.event(0, {0x91, static_cast<uint8_t>(30 + i % 60), 64});
        track.event(4, {0x81, static_cast<uint8_t>(30 + i % 60), 0});
    }
    track.end();
    return writeSong("large.mid", smfFile(0, 480, {track}));
}

// After the view has gone, every channel that sounded ended with All Sound Off.
void expectNothingSounding(uint64_t since) {
    // Both maps hold the position in the message list, not the time, so the order stays clear even
    // for messages with the same time stamp.
    std::map<int, size_t> lastNoteOn;
    std::map<int, size_t> lastSoundOff;
    auto messages = messagesSince(since);
    for (size_t i = 0; i < messages.size(); ++i) {
        const auto& m = messages[i];
        if (m.size() != 3) continue;
        int channel = m[0] & 0x0F;
        // A Note On with velocity 0 is a Note Off in MIDI, so it does not count as sounding.
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0) lastNoteOn[channel] = i;
        // Controller 120 is All Sound Off. Only the last one on each channel counts, because a
        // note may have started after an earlier one.
        if ((m[0] & 0xF0) == 0xB0 && m[1] == 120) lastSoundOff[channel] = i;
    }
    // With no Note On captured the loop below would check nothing and pass. A failed ASSERT leaves
    // only this helper, so the calling test goes on.
    ASSERT_FALSE(lastNoteOn.empty());
    for (auto [channel, at] : lastNoteOn) {
        ASSERT_TRUE(lastSoundOff.count(channel)) << "channel " << channel;
        EXPECT_GT(lastSoundOff[channel], at) << "channel " << channel;
    }
}

// The window is destroyed while one song sounds and the next is being prepared. The two next songs
// differ in the work that is interrupted: parsing a very long file, or extracting a song and its
// companions from an archive.
TEST(Closing, WhilePreparingNothingCrashesOrStaysSounding) {
    const std::pair<const char*, std::string> next[] = {
        {"a large song", largeSong()},
        {"an archive song with companions",
         std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/wrd.lzh/song.mid"},
    };
    for (const auto& [name, song] : next) {
        SCOPED_TRACE(name);
        uint64_t since = monotonicMicros();
        {
            // The rig lives in an inner block so that the view and everything it sends while going
            // away are finished before the captured messages are checked.
            ControllerRig rig;
            TrackBuilder held;  // two notes held on channels 0 and 2 for 8 s
            // The times are ticks since the previous event: 7680 ticks at 480 per quarter note are
            // 16 quarters, or 8 s at the default tempo. Note 64 on channel 2 gets no Note Off of
            // its own, so only the shutdown can silence it.
            held.event(0, {0x90, 60, 100}).event(0, {0x92, 64, 100}).event(3840 * 2, {0x80, 60, 0}).end();
            rig.playList({writeSong("held.mid", smfFile(0, 480, {held})), song});
            rig.view->selectEntry(0, true);
            // Note 64 comes second, so once it is heard both channels are sounding.
            ASSERT_TRUE(rig.waitFor([&] { return heard(since, 64); }));
            rig.view->selectEntry(1, true);
            ASSERT_TRUE(rig.waitFor([&] { return rig.view->busy(); }));
            rig.view->onDestroyWindow();
            // Checked straight after the call, with no event loop in between: onDestroyWindow
            // itself has to end the preparation before it returns.
            EXPECT_FALSE(rig.view->preparing());
            EXPECT_FALSE(rig.view->busy());
        }
        expectNothingSounding(since);
    }
}

TEST(Notifications, ArriveOnTheGuiThreadInOrder) {
    ControllerRig rig;
    // The twelve notes have velocities rising from 10 to 21, which makes each note event
    // recognisable by its value.
    rig.playList({writeSong("notify.mid", noteSong(50, 12, 30, 10))});
    uint64_t since = monotonicMicros();
    rig.view->selectEntry(0, true);
    ASSERT_TRUE(rig.waitFor([&] {
        auto notes = noteOnsSince(since);
        return notes.size() >= 12 && rig.view->statusState() != kStatePlaying;
    }));
    // A second wait, because the notes can reach the capture device before their notifications
    // have been delivered to the windows.
    ASSERT_TRUE(rig.waitFor([&] {
        return std::count_if(rig.windows.events.begin(), rig.windows.events.end(),
                             [](const auto& e) { return e.kind == "note"; }) >= 12;
    }));
    std::vector<int> velocities;
    int firstProgress = -1, loaded = -1, firstNote = -1;
    for (size_t i = 0; i < rig.windows.events.size(); ++i) {
        const auto& e = rig.windows.events[i];
        EXPECT_TRUE(e.onGuiThread) << e.kind;
        if (e.kind == "progress" && firstProgress < 0) firstProgress = static_cast<int>(i);
        // Keeps the last "loaded" event, while firstProgress and firstNote keep the first of their
        // kind. If no "loaded" event came, the value stays -1 and the comparison with
        // firstProgress fails.
        if (e.kind == "loaded") loaded = static_cast<int>(i);
        if (e.kind == "note") {
            if (firstNote < 0) firstNote = static_cast<int>(i);
            velocities.push_back(e.value);
        }
    }
    EXPECT_GE(firstProgress, 0);
    EXPECT_LT(firstProgress, loaded);
    EXPECT_LT(loaded, firstNote);
    std::vector<int> expected;
    for (int v = 10; v < 22; ++v) expected.push_back(v);
    // Comparing the whole list finds lost, doubled and swapped notifications alike.
    EXPECT_EQ(velocities, expected);
}

TEST(Notifications, SentOnTheGuiThreadItselfAreAnsweredDirectly) {
    ControllerRig rig;
    ASSERT_TRUE(rig.access.available());
    rig.playList({std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/wrd.lzh/song.mid"});
    rig.view->selectEntry(0, false);
    // The entry is selected without playing, so the wait is for a loaded song at rest.
    ASSERT_TRUE(rig.waitFor([&] { return rig.view->statusState() == kStateStopped && !rig.view->busy(); }));
    // Releasing a song with a WRD script sends the script's end from this thread.
    rig.view->makeCurrent(nullptr);
    EXPECT_EQ(rig.view->statusState(), kStateNoSong);
}

// A display that presses Stop from inside songChanged stands in for a key arriving while another
// is being handled. If the inner key were run, it would cancel the start that P has just set up.
TEST(PlayerKeys, AKeyWhileOneRunsIsIgnored) {
    ControllerRig rig;
    rig.playList({writeSong("keys.mid", noteSong(60, 1, 120))});
    rig.view->selectEntry(0, false);
    ASSERT_TRUE(rig.waitFor([&] { return rig.view->statusState() == kStateStopped && !rig.view->busy(); }));
    rig.view->makeCurrent(rig.entry(0));
    // P waits the start blank and refreshes the player; a stop asked from inside is not run.
    struct StopFromInside final : PlayerDisplay {
        CVorlaView* view = nullptr;
        void songChanged(const SongItem*) override { view->playerKey(kKeyStop); }
        void songLoaded(const SongItem&, const StatusBlock&) override {}
        bool displayTick(const StatusBlock&) override { return false; }
        void noteOn(int, int, int) override {}
        void progressText(std::string_view) override {}
        void refresh() override {}
    };
    StopFromInside inside;
    inside.view = rig.view.get();
    // Installed only after the song has loaded, so the calls made during loading do not reach this
    // display.
    rig.windows.faceOverride = &inside;
    rig.view->playerKey('p');
    EXPECT_EQ(rig.view->pendingAction(), PendingAction::PlayAfterBlank);
    // The display is destroyed before the rig because it was declared later. The pointer has to be
    // cleared here, or the rig's closing calls could reach a dead object.
    rig.windows.faceOverride = nullptr;
}

// ---- documents

std::string makeFolderWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string folder = ProcessEngine::get().scratch + "/" + name;
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before the next one is written. Files already in the folder are left there.
    for (const auto& [file, text] : files) std::ofstream(folder + "/" + file, std::ios::binary) << text;
    return folder;
}

// The first two cases show that a document with exactly the song's name is found without regard to
// letter case and shuts out the others. In the third, song.part1.txt matches, songs.txt does not
// because no dot follows "song", and song.wrd has the wrong extension.
TEST(Documents, CandidatesAreOpenedByTheRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // besides song.mid
        std::vector<std::string> opened;                         // viewer titles
    };
    const Case cases[] = {
        {"the .doc of the song wins", {{"song.DOC", "doc"}, {"song.txt", "txt"}, {"other.txt", "x"}}, {"song.DOC"}},
        {"then its .txt", {{"SONG.TXT", "txt"}, {"other.doc", "x"}}, {"SONG.TXT"}},
        {"else every .doc and .txt of the song's name",
         {{"song.part1.txt", "1"}, {"song.wrd", "w"}, {"songs.txt", "x"}},
         {"song.part1.txt"}},
        {"nothing of the song's name: nothing", {{"other.txt", "x"}, {"song.wrd", "w"}}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        // A numbered folder for each case, since makeFolderWith does not empty a folder and
        // documents of one case would be found in the next.
        std::string folder = makeFolderWith("docs" + std::to_string(n++), c.files);
        // An empty file will do, because the song is made current here but not played.
        std::ofstream(folder + "/song.mid", std::ios::binary);
        rig.view->makeCurrent(rig.library->files().getItem(rig.addSong(folder + "/song.mid")));
        rig.run(kCmdDocuments);
        EXPECT_EQ(rig.windows.viewerTitles, c.opened);
    }
}

TEST(Documents, ArchiveMembersAreExtractedReadAndReleased) {
    ControllerRig rig;
    ASSERT_TRUE(rig.access.available());
    std::string archive = std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/wrd.lzh";
    rig.view->makeCurrent(rig.library->files().getItem(rig.addSong(archive + "/song.mid")));
    rig.run(kCmdDocuments);
    ASSERT_EQ(rig.windows.viewerTitles, std::vector<std::string>{"notes.txt"});
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "notes\n";
    EXPECT_EQ(rig.windows.viewerTexts[0], expected);
    // The text is already in the viewer, so the extracted copy must be gone from the temp folder
    // by now.
    EXPECT_FALSE(std::filesystem::exists(rig.temp.tempFolder() + "/notes.txt"));

    // The name still ends in .lzh and so is taken as an archive path, but no such archive exists.
    // Exactly one message box in all also shows that the successful run before it displayed none.
    rig.view->makeCurrent(rig.library->files().getItem(rig.addSong(archive + ".missing.lzh/song.mid")));
    rig.run(kCmdDocuments);
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].text, "LZHﾌｧｲﾙを開けません");
}

// The viewers are numbered from 1, so the seventeenth pushes out viewer 1 and leaves 2 to 17.
// Closing viewer 5 brings the count to 15, and the attempt that fails must leave it there.
TEST(Documents, AtMostSixteenViewersTheOldestClosedFirst) {
    ControllerRig rig;
    std::string folder = makeFolderWith("docs-many", {{"song.doc", "text"}, {"song.mid", ""}});
    rig.view->makeCurrent(rig.library->files().getItem(rig.addSong(folder + "/song.mid")));
    for (int i = 0; i < 17; ++i) rig.run(kCmdDocuments);
    EXPECT_EQ(rig.view->textViewers().size(), kMaxTextViewers);
    EXPECT_EQ(rig.windows.openViewers.front(), 2);  // viewer 1 went
    rig.windows.closeTextViewer(5);                 // the viewer closes itself and says so
    // The controller learns of the closed window through this call. Without it, 5 would stay in
    // the list and take up one of the sixteen places.
    rig.view->textViewerClosed(5);
    EXPECT_EQ(std::count(rig.view->textViewers().begin(), rig.view->textViewers().end(), 5), 0);
    rig.windows.failViewers = true;  // a viewer that cannot be made is not kept
    rig.run(kCmdDocuments);
    EXPECT_EQ(rig.view->textViewers().size(), kMaxTextViewers - 1);
    // The viewers still open belong to the controller, which must close them together with its own
    // window.
    rig.view->onDestroyWindow();
    EXPECT_TRUE(rig.windows.openViewers.empty());
}

// ---- buttons, commands, settings

TEST(Buttons, FollowTheListsAndTheFocus) {
    ControllerRig rig;
    EXPECT_FALSE(rig.commands.enabled(kCtlPlayButton));
    EXPECT_FALSE(rig.commands.enabled(kCtlSelectAll));
    EXPECT_FALSE(rig.commands.enabled(kCtlShuffle));
    EXPECT_FALSE(rig.commands.enabled(kCtlStartPlaying));
    rig.view->setFocusedList(FocusedList::Files);
    rig.addSong(writeSong("button.mid", noteSong(60, 1, 120)));
    EXPECT_TRUE(rig.commands.enabled(kCtlPlayButton));
    EXPECT_TRUE(rig.commands.enabled(kCtlSelectAll));
    EXPECT_TRUE(rig.commands.enabled(kCtlShuffle));
    // Start Playing depends on the play list alone, so a song in the file list does not enable it.
    EXPECT_FALSE(rig.commands.enabled(kCtlStartPlaying));
    rig.view->setFocusedList(FocusedList::Plays);
    EXPECT_FALSE(rig.commands.enabled(kCtlPlayButton));  // the play list is empty
    // Select All takes the songs of the file list into the play list, even though the play list
    // has the focus here.
    rig.run(kCtlSelectAll);
    EXPECT_EQ(rig.library->plays().count(), 1);
    EXPECT_TRUE(rig.commands.enabled(kCtlStartPlaying));
    rig.view->setFocusedList(FocusedList::Plays);
    EXPECT_TRUE(rig.commands.enabled(kCtlPlayButton));
    // Deleting the file also takes its entry out of the play list, which is why Start Playing is
    // disabled again below.
    rig.library->files().deleteItem(0);
    EXPECT_FALSE(rig.commands.enabled(kCtlPlayButton));
    EXPECT_FALSE(rig.commands.enabled(kCtlSelectAll));
    EXPECT_FALSE(rig.commands.enabled(kCtlStartPlaying));
}

// A caret of -1 means that no row is marked and falls back to the first song. The source of the
// song follows the list that has the focus.
TEST(Commands, PlayToggleTakesTheFocusedListsCaret) {
    struct Case {
        FocusedList focus;
        int caret;
        SongSource source;
        int song;  // file-list index expected current
    };
    for (const Case& c :
         {Case{FocusedList::Files, 1, SongSource::FileList, 1}, Case{FocusedList::Files, -1, SongSource::FileList, 0},
          Case{FocusedList::Plays, 1, SongSource::PlayList, 0}}) {
        ControllerRig rig;
        rig.addSong(writeSong("toggle-a.mid", noteSong(60, 1, 120)));
        rig.addSong(writeSong("toggle-b.mid", noteSong(62, 1, 120)));
        // Filled in reverse so that positions and file indexes differ: play-list entry 1 is file
        // 0, and a mix-up of the two numbers would pick the wrong song.
        rig.library->plays().addIndex(1);
        rig.library->plays().addIndex(0);
        rig.view->setFocusedList(c.focus);
        // Both lists get the same caret, so only the focus can decide which one is used.
        rig.windows.fileCaret = rig.windows.playCaret = c.caret;
        rig.run(kCtlPlayButton);
        EXPECT_EQ(rig.view->source(), c.source);
        EXPECT_EQ(rig.view->currentSong(), rig.library->files().getItem(c.song));
        EXPECT_EQ(rig.view->pendingAction(), PendingAction::PlayAfterBlank);
        if (c.focus == FocusedList::Plays) {
            EXPECT_EQ(rig.view->playListPosition(), c.caret);
        }
    }
}

TEST(Commands, TheControllerRegistersItsOwnAndStartPlayingTakesTheFirstEntryWithoutACaret) {
    ControllerRig rig;
    // The windows' commands are the windows' to register: the controller leaves them alone.
    std::vector<int> own = {kCtlSelectAll,  kCtlShuffle,     kCtlShowPlayer,   kCtlStartPlaying,
                            kCtlPlayButton, kCtlPauseButton, kCmdMidiSettings, kCmdDocuments,
                            kCmdPlay,       kCmdPause,       kCmdStop,         kCmdPrevious,
                            kCmdNext,       kCmdClosePlayer, kCmdShowPlayer,   kCmdPortQuickSetup};
    // ids() returns the ids in rising order. The comparison is exact, so a command newly
    // registered by the controller has to be added to this list as well.
    std::sort(own.begin(), own.end());
    EXPECT_EQ(rig.commands.ids(), own);
    rig.run(kCmdShowPlayer);
    rig.run(kCtlShowPlayer);
    rig.run(kCmdClosePlayer);
    // Both show commands lead to the same window call, so the counter stands at 2. The empty play
    // list below must leave it unchanged.
    EXPECT_EQ(rig.windows.shownPlayer, 2);
    EXPECT_EQ(rig.windows.closedPlayer, 1);
    rig.run(kCtlStartPlaying);  // an empty play list: nothing happens
    EXPECT_EQ(rig.windows.shownPlayer, 2);
    EXPECT_EQ(rig.view->currentSong(), nullptr);
    rig.playList({writeSong("start.mid", noteSong(60, 1, 120)), writeSong("second.mid", noteSong(62, 1, 120))});
    rig.run(kCtlStartPlaying);  // no caret: the first entry
    EXPECT_EQ(rig.windows.shownPlayer, 3);
    EXPECT_EQ(rig.view->currentSong(), rig.library->plays().getItem(0));
    EXPECT_EQ(rig.view->source(), SongSource::PlayList);
    EXPECT_EQ(rig.view->playListPosition(), 0);
}

// The view is built directly on a memory store, filled before the groups and the view exist, so
// the first checks show values read at construction.
TEST(Settings, ThePlaybackGroupIsReadOnceAndEveryChangeIsStoredAndTakenAtOnce) {
    MemorySettingsStore store;
    writeNumberSetting(store, kSettingStartMargin, 1234);
    writeNumberSetting(store, kSettingEndMargin, 321);
    writeNumberSetting(store, kSettingRepeat, 1);
    writeNumberSetting(store, kSettingTimer, 20);
    writeNumberSetting(store, kSettingCloseMidiPlayerAtEnd, 1);
    ScriptedMessageBoxes boxes;
    EngineApi& api = ProcessEngine::get().api;
    SettingsGroups groups(store);
    CVorlaView view(api, groups, boxes);
    EXPECT_EQ(view.options().startMargin, 1234u);
    EXPECT_EQ(view.options().endMargin, 321u);
    EXPECT_TRUE(view.options().closeMidiPlayerAtEnd);
    EXPECT_TRUE(view.options().repeat);
    EXPECT_EQ(view.options().displayInterval, 20u);

    // The controller's own change is in the store at once.
    PlaybackOptions options = view.options();
    options.repeat = false;
    options.startMargin = 500;
    // Passes the whole set of options, so a caller must start from options() as here, or the
    // settings it did not mean to touch are overwritten.
    view.setOptions(options);
    EXPECT_EQ(readNumberSetting(store, kSettingRepeat), 0);
    EXPECT_EQ(readNumberSetting(store, kSettingStartMargin), 500);

    // A change made elsewhere (the other-settings sheet) is the controller's at once too.
    groups.playback.edit([](PlaybackOptions& playback) {
        playback.endMargin = 1500;
        playback.displayInterval = 400;
    });
    EXPECT_EQ(view.options().endMargin, 1500u);
    EXPECT_EQ(view.options().displayInterval, 400u);
    view.onDestroyWindow();
    // The edit made through the group has to be in the store too, and closing the window must not
    // write an older value over it.
    EXPECT_EQ(readNumberSetting(store, kSettingEndMargin), 1500);
}

// The stored number is limited to 10 to 1000 ms: 0, -5 and 1 become 10, 100000 becomes 1000, and
// 55 stays as it is.
TEST(Settings, TheDisplayTimerRunsAtTheStoredInterval) {
    const struct {
        int64_t stored;
        int timer;  // milliseconds
    } cases[] = {
        {10, 10},       {20, 20}, {55, 55}, {500, 500},  // below 55 too: the display follows the setting
        {0, 10},        {-5, 10}, {1, 10},               // never a busy loop
        {100000, 1000},                                  // never so slow that the blanks stretch
    };
    ScriptedMessageBoxes boxes;
    EngineApi& api = ProcessEngine::get().api;
    for (const auto& c : cases) {
        MemorySettingsStore store;
        writeNumberSetting(store, kSettingTimer, c.stored);
        SettingsGroups groups(store);
        CVorlaView view(api, groups, boxes);
        // The timer does not run until onInitialUpdate; an interval of 0 stands for a stopped
        // timer.
        EXPECT_EQ(view.displayTimerInterval(), 0) << c.stored;
        view.onInitialUpdate();
        EXPECT_EQ(view.displayTimerInterval(), c.timer) << c.stored;
        PlaybackOptions options = view.options();
        options.displayInterval = 30;  // the other-settings sheet's choice applies at once
        view.setOptions(options);
        // A running timer has to take the new interval at once, without a second onInitialUpdate.
        EXPECT_EQ(view.displayTimerInterval(), 30) << c.stored;
        view.onDestroyWindow();
    }
}

// The file is deleted while its preparation is under way. The current song is cleared immediately,
// but the preparation may still need time to end, so the test waits for busy to go before it looks
// at the state.
TEST(Library, DeletingTheSongBeingPreparedReleasesIt) {
    ControllerRig rig;
    rig.playList({writeSong("deleted.mid", noteSong(60, 2, 240))});
    uint64_t since = monotonicMicros();
    rig.view->selectEntry(0, true);
    ASSERT_TRUE(rig.waitFor([&] { return rig.view->busy(); }));
    rig.library->files().deleteItem(0);
    EXPECT_EQ(rig.view->currentSong(), nullptr);
    ASSERT_TRUE(rig.waitFor([&] { return !rig.view->busy(); }));
    EXPECT_EQ(rig.view->statusState(), kStateNoSong);
    // Gives a start that was wrongly kept time to sound note 60.
    QTest::qWait(100);
    EXPECT_FALSE(heard(since, 60));
}

}  // namespace
}  // namespace vorla::test
