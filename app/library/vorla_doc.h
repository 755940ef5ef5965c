// The program's document: the library saved as a list file, opening a list file or a song file,
// automatic saving, and the play list remembered in the settings:
//   File List/AutoSave, File List/AutoLoad (1 = on, default 1)
//   Selected Files/Filename (the list file to load at start), SelectedNumber (the focused
//   play-list entry), FILE0000, FILE0001, ... (the play list's file-list indices, 16 a value).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/song_library.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_store.h"

namespace vorla {

inline constexpr std::string_view kDefaultListName = "Default.mls";
inline constexpr int kPlayListGroup = 16;  // play-list entries per stored value

// What the document needs of the program beyond the library's host.
class DocumentHost {
public:
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual ~DocumentHost() = default;
    // The application's single-song flag: the opened file was one song file.
    virtual void setSingleSongOpened(bool /*single*/) {}
    // The play-list entry that has the focus, and giving it the focus (selected).
    virtual int playListFocus() { return 0; }
    virtual void setPlayListFocus(int /*position*/) {}
    // The framework's prompt to save a modified untitled or named document.
    virtual SaveAnswer askSaveChanges(std::string_view /*title*/) { return SaveAnswer::Discard; }
    // The file name to save an untitled document under; empty cancels.
    virtual std::string askSaveName() { return {}; }
    // The close was refused: the main frame is shown again.
    virtual void showMainFrame() {}
    // The document's path name changed (window title, recent files).
    virtual void pathNameChanged(std::string_view /*path*/) {}
};

class CVorlaDoc {
public:
    // Everything stays the caller's and must outlive the document.
    CVorlaDoc(SongLibrary& library, SettingsStore& settings, DocumentHost& host);
    ~CVorlaDoc();
    CVorlaDoc(const CVorlaDoc&) = delete;
    CVorlaDoc& operator=(const CVorlaDoc&) = delete;

    bool isModified() const noexcept { return library_.modified(); }
    void setModifiedFlag(bool modified = true) noexcept { library_.setModified(modified); }
    // Set by the controller when its window goes: no more emptying and no automatic save.
    void setShuttingDown(bool shuttingDown) noexcept { shuttingDown_ = shuttingDown; }
    bool shuttingDown() const noexcept { return shuttingDown_; }
    bool notAList() const noexcept { return notAList_; }
    // The list file was read only in part (its tail was malformed): the automatic save leaves it
    // alone, so the songs that could not be read are not lost; saving by hand writes it again.
    bool readInPart() const noexcept { return readInPart_; }
    // Empty for an untitled document.
    const std::string& pathName() const noexcept { return pathName_; }
    // The file's name, or "無題" (CP932) when untitled.
    std::string title() const;

    // The framework's hooks.
    void deleteContents();
    bool onNewDocument();
    void onCloseDocument();
    // false when the user cancels (the close is refused).
    bool saveModified();
    // Empties the lists, reads path (a list file or a song file) and leaves a song file or a
    // failed file untitled. false when the file cannot be read at all (a message was shown);
    // a file that cannot be opened leaves the document as it was.
    bool openDocument(const std::string& path);
    // Writes the list file (temporary file and rename); on success the document takes the name
    // and is no longer modified. A failure shows a message and leaves the old file whole.
    bool saveDocument(const std::string& path);

    // Reading alone, as the framework's serialise does it (OpenDocument calls it).
    bool load(const std::string& path);
    void forgetNameIfNotList();
    void autoSave();

    void storePlayList();
    // Appends the stored play list (indices in range only) and focuses the stored entry.
    void restorePlayList();
    // At start, with AutoLoad on and an empty file list: opens the stored list file and restores
    // the play list. true when a file was opened.
    bool loadAtStart();
    // The very first start: saves an empty list as Default.mls in the first folder of folders
    // that can be written (whatever the lists hold) and stores it as the list to load at start.
    // A Default.mls that is there already is kept as it is and becomes the list to load.
    bool saveFirstStartList(const std::vector<std::string>& folders);

private:
    struct FailedSave {
        std::string path;
        size_t contents = 0;  // a hash of the bytes that could not be written
        bool operator==(const FailedSave&) const = default;
    };
    bool save(const std::string& path, bool automatic);
    void openSongFile(const std::string& path);
    void setPathName(std::string path);

    SongLibrary& library_;
    SettingsStore& settings_;
    DocumentHost& host_;
    std::string pathName_;
    bool notAList_ = false;
    bool readInPart_ = false;
    bool shuttingDown_ = false;
    std::optional<FailedSave> failedAutoSave_;
};

}  // namespace vorla
