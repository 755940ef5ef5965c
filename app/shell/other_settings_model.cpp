#include "app/shell/other_settings_model.h"

#include <algorithm>

#include "app/settings/program_settings.h"

namespace vorla {

int displayIntervalIndex(int64_t milliseconds) noexcept {
    const auto found = std::find(kDisplayIntervals.begin(), kDisplayIntervals.end(), milliseconds);
    return found == kDisplayIntervals.end() ? 0 : static_cast<int>(found - kDisplayIntervals.begin());
}

int displayIntervalAt(int index) noexcept {
    return kDisplayIntervals[static_cast<size_t>(std::clamp(index, 0, int(kDisplayIntervals.size()) - 1))];
}

int clampBlank(int64_t milliseconds) noexcept {
    return static_cast<int>(std::clamp<int64_t>(milliseconds, 0, kBlankMaximum));
}

StartupChoice startupChoiceOf(uint16_t word, int group) noexcept {
    StartupChoice choice;
    choice.window = (word & kStartupBothWindows) ? 2 : (word & kStartupPlayerOnly) ? 1 : 0;
    choice.play = (word & kStartupShuffle) ? 3 : (word & kStartupInOrder) ? 2 : (word & kStartupPlay) ? 1 : 0;
    if (group == kOneSongStartupGroup) choice.play = std::min(choice.play, 1);
    return choice;
}

uint16_t startupWordOf(StartupChoice choice) noexcept {
    uint16_t word = 0;
    if (choice.window == 1) word |= kStartupPlayerOnly;
    if (choice.window == 2) word |= kStartupBothWindows;
    if (choice.play == 1) word |= kStartupPlay;
    if (choice.play == 2) word |= kStartupInOrder;
    if (choice.play == 3) word |= kStartupShuffle;
    return word;
}

namespace {

// "ＭＳ Ｐゴシック" in CP932, the face the program's list font falls back to.
constexpr const char kListFaceName[] = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue) { return blue << 16 | green << 8 | red; }

ListLook listLook(uint32_t foreColor) {
    ListLook look;
    look.faceName = kListFaceName;
    look.height = -12;
    look.foreColor = foreColor;
    look.backColor = rgb(0, 0, 0);
    look.selForeColor = rgb(255, 255, 255);
    look.selBackColor = rgb(50, 50, 100);
    return look;
}

bool on(const SettingsStore& store, int index) { return readNumberSetting(store, index) != 0; }

}  // namespace

ListLook defaultFileListLook() { return listLook(rgb(128, 255, 128)); }
ListLook defaultPlayListLook() { return listLook(rgb(255, 128, 255)); }

OtherSettings readOtherSettings(const SettingsStore& store) {
    OtherSettings values;
    values.repeat = on(store, kSettingRepeat);
    values.closePlayerAtEnd = on(store, kSettingCloseMidiPlayerAtEnd);
    values.displayIntervalIndex = displayIntervalIndex(readNumberSetting(store, kSettingTimer));
    values.startMargin = clampBlank(readNumberSetting(store, kSettingStartMargin));
    values.endMargin = clampBlank(readNumberSetting(store, kSettingEndMargin));
    values.autoSave = on(store, kSettingAutoSave);
    values.autoLoad = on(store, kSettingAutoLoad);
    values.readOptionOnLoad = on(store, kSettingReadOptionOnLoad);
    for (int group = 0; group < kStartupGroupCount; ++group)
        values.startupOptions[size_t(group)] =
            static_cast<uint16_t>(readNumberSetting(store, kSettingStartupOption1 + group));
    values.listColumns = static_cast<uint32_t>(readNumberSetting(store, kSettingFileListItem));
    values.selectionType = readNumberSetting(store, kSettingSelectionType) == 1 ? 1 : 0;
    values.showInTaskbar = on(store, kSettingShowInTaskbar);
    values.showInTray = on(store, kSettingShowInTrayNotifyWnd);
    return values;
}

void applyOtherSettings(const OtherSettings& before, const OtherSettings& after, SettingsStore& store,
                        const OtherSettingsHooks& hooks, MessageBoxes& messages) {
    if (after.showInTaskbar != before.showInTaskbar && hooks.isPlayerOpen && hooks.isPlayerOpen())
        messages.show(kTaskbarChangeMessage, {}, MessageIcon::Information, MessageButtons::Ok);
    if (hooks.showTrayIcon) hooks.showTrayIcon(after.showInTray);
    const int interval = displayIntervalAt(after.displayIntervalIndex);
    if (hooks.restartDisplayTimer) hooks.restartDisplayTimer(interval);
    if (hooks.applyPlayback) hooks.applyPlayback(after);
    if (hooks.setListLooks) hooks.setListLooks(after.fileList, after.playList);

    writeNumberSetting(store, kSettingShowInTaskbar, after.showInTaskbar);
    writeNumberSetting(store, kSettingShowInTrayNotifyWnd, after.showInTray);
    writeNumberSetting(store, kSettingTimer, interval);
    writeNumberSetting(store, kSettingAutoLoad, after.autoLoad);
    writeNumberSetting(store, kSettingAutoSave, after.autoSave);
    writeNumberSetting(store, kSettingRepeat, after.repeat);
    writeNumberSetting(store, kSettingSelectionType, after.selectionType);
    writeNumberSetting(store, kSettingStartMargin, clampBlank(after.startMargin));
    writeNumberSetting(store, kSettingEndMargin, clampBlank(after.endMargin));
    writeNumberSetting(store, kSettingReadOptionOnLoad, after.readOptionOnLoad);
    for (int group = 0; group < kStartupGroupCount; ++group)
        writeNumberSetting(store, kSettingStartupOption1 + group, after.startupOptions[size_t(group)]);
    writeNumberSetting(store, kSettingCloseMidiPlayerAtEnd, after.closePlayerAtEnd);
    writeNumberSetting(store, kSettingFileListItem, after.listColumns);

    if (after.listColumns != before.listColumns && hooks.rebuildListColumns)
        hooks.rebuildListColumns(after.listColumns);
}

}  // namespace vorla
