/*
 * Prepares a new user's data folder and first list, and at start decides whether the stored list
 * is opened. The settings store links the two: isFirstStart looks for top-level sections in it,
 * runFirstStart writes to it, and openStoredList only reads it.
 */
#include "app/shell/first_start.h"

#include <cstdlib>
#include <filesystem>

#include "app/settings/program_settings.h"

namespace vorla {

// Ask before anything is written: a single top-level section makes this false.
bool isFirstStart(const SettingsStore& settings) { return settings.childSections("").empty(); }

std::string programDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        // With HOME unset or empty too, the result is relative to the working directory:
        // "./.local/share/Vorla95".
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.local/share";
    }
    return base + "/Vorla95";
}

bool runFirstStart(CVorlaDoc& doc, SettingsStore& settings, const std::string& dataFolder,
                   const std::function<void()>& quickSetup) {
    if (quickSetup) quickSetup();
    std::error_code error;
    // The error_code form keeps a failure from throwing; the save below decides the result.
    std::filesystem::create_directories(dataFolder, error);
    if (!doc.saveFirstStartList({dataFolder})) return false;
    writeTextSetting(settings, kSettingListFileDir, dataFolder);
    settings.flush();
    return true;
}

StoredListResult openStoredList(CVorlaDoc& doc, int fileCount, const SettingsStore& settings,
                                const std::function<void()>& cantOpen) {
    if (fileCount != 0 || readNumberSetting(settings, kSettingAutoLoad) == 0) return StoredListResult::NotTried;
    const std::string name = readTextSetting(settings, kSettingFilename);
    if (name.empty()) return StoredListResult::NotTried;
    std::error_code error;
    // status follows links, so a link to a regular file passes the test below.
    const auto status = std::filesystem::status(name, error);
    // A missing or unreadable file is the document's to report; anything that is there but not a
    // file would be read as an empty song.
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (cantOpen) cantOpen();
        return StoredListResult::Failed;
    }
    return doc.loadAtStart() ? StoredListResult::Opened : StoredListResult::Failed;
}

}  // namespace vorla
