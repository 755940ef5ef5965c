// The command line and the start-up options: switch forms, the case of the start, the merge with
// the stored option words and what a flag word makes the controller do.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/command_line.h"
#include "app/shell/startup_options.h"

namespace vorla {
namespace {

TEST(CommandLineTest, SwitchFormsAndFiles) {
    struct Case {
        std::vector<std::string> args;
        uint16_t flags;
        // A switch with a trailing minus lands here instead of in the flags, so that the later
        // merge can take the flag out of a stored option word.
        uint16_t suppress;
        std::vector<std::string> files;
    };
    // Either lead character and either letter case work. The /T forms are recognised, so they end
    // up neither among the files nor in a flag word. Files keep their order even with a switch
    // between them.
    const Case cases[] = {
        {{"/P"}, kStartupFlagPlay, 0, {}},
        {{"/p"}, kStartupFlagPlay, 0, {}},
        {{"-P"}, kStartupFlagPlay, 0, {}},
        {{"/s", "/H", "-m", "/N"},
         kStartupFlagSelectAll | kStartupFlagShuffle | kStartupFlagPlayerOnly | kStartupFlagPlayerToo,
         0,
         {}},
        {{"/P-"}, 0, kStartupFlagPlay, {}},
        {{"-m-", "/P"}, kStartupFlagPlay, kStartupFlagPlayerOnly, {}},
        {{"/T32", "/t16", "-T32"}, 0, 0, {}},
        // Not switches: an unknown "-" argument is dropped, a "/" one is an absolute path.
        {{"-PX", "-X", "--verbose", "-"}, 0, 0, {}},
        {{"/PX"}, 0, 0, {"/PX"}},
        {{"/home/u/a.mid", "song.rcp", "/P", "b.mls"}, kStartupFlagPlay, 0, {"/home/u/a.mid", "song.rcp", "b.mls"}},
        {{"/"}, 0, 0, {"/"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        const std::string name = c.args.empty() ? "" : c.args.front();
        EXPECT_EQ(line.startupFlags, c.flags) << name;
        EXPECT_EQ(line.suppressFlags, c.suppress) << name;
        EXPECT_EQ(line.files, c.files) << name;
        // This holds for the /t16 row too: the argument is accepted but doesn't turn the mode off.
        EXPECT_TRUE(line.timerMode32) << name;
        EXPECT_FALSE(line.help || line.version) << name;
    }
    const CommandLine gnu = parseCommandLine({"--version", "--help"});
    EXPECT_TRUE(gnu.help);
    EXPECT_TRUE(gnu.version);
    EXPECT_TRUE(gnu.files.empty());
}

// Records what applying a flag word asks of the controller.
class RecordedActions final : public StartupActions {
public:
    int files = 0;
    bool singleSong = false;
    // Each call appends its name and a blank, so one comparison checks which actions ran, how
    // often and in what order.
    std::string log;

    std::optional<int> openedSong;  // a song handed over by a later start

    int fileCount() const override { return files; }
    bool singleSongOpened() const override { return singleSong; }
    // Without a handed-over song the base class answers, so its own default is under test too; in
    // the one-song row that leads to entry 0.
    int openedSongEntry() const override { return openedSong ? *openedSong : StartupActions::openedSongEntry(); }
    void clearPlayList() override { log += "clear "; }
    void selectAll() override { log += "all "; }
    void shuffle() override { log += "shuffle "; }
    void makeFileEntryCurrent(int index) override { log += "current" + std::to_string(index) + " "; }
    void playCurrent() override { log += "P "; }
    void startPlaying() override { log += "start "; }
    void hideMainFrame() override { log += "hide "; }
    void showPlayerWindow() override { log += "player "; }
};

TEST(StartupOptionsTest, CaseMergeAndActions) {
    // One row per start: the command line, the stored options, what was opened, and the outcome.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The case of the start picks one word: option 1 for no file, option 2 for a list or
        // several songs, option 3 for one song. The other two have no effect, which is why several
        // rows store a Play flag in a word that must not be used.
        int64_t option1, option2, option3;  // -1: not stored (the defaults 0, 0, 17)
        int files;
        bool singleSong;
        bool noFileCase;  // the file list was empty after the command line (AutoLoad may fill it)
        StartupCase expectedCase;
        uint16_t expectedFlags;
        const char* expectedLog;
    };
    // The result is the chosen word plus the switches, less the suppressed flags: the default 17
    // is Play and PlayerOnly, and /P- leaves PlayerOnly. In the logs the songs are dealt with
    // before the windows. Shuffle or SelectAll refills the play list and starts it without the
    // Play flag, while Play alone starts what is there, or makes a single song current and plays
    // it.
    const Case cases[] = {
        {"one song, defaults: player only, playing",
         {"a.mid"},
         -1,
         -1,
         -1,
         1,
         true,
         false,
         StartupCase::OneSong,
         kStartupFlagPlay | kStartupFlagPlayerOnly,
         "current0 P hide player "},
        {"/P- removes the stored P",
         {"/P-", "a.mid"},
         -1,
         -1,
         -1,
         1,
         true,
         false,
         StartupCase::OneSong,
         kStartupFlagPlayerOnly,
         "hide player "},
        {"/p and /P act the same",
         {"/p"},
         0,
         0,
         0,
         3,
         false,
         false,
         StartupCase::ListOrSongs,
         kStartupFlagPlay,
         "start "},
        {"a list of one entry is case 1",
         {"one.mls"},
         0,
         kStartupFlagPlayerToo,
         kStartupFlagPlay,
         1,
         false,
         false,
         StartupCase::ListOrSongs,
         kStartupFlagPlayerToo,
         "player "},
        {"several songs: case 1, shuffled",
         {"a.mid", "b.mid"},
         0,
         kStartupFlagShuffle,
         0,
         2,
         false,
         false,
         StartupCase::ListOrSongs,
         kStartupFlagShuffle,
         "clear all shuffle start "},
        {"AutoLoad filled the list: still case 0",
         {},
         kStartupFlagSelectAll,
         kStartupFlagPlay,
         0,
         5,
         false,
         true,
         StartupCase::NoFile,
         kStartupFlagSelectAll,
         "clear all start "},
        {"no file at all",
         {"/N"},
         0,
         kStartupFlagPlay,
         0,
         0,
         false,
         true,
         StartupCase::NoFile,
         kStartupFlagPlayerToo,
         "player "},
        {"/PX sets nothing", {"/PX"}, 0, 0, 0, 0, false, true, StartupCase::NoFile, 0, ""},
    };
    for (const Case& c : cases) {
        MemorySettingsStore settings;
        // A skipped write differs from storing 0: a missing option 3 reads as 17, so one song
        // plays by default, while a stored 0 would start nothing.
        if (c.option1 >= 0) writeNumberSetting(settings, kSettingStartupOption1, c.option1);
        if (c.option2 >= 0) writeNumberSetting(settings, kSettingStartupOption2, c.option2);
        if (c.option3 >= 0) writeNumberSetting(settings, kSettingStartupOption3, c.option3);
        const CommandLine line = parseCommandLine(c.args);
        StartupState state;
        state.setSwitches(line.startupFlags, line.suppressFlags);
        // This has to come before the merge, which otherwise goes by the file count: the AutoLoad
        // row has five entries by then and would count as a list and take option 2.
        if (c.noFileCase) state.setNoFileCase();
        const uint16_t flags = state.mergeAtFirstShow(c.files, c.singleSong, StartupOptionWords::read(settings));
        EXPECT_EQ(state.startupCase(), c.expectedCase) << c.name;
        EXPECT_EQ(flags, c.expectedFlags) << c.name;
        // The merge is done once.
        writeNumberSetting(settings, kSettingStartupOption2, 0xFF);
        // Nine files and no single song would also choose another case, yet the first answer must
        // come back.
        EXPECT_EQ(state.mergeAtFirstShow(9, false, StartupOptionWords::read(settings)), c.expectedFlags) << c.name;

        RecordedActions actions;
        actions.files = c.files;
        actions.singleSong = c.singleSong;
        // The merged word alone decides what is asked; the recorder only supplies the file count
        // and whether a single song was opened.
        applyStartupOptions(flags, actions);
        EXPECT_EQ(actions.log, c.expectedLog) << c.name;
    }
}

TEST(StartupOptionsTest, LaterOpeningsFollowReadOptionOnLoad) {
    struct Case {
        const char* name;
        int64_t readOptionOnLoad;
        int files;
        bool singleSong;
        // The return value tells the caller whether to apply the flags. When it is false the state
        // is left alone, so the case stays Undecided and the flags are still the switches set at
        // the start.
        bool applies;
        StartupCase expectedCase;
        uint16_t expectedFlags;
    };
    // The one-song row shows that the stored word replaces the flags: PlayerToo from the switches
    // is gone, and Play is there although the command line suppressed it. An empty list starts
    // nothing even with the option on.
    const Case cases[] = {
        {"off: opening starts nothing", 0, 1, true, false, StartupCase::Undecided, kStartupFlagPlayerToo},
        {"on, one song: its word alone", 1, 1, true, true, StartupCase::OneSong,
         kStartupFlagPlay | kStartupFlagPlayerOnly},
        {"on, a list: case 1", 1, 4, false, true, StartupCase::ListOrSongs, kStartupFlagSelectAll},
        {"on, an empty list: nothing", 1, 0, false, false, StartupCase::Undecided, kStartupFlagPlayerToo},
    };
    for (const Case& c : cases) {
        MemorySettingsStore settings;
        writeNumberSetting(settings, kSettingReadOptionOnLoad, c.readOptionOnLoad);
        writeNumberSetting(settings, kSettingStartupOption2, kStartupFlagSelectAll);
        StartupState state;
        // Switches and suppressions of the command line play no part in later openings.
        state.setSwitches(kStartupFlagPlayerToo, kStartupFlagPlay);
        EXPECT_EQ(state.onLaterOpening(c.files, c.singleSong, StartupOptionWords::read(settings)), c.applies) << c.name;
        EXPECT_EQ(state.startupCase(), c.expectedCase) << c.name;
        EXPECT_EQ(state.flags(), c.expectedFlags) << c.name;
    }
}

TEST(StartupOptionsTest, LaterStartsAreStarts) {
    // A later start hands over its files and switches: its case's stored word and its switches
    // apply whatever ReadOptionOnLoad says; one song handed over is the one that plays.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The caller states the case here; it isn't worked out from the size of the file list,
        // which also holds the entries of earlier openings.
        StartupCase handedCase;
        std::optional<int> openedSong;
        uint16_t expectedFlags;
        const char* expectedLog;
    };
    // The stored word and the new switches combine as at a first start: 17 without PlayerOnly
    // leaves Play for /M-, and /S adds SelectAll to the stored PlayerToo.
    const Case cases[] = {
        {"one song, defaults: player only, that song plays",
         {"c.mid"},
         StartupCase::OneSong,
         7,
         kStartupFlagPlay | kStartupFlagPlayerOnly,
         "current7 P hide player "},
        {"/M- keeps the file list shown", {"/M-", "c.mid"}, StartupCase::OneSong, 7, kStartupFlagPlay, "current7 P "},
        {"two songs and /S: the whole list plays",
         {"/S", "b.mid", "c.mid"},
         StartupCase::ListOrSongs,
         std::nullopt,
         kStartupFlagSelectAll | kStartupFlagPlayerToo,
         "clear all start player "},
    };
    for (const Case& c : cases) {
        MemorySettingsStore settings;
        writeNumberSetting(settings, kSettingStartupOption2, kStartupFlagPlayerToo);
        const CommandLine line = parseCommandLine(c.args);
        StartupState state;
        // The first start's own switches and merge play no part.
        state.setSwitches(kStartupFlagShuffle, kStartupFlagPlayerToo);
        // This leaves a finished one-song merge behind. Shuffle carried over from it would show in
        // the flags, and a surviving suppression would remove PlayerToo from the last row.
        state.mergeAtFirstShow(1, true, StartupOptionWords::read(settings));
        const uint16_t flags =
            state.onHandedOver(c.handedCase, line.startupFlags, line.suppressFlags, StartupOptionWords::read(settings));
        EXPECT_EQ(flags, c.expectedFlags) << c.name;
        EXPECT_EQ(state.startupCase(), c.handedCase) << c.name;
        RecordedActions actions;
        // Nine entries make 7 a valid row that is neither the first nor the last, so playing the
        // wrong entry shows in the log. singleSong stays false: the handed-over index alone must
        // be enough to play that song rather than start the list.
        actions.files = 9;
        actions.openedSong = c.openedSong;
        applyStartupOptions(flags, actions);
        EXPECT_EQ(actions.log, c.expectedLog) << c.name;
    }
}

}  // namespace
}  // namespace vorla
