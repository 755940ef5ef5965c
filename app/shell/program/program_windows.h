// The program's windows around the controller: the main frame with the two list windows, the
// tray icon, the player window and the text viewers. The controller's signals are connected to
// them at start-up, and the list windows' signals; the library reaches them as its LibraryHost.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <map>
#include <memory>

#include "app/commands/command_handlers.h"
#include "app/control/view_hooks.h"
#include "app/library/library_services.h"
#include "app/library/song_library.h"
#include "shared/mode_table.h"

class QWidget;

namespace vorla {

class CMainFrame;
class CVorlaView;
class FileListWindow;
class ListFrame;
class MessageBoxes;
class PlayListWindow;
class SettingsGroups;
class SettingsStore;
class SongLibrary;
class SongProber;
class SongArchive;
class TextViewerWindows;
class TrayIcon;
struct EngineApi;
namespace archive {
class ArchiveAccess;
}

class CMpFrame;
class EngineMidiDevices;
class DesktopRemote;
class RefreshStepWindow;
class SongPropertiesWindows;
class ControllerPlayerCommands;
class PlayerFaceDisplay;

class ProgramWindows final : public QObject, public LibraryHost {
    Q_OBJECT
public:
    // Creates the controller, the library on its mode table, the main frame and the lists.
    // Everything passed stays the caller's and outlives this object.
    ProgramWindows(EngineApi& api, SettingsGroups& settings, MessageBoxes& boxes, archive::ArchiveAccess* archive);
    ~ProgramWindows() override;

    CVorlaView& view() const noexcept { return *view_; }
    SongLibrary& library() const noexcept { return *library_; }
    CMainFrame& frame() const noexcept { return *frame_; }
    TrayIcon& tray() const noexcept { return *tray_; }
    FileListWindow& fileList() const noexcept { return *fileList_; }
    PlayListWindow& playList() const noexcept { return *playList_; }
    QWidget* playerWindow() const;
    // The commands of the main frame's menu bar and accelerators, its buttons and the tray: every
    // owner (the frame, the controller, these windows, the application) registers its own.
    CommandHandlers& commands() noexcept { return commands_; }
    // A list file dropped or pasted into a list.
    std::function<void(const std::string&)> openList;

    // The controller as the desktop's media keys reach it (published when there is a session bus).
    DesktopRemote& desktopRemote() const noexcept { return *remote_; }
    // The player window's commands over the controller.
    ControllerPlayerCommands& playerCommands() const noexcept { return *playerCommands_; }

    // The properties windows open now, oldest first.
    SongPropertiesWindows& propertiesWindows() const noexcept { return *properties_; }

    // At start the file list has the keyboard focus, its caret on its selected or first entry,
    // so that Play, the cursor keys, Space and the tray's PLAY work before any click.
    void focusFileListAtStart();

    // The controller's window goes: store what it keeps, close the viewers and the player.
    void destroyWindow();

    // The caret entry of a list, -1 when it has none.
    int caretEntry(FocusedList list);
    // Moves the play list's caret (and selection) to position.
    void setPlayListCaret(int position);

    // LibraryHost
    void repaintFileList() override;  // also from the length worker's thread
    bool askYesNo(std::string_view question) override;
    void showMessage(std::string_view text) override;
    void fileListChanged() override;
    void playListChanged() override;
    void processPendingMessage() override;
    void showStepText(std::string_view text) override;
    bool longWorkProgress(std::string_view text, size_t done) override;
    void longWorkEnded() override;
    void closeProperties(const SongItem* item) override;

    // "プロパティ..." of a list's entry.
    void showProperties(ListKind list, int row);

private:
    // The controller's signals and questions, wired once.
    void connectController();
    // The list windows' signals, wired once.
    void connectLists();
    void stringSearch();
    void focusNextPane(bool forward);
    void lockChanged(bool locked);
    // The controller's wishes.
    void buttonsChanged();
    void showPlayerWindow();
    void closePlayerWindow();
    bool editModes(int commandId, ModeTable& table);
    // The song in play may have changed: its rows are drawn again, the tips name it.
    void songInPlayChanged();
    void otherSettingsCommand();
    // The lists show the list settings group as it is now.
    void takeListSettings();
    void designCommand();
    // The open player takes the design the store holds now.
    void reloadPlayerDesign();
    void registerCommands();
    void addFilesCommand(int id);
    void refreshCommand();
    void openProperties(SongItem* entry);

    EngineApi& api_;
    SettingsGroups& groups_;
    SettingsStore& settings_;
    MessageBoxes& boxes_;
    ModeTable fallbackModes_{};
    // Before the windows whose items run them, so it goes after them.
    CommandHandlers commands_;
    std::unique_ptr<CVorlaView> view_;
    std::unique_ptr<SongProber> prober_;
    std::unique_ptr<SongArchive> songArchive_;
    std::unique_ptr<SongLibrary> library_;
    std::unique_ptr<EngineMidiDevices> devices_;
    std::unique_ptr<SongPropertiesWindows> properties_;
    QPointer<RefreshStepWindow> stepWindow_;
    std::unique_ptr<QProgressDialog> longWork_;  // shown once the long work took a second
    QElapsedTimer longWorkClock_;
    std::unique_ptr<CMainFrame> frame_;
    FileListWindow* fileList_ = nullptr;
    PlayListWindow* playList_ = nullptr;
    ListFrame* fileFrame_ = nullptr;
    ListFrame* playFrame_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<ControllerPlayerCommands> playerCommands_;
    QPointer<CMpFrame> player_;
    QPointer<CMpFrame> closingPlayer_;  // closed, waiting for its deferred deletion
    std::unique_ptr<PlayerFaceDisplay> display_;
    std::unique_ptr<TextViewerWindows> textViewers_;
    // The player on the session bus (media keys, the desktop's player widgets), when there is one.
    std::unique_ptr<DesktopRemote> remote_;
    bool destroyed_ = false;
    QString tip_;                // the tray's and the player's tip as last set
    uint32_t shownColumns_ = 0;  // the lists' "FileListItem" bit set
};

}  // namespace vorla
