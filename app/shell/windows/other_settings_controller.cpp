/*
 * Copies the settings between the running view and the values the sheet edits. Reading starts from
 * the store and then lays the view's live values over it; applying goes the other way, into the
 * view alone. Both directions pass the blanks through clampBlank.
 */
#include "app/shell/windows/other_settings_controller.h"

#include "app/settings/program_settings.h"

namespace vorla {

OtherSettings otherSettingsOf(CVorlaView& view, const SettingsStore& store) {
    OtherSettings values = readOtherSettings(store);
    const PlaybackOptions& options = view.options();
    values.repeat = options.repeat;
    values.closePlayerAtEnd = options.closeMidiPlayerAtEnd;
    // The sheet works with a position in the list of intervals, the view with the interval itself;
    // applyToView converts back.
    values.displayIntervalIndex = displayIntervalIndex(options.displayInterval);
    values.startMargin = clampBlank(options.startMargin);
    values.endMargin = clampBlank(options.endMargin);
    const ViewSettings& settings = view.viewSettings();
    values.autoSave = settings.autoSave != 0;
    values.autoLoad = settings.autoLoad != 0;
    values.readOptionOnLoad = settings.readOptionOnLoad != 0;
    for (size_t group = 0; group < values.startupOptions.size(); ++group)
        values.startupOptions[group] = static_cast<uint16_t>(settings.startupOption[group]);
    values.listColumns = static_cast<uint32_t>(settings.fileListItem);
    // Anything but 1 is read as 0, so a stored 2 opens as 0.
    values.selectionType = settings.selectionType == 1 ? 1 : 0;
    values.showInTray = settings.showInTrayNotifyWnd != 0;
    return values;
}

void applyToView(CVorlaView& view, const OtherSettings& values) {
    // Works on a copy of the current options, so those the sheet does not edit keep their values
    // when setOptions takes the whole set.
    PlaybackOptions options = view.options();
    options.startMargin = static_cast<uint32_t>(clampBlank(values.startMargin));
    options.endMargin = static_cast<uint32_t>(clampBlank(values.endMargin));
    options.repeat = values.repeat;
    options.closeMidiPlayerAtEnd = values.closePlayerAtEnd;
    options.displayInterval = static_cast<uint32_t>(displayIntervalAt(values.displayIntervalIndex));
    view.setOptions(options);
    // A reference this time: the assignments below change the view's settings directly, with no
    // set call afterwards.
    ViewSettings& settings = view.viewSettings();
    settings.selectionType = values.selectionType;
    settings.autoSave = values.autoSave;
    settings.autoLoad = values.autoLoad;
    settings.readOptionOnLoad = values.readOptionOnLoad;
    for (size_t group = 0; group < values.startupOptions.size(); ++group)
        settings.startupOption[group] = values.startupOptions[group];
    settings.fileListItem = values.listColumns;
    settings.showInTrayNotifyWnd = values.showInTray;
}

}  // namespace vorla
