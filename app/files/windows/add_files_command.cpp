/*
 * Runs the add-files dialog over a library and carries its outcome back. Two callbacks join them:
 * detect names the mode of a found song, and addSongs puts the taken songs into the file list.
 * Both use the library by reference while exec() runs; the folder and the check box are read from
 * the dialog afterwards.
 */
#include "app/files/windows/add_files_command.h"

#include <memory>

#include "app/settings/program_settings.h"

namespace vorla {

bool runAddFilesCommand(AddFilesMode mode, SongLibrary& library, SongProber& prober, SettingsStore& settings,
                        std::string& lastFolder, MessageBoxes& messages, QWidget* parent) {
    ModeDetector detect = [&library](std::string_view path, std::string_view title, std::string_view memo,
                                     const FileInformation* info) {
        // A throwaway item: detectMode() sets the mode on it, and only the name is kept.
        SongItem probe{std::string(path), std::string(title)};
        library.detectMode(probe, path, title, memo, info);
        return std::string(probe.modeName());
    };
    auto addSongs = [&library](std::vector<FoundSong> songs) {
        FileList& files = library.files();
        // The count tells whether anything was really added, since refused duplicates leave it as
        // it was.
        const int before = files.count();
        files.beginBulk();
        for (FoundSong& song : songs) {
            auto item = std::make_unique<SongItem>(std::move(song.path), std::move(song.title));
            item->setModeName(song.modeName);
            files.addItem(std::move(item));  // a path already in the list is refused there
        }
        files.endBulk();
        // Nothing new (no song chosen, or every one already listed) leaves the list unchanged.
        if (files.count() != before) library.setModified(true);
    };
    SongArchive* archive = library.archiveAvailable() ? library.archive() : nullptr;
    AddFilesDialog dialog(mode, AddFilesServices{prober, archive, detect, messages, addSongs}, lastFolder,
                          readNumberSetting(settings, kSettingAddFileExtractLzhFile) != 0, parent);
    const bool added = dialog.exec() == QDialog::Accepted;
    // Kept after a cancel too.
    lastFolder = dialog.currentFolder();
    writeNumberSetting(settings, kSettingAddFileExtractLzhFile, dialog.probeArchiveMembers() ? 1 : 0);
    return added;
}

}  // namespace vorla
