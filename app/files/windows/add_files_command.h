// The commands "ファイルを追加(&F)..." (32771) and "フォルダから追加(&D)..." (32772): the add-files
// dialog over the library. The songs taken at OK enter the file list in one bulk run, the
// document is marked modified; the folder is remembered for the next run and the check box
// "LZHファイルの中も表示" kept in File List\AddFile_ExtractLzhFile.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/commands/message_boxes.h"
#include "app/files/windows/add_files_dialog.h"
#include "app/library/song_library.h"
#include "app/settings/settings_store.h"

namespace vorla {

// lastFolder: the folder remembered from the last run (the controller's MidiFileDir), updated
// when the dialog closes. The dialog's "LZHファイルの中も表示" goes into settings; the caller
// writes the settings file (with the folder, in one write). True when the user pressed OK.
bool runAddFilesCommand(AddFilesMode mode, SongLibrary& library, SongProber& prober, SettingsStore& settings,
                        std::string& lastFolder, MessageBoxes& messages, QWidget* parent = nullptr);

}  // namespace vorla
