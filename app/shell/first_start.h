// The steps of the first time the frame, the view and the document exist: the very first start
// of a user (quick setup, the empty list saved as Default.mls in the program's data folder), then
// the list file to load at start.
#pragma once

#include <functional>
#include <string>

#include "app/library/vorla_doc.h"
#include "app/settings/settings_store.h"

namespace vorla {

// Nothing is stored yet for this user.
bool isFirstStart(const SettingsStore& settings);

// $XDG_DATA_HOME/Vorla95 (~/.local/share/Vorla95 when unset, empty or not absolute).
std::string programDataFolder();

// The very first start: runs quickSetup, creates dataFolder, saves the empty list there as
// Default.mls and, when that succeeds, stores its path as Selected Files/Filename and the folder
// as File List/ListFileDir. false (Filename left unset) when the list could not be saved.
bool runFirstStart(CVorlaDoc& doc, SettingsStore& settings, const std::string& dataFolder,
                   const std::function<void()>& quickSetup);

enum class StoredListResult {
    NotTried,  // AutoLoad off, no stored name, or the file list was not empty
    Opened,
    Failed,  // the reason was told once (through the document's message, or cantOpen)
};
// With an empty file list and AutoLoad on: opens Selected Files/Filename and restores the play
// list. A name that is not a regular file (a folder, a device) is refused before it is read, with
// cantOpen told once; the stored settings stay as they are either way.
StoredListResult openStoredList(CVorlaDoc& doc, int fileCount, const SettingsStore& settings,
                                const std::function<void()>& cantOpen);

}  // namespace vorla
