#include "app/shell/startup_options.h"

#include "app/shell/program_settings.h"

namespace vorla {

StartupCase startupCaseOf(int fileCount, bool singleSongOpened) noexcept {
    if (fileCount >= 2) return StartupCase::ListOrSongs;
    if (fileCount == 1) return singleSongOpened ? StartupCase::OneSong : StartupCase::ListOrSongs;
    return StartupCase::NoFile;
}

uint16_t storedStartupOption(const SettingsStore& settings, StartupCase which) {
    int index = -1;
    switch (which) {
        case StartupCase::NoFile: index = kSettingStartupOption1; break;
        case StartupCase::ListOrSongs: index = kSettingStartupOption2; break;
        case StartupCase::OneSong: index = kSettingStartupOption3; break;
        case StartupCase::Undecided: return 0;
    }
    return static_cast<uint16_t>(readNumberSetting(settings, index) & 0xFFFF);
}

void applyStartupOptions(uint16_t flags, StartupActions& actions) {
    if (flags & (kStartupPlay | kStartupSelectAll | kStartupShuffle)) {
        if (!(flags & kStartupPlay)) {
            actions.clearPlayList();
            actions.selectAll();
            if (flags & kStartupShuffle) actions.shuffle();
        }
        if (actions.singleSongOpened() && actions.fileCount() == 1) {
            actions.makeFileEntryCurrent(0);
            actions.playCurrent();
        } else {
            actions.startPlaying();
        }
    }
    if (flags & (kStartupPlayerOnly | kStartupPlayerToo)) {
        if (flags & kStartupPlayerOnly) actions.hideMainFrame();
        actions.showPlayerWindow();
    }
}

uint16_t StartupState::mergeAtFirstShow(int fileCount, bool singleSongOpened, const SettingsStore& settings) {
    if (merged_) return startupFlags_;
    merged_ = true;
    if (case_ == StartupCase::Undecided) case_ = startupCaseOf(fileCount, singleSongOpened);
    startupFlags_ = static_cast<uint16_t>((startupFlags_ | storedStartupOption(settings, case_)) & ~suppressFlags_);
    return startupFlags_;
}

bool StartupState::onLaterOpening(int fileCount, bool singleSongOpened, const SettingsStore& settings) {
    if (readNumberSetting(settings, kSettingReadOptionOnLoad) == 0 || fileCount == 0) return false;
    case_ = startupCaseOf(fileCount, singleSongOpened);
    startupFlags_ = storedStartupOption(settings, case_);
    return true;
}

}  // namespace vorla
