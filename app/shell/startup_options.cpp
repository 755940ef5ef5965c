/*
 * Decides which start-up case applies, looks up the option word stored for it, merges that word
 * with the command line's switches and turns the resulting flags into calls on StartupActions.
 * StartupState keeps the case and flags between the first show, later openings and handed-over
 * starts. Its methods only compute flags; applyStartupOptions carries them out.
 */
#include "app/shell/startup_options.h"

#include "app/settings/program_settings.h"

namespace vorla {

StartupCase startupCaseOf(int fileCount, bool singleSongOpened) noexcept {
    if (fileCount >= 2) return StartupCase::ListOrSongs;
    if (fileCount == 1) return singleSongOpened ? StartupCase::OneSong : StartupCase::ListOrSongs;
    return StartupCase::NoFile;
}

uint16_t StartupOptionWords::wordOf(StartupCase which) const noexcept {
    switch (which) {
    case StartupCase::NoFile: return words[0];
    case StartupCase::ListOrSongs: return words[1];
    case StartupCase::OneSong: return words[2];
    case StartupCase::Undecided: break;
    }
    return 0;
}

StartupOptionWords StartupOptionWords::of(const StartupSettings& settings) {
    StartupOptionWords options;
    options.words = settings.startupOption;
    options.readOptionOnLoad = settings.readOptionOnLoad;
    return options;
}

StartupOptionWords StartupOptionWords::read(const SettingsStore& settings) {
    StartupSettings stored;
    readGroup(settings, stored);
    return of(stored);
}

void applyStartupOptions(uint16_t flags, StartupActions& actions) {
    if (flags & (kStartupFlagPlay | kStartupFlagSelectAll | kStartupFlagShuffle)) {
        // Play leaves the play list as it stands; select-all or shuffle without it refills the
        // list first, since shuffling works on the refilled list.
        if (!(flags & kStartupFlagPlay)) {
            actions.clearPlayList();
            actions.selectAll();
            if (flags & kStartupFlagShuffle) actions.shuffle();
        }
        if (const int song = actions.openedSongEntry(); song >= 0) {
            actions.makeFileEntryCurrent(song);
            actions.playCurrent();
        } else {
            actions.startPlaying();
        }
    }
    if (flags & (kStartupFlagPlayerOnly | kStartupFlagPlayerToo)) {
        if (flags & kStartupFlagPlayerOnly) actions.hideMainFrame();
        actions.showPlayerWindow();
    }
}

uint16_t StartupState::mergeAtFirstShow(int fileCount, bool singleSongOpened, const StartupOptionWords& options) {
    // Later openings may have replaced the flags since, so a repeated show must not merge again.
    if (merged_) return startupFlags_;
    merged_ = true;
    if (case_ == StartupCase::Undecided) case_ = startupCaseOf(fileCount, singleSongOpened);
    // Suppressions are removed last, so they clear a bit whether it came from a switch or from the
    // stored word.
    startupFlags_ = static_cast<uint16_t>((startupFlags_ | options.wordOf(case_)) & ~suppressFlags_);
    return startupFlags_;
}

bool StartupState::onLaterOpening(int fileCount, bool singleSongOpened, const StartupOptionWords& options) {
    // On false the earlier case and flags stay untouched.
    if (!options.readOptionOnLoad || fileCount == 0) return false;
    case_ = startupCaseOf(fileCount, singleSongOpened);
    startupFlags_ = options.wordOf(case_);
    return true;
}

uint16_t StartupState::onHandedOver(StartupCase which, uint16_t startupFlags, uint16_t suppressFlags,
                                    const StartupOptionWords& options) {
    // merged_ and the stored suppressions of this run are left alone.
    case_ = which;
    startupFlags_ = static_cast<uint16_t>((startupFlags | options.wordOf(which)) & ~suppressFlags);
    return startupFlags_;
}

}  // namespace vorla
