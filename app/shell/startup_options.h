// The start-up options: which case the program started in (no file, a list file or several
// songs, one song), the merge of the command line's switches with the stored option word of that
// case, and carrying out a flag word through the controller's commands.
#pragma once

#include <array>
#include <cstdint>

#include "app/settings/settings_groups.h"
#include "app/settings/settings_store.h"
#include "app/shell/command_line.h"

namespace vorla {

enum class StartupCase : int {
    Undecided = -1,
    NoFile = 0,       // StartupOption1 "ファイルなし"
    ListOrSongs = 1,  // StartupOption2 "リストファイル／複数のMIDIファイル"
    OneSong = 2,      // StartupOption3 "MIDIファイル"
};

// n >= 2: ListOrSongs; n == 1: OneSong when that one file was a song, else ListOrSongs; 0: NoFile.
StartupCase startupCaseOf(int fileCount, bool singleSongOpened) noexcept;

// The option words of the three cases and ReadOptionOnLoad, as the start-up settings group holds
// them (the other-settings sheet changes them there).
struct StartupOptionWords {
    std::array<uint16_t, 3> words{0, 0, 0x11};  // StartupOption1..3
    bool readOptionOnLoad = false;
    // 0 for Undecided.
    uint16_t wordOf(StartupCase which) const noexcept;
    static StartupOptionWords of(const StartupSettings& settings);
    static StartupOptionWords read(const SettingsStore& settings);
};

// What carrying out the options needs of the controller and the main frame.
class StartupActions {
public:
    virtual ~StartupActions() = default;
    virtual int fileCount() const = 0;
    virtual bool singleSongOpened() const = 0;
    // The file-list entry of the one song that was opened, to play at once; -1 when the files
    // opened were not one song (then the play list plays).
    virtual int openedSongEntry() const { return singleSongOpened() && fileCount() == 1 ? 0 : -1; }
    virtual void clearPlayList() = 0;
    virtual void selectAll() = 0;
    virtual void shuffle() = 0;
    // Clears the playing-from-the-play-list mark and makes that file-list entry current.
    virtual void makeFileEntryCurrent(int index) = 0;
    virtual void playCurrent() = 0;   // the player key P
    virtual void startPlaying() = 0;  // "演奏開始"
    virtual void hideMainFrame() = 0;
    virtual void showPlayerWindow() = 0;
};

// Carries out flag word F: S/H refill (and shuffle) the play list; one opened song plays at once,
// otherwise "演奏開始"; M hides the main frame; M or N shows the player window.
void applyStartupOptions(uint16_t flags, StartupActions& actions);

// The application's start-up state across the run.
class StartupState {
public:
    // From the command line (switches and suppressions).
    void setSwitches(uint16_t startupFlags, uint16_t suppressFlags) noexcept {
        startupFlags_ = startupFlags;
        suppressFlags_ = suppressFlags;
    }
    // The file list was empty after the command line (the list file loaded at start does not
    // change the case).
    void setNoFileCase() noexcept { case_ = StartupCase::NoFile; }

    // Done once, when the main frame is first shown: decides the case if still undecided and
    // merges the flags. Returns the merged flags; a second call returns them unchanged.
    uint16_t mergeAtFirstShow(int fileCount, bool singleSongOpened, const StartupOptionWords& options);
    // A later opening (not from the command line): when ReadOptionOnLoad is on and the file list
    // is not empty, the case is decided again and its stored word alone becomes the flags.
    // Returns whether flags() should be applied now.
    bool onLaterOpening(int fileCount, bool singleSongOpened, const StartupOptionWords& options);
    // A later start of the program handed its files over: that is a start of its own. The case is
    // what it opened; its flags are its switches with the stored word of that case, less its
    // suppressions, whatever ReadOptionOnLoad says. Returns the flags to apply.
    uint16_t onHandedOver(StartupCase which, uint16_t startupFlags, uint16_t suppressFlags,
                          const StartupOptionWords& options);

    StartupCase startupCase() const noexcept { return case_; }
    uint16_t flags() const noexcept { return startupFlags_; }
    bool merged() const noexcept { return merged_; }

private:
    StartupCase case_ = StartupCase::Undecided;
    uint16_t startupFlags_ = 0;
    uint16_t suppressFlags_ = 0;
    bool merged_ = false;
};

}  // namespace vorla
