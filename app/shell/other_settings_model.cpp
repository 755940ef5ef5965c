/*
 * Converts between the stored settings groups and the flat set of values that a settings dialog
 * can edit. Reading brings stored numbers into the range the choices allow, and applying limits
 * the interval and the blanks once more before writing them back. The startup word has its own
 * pair of functions, which map its bits to two choices and back; the read and apply functions
 * carry such words through unchanged.
 */
#include "app/shell/other_settings_model.h"

#include <algorithm>

namespace vorla {

int displayIntervalIndex(int64_t milliseconds) noexcept {
    const auto found = std::find(kDisplayIntervals.begin(), kDisplayIntervals.end(), milliseconds);
    // An interval missing from the table shows as the first choice, so reading and then applying
    // without a change replaces it with the table's first value.
    return found == kDisplayIntervals.end() ? 0 : static_cast<int>(found - kDisplayIntervals.begin());
}

int displayIntervalAt(int index) noexcept {
    // Limits the index at both ends: -1, a usual value for "nothing selected", gives the first
    // interval, and one past the end gives the last.
    return kDisplayIntervals[static_cast<size_t>(std::clamp(index, 0, int(kDisplayIntervals.size()) - 1))];
}

// The 64-bit parameter takes a full unsigned 32-bit value as it is: 4,294,967,295 is cut to
// kBlankMaximum, where an int would have made it negative and so 0.
int clampBlank(int64_t milliseconds) noexcept {
    return static_cast<int>(std::clamp<int64_t>(milliseconds, 0, kBlankMaximum));
}

StartupChoice startupChoiceOf(uint16_t word, int group) noexcept {
    StartupChoice choice;
    // When several bits are set the first one tested wins: both windows before player only, and
    // below, shuffle before in order before plain play.
    choice.window = (word & kStartupBothWindows) ? 2 : (word & kStartupPlayerOnly) ? 1 : 0;
    choice.play = (word & kStartupShuffle) ? 3 : (word & kStartupInOrder) ? 2 : (word & kStartupPlay) ? 1 : 0;
    // This group knows just "play or not": a stored shuffle (3) or in order (2) becomes 1, and 0
    // stays 0.
    if (group == kOneSongStartupGroup) choice.play = std::min(choice.play, 1);
    return choice;
}

// The reverse of startupChoiceOf(), writing at most one window flag and one play flag. A word that
// held both the play and the shuffle bits reads as 3 and comes back as kStartupShuffle alone.
// Choices of 0, or outside the known numbers, add no bit.
uint16_t startupWordOf(StartupChoice choice) noexcept {
    uint16_t word = 0;
    if (choice.window == 1) word |= kStartupPlayerOnly;
    if (choice.window == 2) word |= kStartupBothWindows;
    if (choice.play == 1) word |= kStartupPlay;
    if (choice.play == 2) word |= kStartupInOrder;
    if (choice.play == 3) word |= kStartupShuffle;
    return word;
}

OtherSettings readOtherSettings(const SettingsGroups& groups) {
    const PlaybackOptions& playback = groups.playback.values();
    const StartupSettings& startup = groups.startup.values();
    const ListSettings& lists = groups.lists.values();
    const PlayerFrameOptions& player = groups.playerFrame.values();
    OtherSettings values;
    values.repeat = playback.repeat;
    values.closePlayerAtEnd = playback.closeMidiPlayerAtEnd;
    values.displayIntervalIndex = displayIntervalIndex(playback.displayInterval);
    values.startMargin = clampBlank(playback.startMargin);
    values.endMargin = clampBlank(playback.endMargin);
    values.autoSave = startup.autoSave;
    values.autoLoad = startup.autoLoad;
    values.readOptionOnLoad = startup.readOptionOnLoad;
    values.startupOptions = startup.startupOption;
    values.listColumns = lists.columns;
    values.fileList = lists.fileList;
    values.playList = lists.playList;
    // Anything but 1 reads as 0, so a stray stored 2 cannot reach a two-way choice.
    values.selectionType = lists.selectionType == 1 ? 1 : 0;
    values.showInTaskbar = player.showInTaskbar;
    values.showInTray = player.showInTray;
    return values;
}

void applyOtherSettings(const OtherSettings& before, const OtherSettings& after, SettingsGroups& groups,
                        bool playerOpen, MessageBoxes& messages) {
    // before serves this one comparison; the edits below write the values of after whether or not
    // they differ. The message is shown before any group is edited.
    if (after.showInTaskbar != before.showInTaskbar && playerOpen)
        messages.show(kTaskbarChangeMessage, {}, MessageIcon::Information, MessageButtons::Ok);
    groups.playerFrame.edit([&](PlayerFrameOptions& player) {
        player.showInTaskbar = after.showInTaskbar;
        player.showInTray = after.showInTray;
    });
    groups.playback.edit([&](PlaybackOptions& playback) {
        // The index is turned back into milliseconds, as the settings store the interval itself
        // and not its place in the table.
        playback.displayInterval = static_cast<uint32_t>(displayIntervalAt(after.displayIntervalIndex));
        playback.repeat = after.repeat;
        playback.closeMidiPlayerAtEnd = after.closePlayerAtEnd;
        // Limited again because after may hold what was typed: -5 would otherwise turn into a huge
        // unsigned blank, and here becomes 0.
        playback.startMargin = static_cast<uint32_t>(clampBlank(after.startMargin));
        playback.endMargin = static_cast<uint32_t>(clampBlank(after.endMargin));
    });
    groups.startup.edit([&](StartupSettings& startup) {
        startup.autoSave = after.autoSave;
        startup.autoLoad = after.autoLoad;
        startup.readOptionOnLoad = after.readOptionOnLoad;
        startup.startupOption = after.startupOptions;
    });
    groups.lists.edit([&](ListSettings& lists) {
        lists.columns = after.listColumns;
        lists.fileList = after.fileList;
        lists.playList = after.playList;
        lists.selectionType = after.selectionType;
    });
}

}  // namespace vorla
