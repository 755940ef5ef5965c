// The application: start-up in its order (single instance, settings, fonts, LZH library, recent
// files, custom colours, switches, timer mode, the files of the command line, a new document,
// the start-up options), the later openings, the open dialog, the exit and its clean-up.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/message_boxes.h"
#include "app/fonts/default_font_table.h"
#include "app/library/vorla_doc.h"
#include "app/shell/hex_bytes.h"
#include "app/shell/instance/single_instance.h"
#include "app/shell/startup_options.h"

namespace vorla {

class CMainFrame;
class CommandHandlers;
class CVorlaView;
class IniSettingsStore;
class ProgramWindows;
class QtTranslations;
class SettingsGroups;
class SettingsStore;
class SongLibrary;
struct EngineApi;
namespace archive {
class ArchiveAccess;
class TempFolderSource;
}  // namespace archive

// Where the program keeps things; the defaults are the user's folders. Tests point them into a
// scratch folder.
struct AppEnvironment {
    std::string settingsPath;       // empty: $XDG_CONFIG_HOME/PeltoSounds/...
    std::string dataFolder;         // empty: $XDG_DATA_HOME/Vorla95
    std::string instanceFolder;     // the lock file and the socket; empty: the runtime folder
    std::string engineLibrary;      // empty: libvorla95.so by name
    MessageBoxes* boxes = nullptr;  // null: QMessageBox
    // The port quick setup of the first start; null: the real dialog.
    std::function<void(CVorlaView&)> quickSetup;
    std::string manualPath;  // empty: the installed manual, else the one in the source tree
};

class CVorlaApp final : public QObject, public DocumentHost, public StartupActions {
    Q_OBJECT
public:
    explicit CVorlaApp(AppEnvironment environment = {});
    ~CVorlaApp() override;

    // The start-up sequence. false: the program ends at once with exitCode() (0 for a second
    // instance, for --help and --version; 1 when the engine cannot be bound; 2 for bad use).
    bool initInstance(const std::vector<std::string>& args);
    int exitCode() const noexcept { return exitCode_; }
    // Writes the custom colours, unbinds the LZH library, releases the instance lock.
    void exitInstance();

    // Opens a list file or a song file into the document; later openings apply the start-up
    // options under ReadOptionOnLoad.
    bool openDocumentFile(const std::string& path);
    // 57601: the open dialog, then openDocumentFile.
    void fileOpenCommand();
    void versionBoxCommand();
    void helpContentsCommand();

    CMainFrame* mainFrame() const noexcept;
    CVorlaView* view() const noexcept;
    CVorlaDoc* document() const noexcept { return doc_.get(); }
    SongLibrary* library() const noexcept;
    SettingsStore& settings() const noexcept;
    // The settings by owner, over settings().
    SettingsGroups& settingsGroups() const noexcept { return *groups_; }
    ProgramWindows* windows() const noexcept { return windows_.get(); }
    const StartupState& startup() const noexcept { return startup_; }
    const CustomColours& customColours() const noexcept { return colours_; }
    // The four default fonts the player's parts and other windows start from.
    const DefaultFontTable& defaultFontTable() const noexcept { return fontTable_; }
    const std::vector<std::string>& recentFiles() const noexcept { return recent_; }
    bool singleSongOpened() const override { return singleSong_; }
    int openedSongEntry() const override;

    // The open dialog's answer in tests (empty: cancelled); null: the real dialog.
    std::function<std::string()> chooseFileToOpen;
    // The name to save an untitled list under (tests); null: the save dialog.
    std::function<std::string()> chooseSaveName;
    // Opens the manual in a browser; false when none could be started. null: the desktop's
    // browser (tests put their own here).
    std::function<bool(const std::string&)> openUrl;

    // DocumentHost
    void setSingleSongOpened(bool single) override { singleSong_ = single; }
    int playListFocus() override;
    void setPlayListFocus(int position) override;
    void showMainFrame() override;
    void pathNameChanged(std::string_view path) override;
    std::string askSaveName() override;

    // StartupActions
    int fileCount() const override;
    void clearPlayList() override;
    void selectAll() override;
    void shuffle() override;
    void makeFileEntryCurrent(int index) override;
    void playCurrent() override;
    void startPlaying() override;
    void hideMainFrame() override;
    void showPlayerWindow() override;

signals:
    // The main frame closed for good: the event loop may end.
    void finished();

private:
    bool takeInstance(const std::vector<std::string>& args);
    void checkSettingsFile();
    void buildFontTable();
    void readRecentFiles();
    void addRecentFile(const std::string& path);
    void writeRecentFiles();
    void createDocumentAndFrame();
    void initialUpdate();
    // A later start of the program: its files and switches, handled as a start.
    void receiveFilesWhenIdle(const InstanceMessage& message);
    void receiveFiles(const InstanceMessage& message);
    // Several files opened together: the first list file as the document, the songs joining
    // the file list in order. The file-list indices of the songs.
    std::vector<int> openTogether(const std::vector<std::string>& paths, bool& opened);
    // The File and Help menus' commands and the recent files.
    void registerCommands(CommandHandlers& commands);
    StartupOptionWords optionWords() const;
    MessageBoxes& boxes() const;

    AppEnvironment env_;
    int exitCode_ = 0;
    bool instanceInitialised_ = false;
    // Later starts handed over before this start's own opening and options are done wait here
    // (a box or the quick setup of the start lets events through): taken in order afterwards.
    bool started_ = false;
    std::vector<InstanceMessage> handedEarly_;
    bool commandLineOpening_ = false;
    bool singleSong_ = false;
    int handedSong_ = -1;  // the one song a later start handed over, while its options apply
    StartupState startup_;
    CustomColours colours_ = whiteCustomColours();
    DefaultFontTable fontTable_;
    std::vector<std::string> recent_;

    std::unique_ptr<QtTranslations> qtTexts_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<MessageBoxes> ownBoxes_;
    std::unique_ptr<EngineApi> api_;
    std::unique_ptr<IniSettingsStore> settings_;
    std::unique_ptr<SettingsGroups> groups_;
    std::unique_ptr<archive::TempFolderSource> temp_;
    std::unique_ptr<archive::ArchiveAccess> archive_;
    std::unique_ptr<ProgramWindows> windows_;  // the library, the view, the frame, the lists
    std::unique_ptr<CVorlaDoc> doc_;
};

}  // namespace vorla
