// The user's everyday journeys on the installed program, one row each: the steps a person takes
// (keys and clicks on the real windows, at the places the program's own layout gives, command
// lines, a second start), the songs that must reach the capture devices in their order, and the
// windows, files and settings that must follow. Each row has its own X display and home.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <functional>

#include "app/commands/command_ids.h"
#include "app/library/list_columns.h"
#include "app/settings/ini_settings_store.h"
#include "tests/e2e/program_driver.h"

namespace vorla::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Each song plays one pitch of its own, so the log tells which song sounded when.
constexpr int kA = 60, kB = 62, kC = 64, kD = 65, kE = 67;
constexpr int kShort = 6;  // notes: under a second
constexpr int kLong = 32;  // four seconds

// Short blanks, so the rows stay short; the settings file also makes it a later start.
constexpr const char* kQuickBlanks = "[Settings]\nStartMargin=100\nEndMargin=100\n";

struct Songs {
    std::string a, b, c;
};

Songs threeSongs(ProgramDriver& p, int countA = kShort) {
    return {p.song("a.mid", kA, countA), p.song("b.mid", kB, kShort), p.song("c.mid", kC, kShort)};
}

std::string selectedFiles(ProgramDriver& p, const std::string& key) {
    IniSettingsStore stored(p.settingsPath());
    return stored.readText("Selected Files", key, "<none>");
}

// A double click can come apart into two clicks on a busy machine: made again until heard.
bool doubleClickUntil(ProgramDriver& p, Point at, const std::function<bool()>& heard) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!p.x().click(at.x, at.y, 2)) return false;
        if (waitUntil(heard, seconds(20))) return true;
    }
    return false;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct Journey {
    const char* name;
    std::function<void(ProgramDriver&)> run;
};

void selectAllThenStart(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({p.list("three.mls", {s.a, s.b, s.c})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points) << p.log();
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    ASSERT_TRUE(p.x().click(points->startPlaying.x, points->startPlaying.y));
    EXPECT_TRUE(p.waitForSongs({kA, kB, kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kA, kB, kC}));
    EXPECT_TRUE(p.playerShown()) << "演奏開始 shows the player window";
    ASSERT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(selectedFiles(p, "FILE0000"), "0,1,2");
}

// A start that plays the list by itself: in order, or each song once in any order.
void startThatPlays(ProgramDriver& p, const std::string& settings, const std::vector<std::string>& switches,
                    bool inOrder) {
    p.storeSettings(std::string(kQuickBlanks) + settings);
    const Songs s = threeSongs(p);
    std::vector<std::string> args = switches;
    args.push_back(p.list("three.mls", {s.a, s.b, s.c}));
    ASSERT_TRUE(p.start(args));
    ASSERT_TRUE(waitUntil([&] { return p.songsPlayed().size() >= 3; }, seconds(60)))
        << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    const std::vector<int> played = p.songsPlayed();
    if (inOrder)
        EXPECT_EQ(played, (std::vector<int>{kA, kB, kC}));
    else
        EXPECT_EQ(sorted(played), (std::vector<int>{kA, kB, kC})) << ::testing::PrintToString(played);
    EXPECT_TRUE(p.playerShown());
    EXPECT_TRUE(p.mainShown());
}

void threeSongsOnTheCommandLine(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({s.a, s.b, s.c}));
    // Several songs: the list-or-songs case, whose stored option (nothing) leaves them listed.
    ASSERT_TRUE(p.window("^Vorla \\[FILE LIST\\] - 無題$")) << p.log();
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    EXPECT_TRUE(p.staysQuiet(milliseconds(1500)));
    EXPECT_TRUE(p.songsPlayed().empty());
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    ASSERT_TRUE(p.x().click(points->startPlaying.x, points->startPlaying.y));
    EXPECT_TRUE(p.waitForSongs({kA, kB, kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kA, kB, kC}));
}

void songsAndAListOnTheCommandLine(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    const std::string list = p.list("two.mls", {p.song("d.mid", kD, kShort), p.song("e.mid", kE, kShort)});
    // The list file opens first, as the document; the songs join it in their order.
    ASSERT_TRUE(p.start({"/S", s.a, list, s.c}));
    EXPECT_TRUE(p.window("^Vorla \\[FILE LIST\\] - two\\.mls$")) << p.log();
    EXPECT_TRUE(p.waitForSongs({kD, kE, kA, kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kD, kE, kA, kC}));
}

void twoSongsHandedOver(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    const std::string list = p.list("one.mls", {s.a});
    ASSERT_TRUE(p.start({list}));
    ASSERT_TRUE(p.window("^Vorla \\[FILE LIST\\] - one\\.mls$")) << p.log();
    // The later start's songs join the list, and its switch plays the whole list.
    ASSERT_EQ(p.startAgain({"/S", s.b, s.c}), 0) << p.log();
    EXPECT_TRUE(p.waitForSongs({kA, kB, kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kA, kB, kC}));
    EXPECT_TRUE(p.window("^Vorla \\[FILE LIST\\] - one\\.mls$", seconds(5))) << "the list stays the document";
    ASSERT_EQ(p.quit(), 0) << p.log();
    EXPECT_NE(readAll(list).find("b.mid"), std::string::npos);
    EXPECT_NE(readAll(list).find("c.mid"), std::string::npos);
}

void oneSongHandedOver(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    const std::string list = p.list("two.mls", {s.a, s.b});
    ASSERT_TRUE(p.start({list}));
    ASSERT_TRUE(p.window("^Vorla \\[FILE LIST\\] - two\\.mls$")) << p.log();
    // One song: the one-song case's stored option (by default: the player window only, and play).
    ASSERT_EQ(p.startAgain({s.c}), 0) << p.log();
    EXPECT_TRUE(p.waitForSongs({kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kC}));
    EXPECT_TRUE(waitUntil([&] { return p.playerShown() && !p.mainShown(); }, seconds(30)));
    ASSERT_EQ(p.quit(), 0) << p.log();
    // The library kept its songs and took the new one; the list is still the one loaded at start.
    const std::string saved = readAll(list);
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) EXPECT_NE(saved.find(name), std::string::npos) << name;
    IniSettingsStore stored(p.settingsPath());
    EXPECT_EQ(stored.readText("Selected Files", "Filename", ""), list);
}

void switchHandedOverAlone(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({p.list("two.mls", {s.a, s.b})}));
    ASSERT_TRUE(p.window("^Vorla \\[FILE LIST\\] - two\\.mls$")) << p.log();
    EXPECT_TRUE(p.staysQuiet(milliseconds(1000)));
    // "vorla95 /S" while it runs: the whole library plays.
    ASSERT_EQ(p.startAgain({"/S"}), 0) << p.log();
    EXPECT_TRUE(p.waitForSongs({kA, kB})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kA, kB}));
    EXPECT_TRUE(p.playerShown());
}

void fileListSongPlaysAlone(ProgramDriver& p) {
    p.storeSettings(std::string(kQuickBlanks) + "[File List]\nLocked=1\n");
    const Songs s = threeSongs(p, kLong);
    ASSERT_TRUE(p.start({p.list("three.mls", {s.a, s.b, s.c})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    ASSERT_TRUE(doubleClickUntil(p, points->playRow(0), [&] { return !p.notes().empty(); })) << p.log();
    // While the play list plays, the locked file list's double click plays its song at once.
    ASSERT_TRUE(doubleClickUntil(p, points->fileRow(2),
                                 [&] {
                                     const auto played = p.songsPlayed();
                                     return !played.empty() && played.back() == kC;
                                 }))
        << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kA, kC})) << "the file list's song went on into the play list";
}

void playListDoubleClickStarts(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({p.list("two.mls", {s.a, s.b})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    EXPECT_FALSE(p.playerShown());
    ASSERT_TRUE(doubleClickUntil(p, points->playRow(1), [&] { return !p.notes().empty(); })) << p.log();
    EXPECT_TRUE(p.window("^Vorla\\[MIDI Player\\]$", seconds(30))) << "the start command shows the player";
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kB}));
}

void fileListHasTheFocusAtStart(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({p.list("three.mls", {s.a, s.b, s.c})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    // No click in a list: Down moves to the second song, Space puts it into the play list and
    // moves on to the third, the play button plays the file list's song at the caret.
    ASSERT_TRUE(p.x().key("Down"));
    ASSERT_TRUE(p.x().key("space"));
    ASSERT_TRUE(p.x().click(points->play.x, points->play.y));
    EXPECT_TRUE(p.waitForSongs({kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kC}));
    ASSERT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(selectedFiles(p, "FILE0000"), "1");
}

void firstStartWithASong(ProgramDriver& p) {
    // Nothing stored: the first start, with the default blanks.
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({s.a}));
    const auto setup = p.window("MIDIポート簡易設定");
    ASSERT_TRUE(setup) << "the MIDI port quick setup did not appear" << p.log();
    ASSERT_TRUE(p.x().activate(*setup));
    ASSERT_TRUE(p.x().key("Return"));
    EXPECT_TRUE(p.waitForSongs({kA})) << p.log();
    const std::string defaultList = p.at("data/Vorla95/Default.mls");
    EXPECT_EQ(readAll(defaultList), emptyListFile()) << "the first start saves the empty list, not the song";
    EXPECT_TRUE(p.staysQuiet());
    ASSERT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(readAll(defaultList), emptyListFile());
    IniSettingsStore stored(p.settingsPath());
    EXPECT_EQ(stored.readText("Selected Files", "Filename", ""), defaultList);
}

void laterStartDuringTheQuickSetup(ProgramDriver& p) {
    // Nothing stored: the first start stops at the MIDI port quick setup.
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({}));
    const auto setup = p.window("MIDIポート簡易設定");
    ASSERT_TRUE(setup) << "the MIDI port quick setup did not appear" << p.log();
    // A later start meanwhile is answered at once, but waits for the first start to be done.
    ASSERT_EQ(p.startAgain({"/S", s.b, s.c}), 0) << p.log();
    EXPECT_FALSE(waitUntil([&] { return !p.notes().empty(); }, seconds(3)))
        << "played before the port was set up: " << ::testing::PrintToString(p.songsPlayed());
    ASSERT_TRUE(p.x().activate(*setup));
    ASSERT_TRUE(p.x().key("Return"));
    EXPECT_TRUE(p.waitForSongs({kB, kC})) << "played " << ::testing::PrintToString(p.songsPlayed()) << p.log();
    EXPECT_TRUE(p.staysQuiet());
    EXPECT_EQ(p.songsPlayed(), (std::vector<int>{kB, kC}));
    ASSERT_EQ(p.quit(), 0) << p.log();
    const std::string saved = readAll(p.at("data/Vorla95/Default.mls"));
    for (const char* name : {"b.mid", "c.mid"}) EXPECT_NE(saved.find(name), std::string::npos) << name;
}

void deleteAllAsksFirst(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const Songs s = threeSongs(p);
    ASSERT_TRUE(p.start({p.list("two.mls", {s.a, s.b})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    const ListColours colours = defaultAppearance(true).colours;
    // The two rows' band, left of where a box in the middle of the window could cover it.
    const ScreenRect rows{points->playRows.x, points->playRows.y, 40, 2 * points->playRowHeight};
    auto rowsInk = [&] { return inkPixels(p.grab(rows), colours.background, colours.selectedBackground); };
    ASSERT_TRUE(waitUntil([&] { return rowsInk() > 0; }, seconds(30))) << "the play list shows no songs";

    for (const bool yes : {false, true}) {
        ASSERT_TRUE(p.contextCommand(points->playRow(0), true, kCmdDeleteAll)) << p.log();
        const auto box = p.window("^Vorla95$", seconds(30));
        ASSERT_TRUE(box) << "no question" << p.log();
        // While the question is open the list is as it was.
        QApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return rowsInk() > 0; }, seconds(2))) << "the play list blanked under the question";
        ASSERT_TRUE(p.x().activate(*box));
        ASSERT_TRUE(p.x().key(yes ? "Return" : "Escape"));
        ASSERT_TRUE(waitUntil([&] { return !p.x().windowShown("^Vorla95$"); }, seconds(30)));
        if (yes)
            EXPECT_TRUE(waitUntil([&] { return rowsInk() == 0; }, seconds(30))) << "Yes left the play list";
        else
            EXPECT_TRUE(waitUntil([&] { return rowsInk() > 0; }, seconds(30))) << "No emptied the play list";
    }
    ASSERT_EQ(p.quit(), 0) << p.log();
    EXPECT_EQ(selectedFiles(p, "FILE0000"), "");
}

void playingSongIsMarked(ProgramDriver& p) {
    p.storeSettings(kQuickBlanks);
    const std::string a = p.song("a.mid", kA, kLong), b = p.song("b.mid", kB, kLong);
    ASSERT_TRUE(p.start({p.list("two.mls", {a, b})}));
    const auto points = p.framePoints();
    ASSERT_TRUE(points);
    ASSERT_TRUE(p.x().click(points->selectAll.x, points->selectAll.y));
    const ListColours colours = defaultAppearance(true).colours;
    auto rowInk = [&](int row) {
        // The file name's cell, left of the player window that the start shows.
        ScreenRect band{points->playRows.x, points->playRows.y + row * points->playRowHeight, 80,
                        points->playRowHeight};
        if (const auto player = p.window("^Vorla\\[MIDI Player\\]$", seconds(5)))
            if (const auto at = p.x().windowRect(*player);
                at && at->y < band.y + band.height && at->y + at->height > band.y && at->x > band.x)
                band.width = std::min(band.width, at->x - band.x - 10);
        return inkPixels(p.grab(band), colours.background, colours.selectedBackground);
    };
    ASSERT_TRUE(doubleClickUntil(p, points->playRow(0), [&] { return !p.notes().empty(); })) << p.log();
    QApplication::processEvents();
    const int firstWhileFirst = rowInk(0), secondWhileFirst = rowInk(1);
    ASSERT_TRUE(waitUntil([&] { return p.songsPlayed().size() == 2; }, seconds(60))) << p.log();
    const int firstWhileSecond = rowInk(0), secondWhileSecond = rowInk(1);
    // The song playing is drawn bold: more ink than the same row while another plays.
    EXPECT_GT(firstWhileFirst, firstWhileSecond * 11 / 10) << firstWhileFirst << " vs " << firstWhileSecond;
    EXPECT_GT(secondWhileSecond, secondWhileFirst * 11 / 10) << secondWhileSecond << " vs " << secondWhileFirst;
}

const Journey kJourneys[] = {
    {"SelectAllThenStartPlaysTheListInOrder", selectAllThenStart},
    {"SwitchSPlaysTheListInOrder", [](ProgramDriver& p) { startThatPlays(p, "", {"/S"}, true); }},
    {"SwitchHPlaysEverySongOnceShuffled", [](ProgramDriver& p) { startThatPlays(p, "", {"/H"}, false); }},
    {"StoredOptionInOrderPlaysTheList", [](ProgramDriver& p) { startThatPlays(p, "StartupOption2=2\n", {}, true); }},
    {"StoredOptionShuffledPlaysEverySongOnce",
     [](ProgramDriver& p) { startThatPlays(p, "StartupOption2=4\n", {}, false); }},
    {"ThreeSongsOnTheCommandLineJoinTheList", threeSongsOnTheCommandLine},
    {"SongsAndAListOnTheCommandLineOpenTheListFirst", songsAndAListOnTheCommandLine},
    {"TwoSongsHandedToTheRunningProgramJoinAndPlay", twoSongsHandedOver},
    {"OneSongHandedToTheRunningProgramPlaysAtOnce", oneSongHandedOver},
    {"SwitchOfALaterStartWithoutFilesPlaysTheList", switchHandedOverAlone},
    {"FileListSongPlaysOutsideThePlayList", fileListSongPlaysAlone},
    {"PlayListDoubleClickShowsThePlayer", playListDoubleClickStarts},
    {"FileListHasTheFocusAtStart", fileListHasTheFocusAtStart},
    {"FirstStartWithASongSavesAnEmptyDefaultList", firstStartWithASong},
    {"ALaterStartDuringTheQuickSetupWaitsForIt", laterStartDuringTheQuickSetup},
    {"DeleteAllChangesTheListOnlyAfterYes", deleteAllAsksFirst},
    {"PlayingSongIsMarkedInItsList", playingSongIsMarked},
};

void PrintTo(const Journey& journey, std::ostream* out) { *out << journey.name; }

class JourneyTest : public ::testing::TestWithParam<Journey> {};

TEST_P(JourneyTest, Works) {
    if (const std::string reason = ProgramDriver::skipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ProgramDriver program;
    ASSERT_TRUE(program.failure().empty()) << program.failure();
    GetParam().run(program);
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorla::e2e
