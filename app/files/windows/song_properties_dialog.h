// The MIDI file properties window (dialog 142, opened by command 32812): one entry of the file
// list with its title, mode (a mode of its own included) and volume to edit, the facts read from
// its file, its playing time to recalculate, and its related files.
//
// Modeless, one window per entry, made by SongPropertiesWindows:
//
//     SongPropertiesWindows windows(services);
//     windows.open(item);            // a new window, or the entry's window brought to the top
//     windows.closeForEntry(&item);  // the entry is leaving the list
//     windows.closeAll();            // the list is replaced
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/message_boxes.h"
#include "app/files/song_properties.h"
#include "app/modes/port_setup.h"
#include "shared/mode_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace vorla {

class SongItem;
class SongProber;
namespace archive {
class ArchiveAccess;
}

// What the windows use; every reference stays the caller's and must outlive the windows.
struct SongPropertiesServices {
    const ModeTable* modes = nullptr;            // the program's table: the names, the modes to copy from
    SongProber* prober = nullptr;                // the engine's title and length probes
    archive::ArchiveAccess* archives = nullptr;  // null: archive members have no file
    const MidiDevices* devices = nullptr;        // for the own mode's settings
    MessageBoxes* messages = nullptr;
    // Shows a related file's bytes (as read, CP932 or UTF-8) in a text viewer under the window
    // title (UTF-8); false when no viewer could be made.
    std::function<bool(const std::string& bytes, const std::string& title)> openTextViewer;
    // OK changed the entry: the file list redraws it and the player refreshes its display.
    std::function<void(SongItem& entry)> entryChanged;
    // A properties window was made / is going: the main frame's list of tool windows.
    std::function<void(QWidget* window)> windowOpened;
    std::function<void(QWidget* window)> windowClosed;
};

class SongPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // A top-level window (the desktop is its parent); deletes itself when closed.
    SongPropertiesDialog(SongItem& entry, const SongPropertiesServices& services);
    ~SongPropertiesDialog() override;

    SongItem& entry() const { return entry_; }
    const ModeChoice& modeChoice() const { return *choice_; }
    // The related-files menu, built on its first use.
    QMenu* relatedFilesMenu();

    void accept() override;

private:
    void showFileFacts();
    void chooseMode(int index);
    void editOwnMode();
    void recalculate();
    void showRelatedFiles();
    void openRelatedFile(const std::string& name);
    void showTime();

    SongItem& entry_;
    SongPropertiesServices services_;
    std::unique_ptr<ModeChoice> choice_;
    QMenu* relatedMenu_ = nullptr;
    bool relatedBuilt_ = false;

    QLineEdit* title_;
    QComboBox* mode_;
    QPushButton* ownMode_;
    QScrollBar* volume_;
    QLabel* volumeText_;
    QLabel* time_;
    QPushButton* related_;
    QLabel* modified_;
    QLabel* size_;
    QPlainTextEdit* information_;
};

class SongPropertiesWindows {
public:
    explicit SongPropertiesWindows(SongPropertiesServices services) : services_(std::move(services)) {}
    ~SongPropertiesWindows();
    SongPropertiesWindows(const SongPropertiesWindows&) = delete;
    SongPropertiesWindows& operator=(const SongPropertiesWindows&) = delete;

    // True when a window shows the entry: the entry's window raised, or a new one.
    bool open(SongItem& entry);
    // Closes the window of the entry, if one is open.
    void closeForEntry(const SongItem* entry);
    void closeAll();
    // The open windows, oldest first.
    std::vector<SongPropertiesDialog*> windows() const;

private:
    SongPropertiesServices services_;
    std::vector<QPointer<SongPropertiesDialog>> open_;
};

}  // namespace vorla
