/*
 * Moves each settings struct to and from the store, with a readGroup and a writeGroup overload per
 * struct, chosen by the type of the second argument. Single values go through the table's indexed
 * functions, the list fonts and colours through readListAppearance and writeListAppearance, and
 * the viewer font builds its keys from its own row. Stored numbers are 64-bit, so reading narrows
 * them to fit the smaller fields. SettingsGroup reads in its constructor and writes in set, so a
 * new field must be added to both overloads, or its changes are lost at the next start.
 */
#include "app/settings/settings_groups.h"

#include <algorithm>

#include "app/settings/program_settings.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

// Any number but 0 counts as on. A missing value takes the row's default, so autoSave is on in an
// empty store.
bool on(const SettingsStore& store, int index) { return readNumberSetting(store, index) != 0; }

uint32_t milliseconds(const SettingsStore& store, int index) {
    // Without the clamp the cast would wrap: -5 would become 4294967291 instead of 0. A value of
    // 5000000000 ends at 4294967295.
    return static_cast<uint32_t>(std::clamp<int64_t>(readNumberSetting(store, index), 0, UINT32_MAX));
}

// "<key>_Name", "<key>_Height", ... of a font-group row.
std::string fontKey(int index, std::string_view part) {
    // The row is used without a null test, so index must name a used row. For kSettingViewerFont
    // and "Height" the result is "ViewerFont_Height".
    return std::string(findProgramSetting(index)->key) + "_" + std::string(part);
}

}  // namespace

void readGroup(const SettingsStore& store, PlaybackOptions& values) {
    // Each field is overwritten, so in an empty store the table's defaults count and not the
    // struct's initial values; the two should be kept equal.
    values.startMargin = milliseconds(store, kSettingStartMargin);
    values.endMargin = milliseconds(store, kSettingEndMargin);
    values.repeat = on(store, kSettingRepeat);
    values.closeMidiPlayerAtEnd = on(store, kSettingCloseMidiPlayerAtEnd);
    values.displayInterval = milliseconds(store, kSettingTimer);
}

void writeGroup(SettingsStore& store, const PlaybackOptions& values) {
    writeNumberSetting(store, kSettingStartMargin, values.startMargin);
    writeNumberSetting(store, kSettingEndMargin, values.endMargin);
    writeNumberSetting(store, kSettingRepeat, values.repeat ? 1 : 0);
    writeNumberSetting(store, kSettingCloseMidiPlayerAtEnd, values.closeMidiPlayerAtEnd ? 1 : 0);
    writeNumberSetting(store, kSettingTimer, values.displayInterval);
}

void readGroup(const SettingsStore& store, StartupSettings& values) {
    values.autoSave = on(store, kSettingAutoSave);
    values.autoLoad = on(store, kSettingAutoLoad);
    values.readOptionOnLoad = on(store, kSettingReadOptionOnLoad);
    // Group 0, 1 and 2 become the indices 39, 40 and 41, so these three rows must stay next to
    // each other. The cast keeps the low 16 bits: 65553 is read as 17.
    for (size_t group = 0; group < values.startupOption.size(); ++group)
        values.startupOption[group] =
            static_cast<uint16_t>(readNumberSetting(store, kSettingStartupOption1 + static_cast<int>(group)));
}

void writeGroup(SettingsStore& store, const StartupSettings& values) {
    writeNumberSetting(store, kSettingAutoSave, values.autoSave ? 1 : 0);
    writeNumberSetting(store, kSettingAutoLoad, values.autoLoad ? 1 : 0);
    writeNumberSetting(store, kSettingReadOptionOnLoad, values.readOptionOnLoad ? 1 : 0);
    for (size_t group = 0; group < values.startupOption.size(); ++group)
        writeNumberSetting(store, kSettingStartupOption1 + static_cast<int>(group), values.startupOption[group]);
}

void readGroup(const SettingsStore& store, ListSettings& values) {
    // Only the five lowest bits are kept: a stored 47 becomes 15, which is also the default.
    values.columns = static_cast<uint32_t>(readNumberSetting(store, kSettingFileListItem) & 0x1F);
    // The row's key is the prefix of the stored names, and the flag to defaultAppearance picks the
    // list's own text colour.
    values.fileList = readListAppearance(store, findProgramSetting(kSettingFileList)->key, defaultAppearance(false));
    values.playList = readListAppearance(store, findProgramSetting(kSettingPlayList)->key, defaultAppearance(true));
    // Whatever is not exactly 1, such as 2 or -1, becomes 0, so the field holds only its two
    // documented values after a read.
    values.selectionType = readNumberSetting(store, kSettingSelectionType) == 1 ? 1 : 0;
    values.locked = on(store, kSettingLocked);
}

void writeGroup(SettingsStore& store, const ListSettings& values) {
    writeNumberSetting(store, kSettingFileListItem, values.columns);
    writeListAppearance(store, findProgramSetting(kSettingFileList)->key, values.fileList);
    writeListAppearance(store, findProgramSetting(kSettingPlayList)->key, values.playList);
    writeNumberSetting(store, kSettingSelectionType, values.selectionType);
    writeNumberSetting(store, kSettingLocked, values.locked ? 1 : 0);
}

void readGroup(const SettingsStore& store, PlayerFrameOptions& values) {
    values.showInTaskbar = on(store, kSettingShowInTaskbar);
    values.showInTray = on(store, kSettingShowInTrayNotifyWnd);
}

void writeGroup(SettingsStore& store, const PlayerFrameOptions& values) {
    writeNumberSetting(store, kSettingShowInTaskbar, values.showInTaskbar ? 1 : 0);
    writeNumberSetting(store, kSettingShowInTrayNotifyWnd, values.showInTray ? 1 : 0);
}

void readGroup(const SettingsStore& store, FolderSettings& values) {
    // The folders are passed through as stored, without the CP932 conversion that font names get.
    values.listFileDir = readTextSetting(store, kSettingListFileDir);
    values.midiFileDir = readTextSetting(store, kSettingMidiFileDir);
}

void writeGroup(SettingsStore& store, const FolderSettings& values) {
    writeTextSetting(store, kSettingListFileDir, values.listFileDir);
    writeTextSetting(store, kSettingMidiFileDir, values.midiFileDir);
}

void readGroup(const SettingsStore& store, ViewerFontSettings& values) {
    const std::string_view section = findProgramSetting(kSettingViewerFont)->section;
    // The reset comes before the early return, so a font from an earlier read does not linger when
    // no name is stored.
    values.font = {};
    const std::string name = store.readText(section, fontKey(kSettingViewerFont, "Name"), "");
    // Without a face name the stored height, weight and italic are ignored and the reset font
    // stands.
    if (name.empty()) return;
    values.font.faceName = cp932::toUtf8(name);
    const int64_t height = store.readNumber(section, fontKey(kSettingViewerFont, "Height"), 0);
    // Both limits are excluded: 999 is taken, while 1000 leaves the height at 0 from the reset.
    if (height > -1000 && height < 1000) values.font.height = static_cast<int32_t>(height);
    const int64_t weight = store.readNumber(section, fontKey(kSettingViewerFont, "Weight"), 400);
    // A weight outside 1 to 1000 leaves the 400 of the reset.
    if (weight >= 1 && weight <= 1000) values.font.weight = static_cast<int32_t>(weight);
    values.font.italic = store.readNumber(section, fontKey(kSettingViewerFont, "Italic"), 0) != 0 ? 1 : 0;
}

void writeGroup(SettingsStore& store, const ViewerFontSettings& values) {
    const std::string_view section = findProgramSetting(kSettingViewerFont)->section;
    // A font-group row has no single value, so the four parts go straight to the store under the
    // keys that the reader builds with fontKey.
    store.writeText(section, fontKey(kSettingViewerFont, "Name"), cp932::fromUtf8Lossy(values.font.faceName));
    store.writeNumber(section, fontKey(kSettingViewerFont, "Height"), values.font.height);
    store.writeNumber(section, fontKey(kSettingViewerFont, "Weight"), values.font.weight);
    store.writeNumber(section, fontKey(kSettingViewerFont, "Italic"), values.font.italic);
}

}  // namespace vorla
