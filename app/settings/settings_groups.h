// The program's settings by owner: one typed group per window or part that shows them, each
// read from the store once and written back the moment it changes (the settings file is replaced
// atomically at once, so a crash after a dialog's OK keeps what OK stored). Every window showing
// a group follows its changed() signal; nothing is held for the exit.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <string>

#include "app/settings/list_looks.h"
#include "app/settings/settings_store.h"

namespace vorla {

// Repeat, the blanks around a song, closing the player at the end and the display interval:
// the controller plays by them.
struct PlaybackOptions {
    uint32_t startMargin = 700;  // milliseconds
    uint32_t endMargin = 700;    // milliseconds
    bool repeat = false;
    bool closeMidiPlayerAtEnd = false;
    uint32_t displayInterval = 55;  // milliseconds; the display timer runs at it (at least every 10)
    bool operator==(const PlaybackOptions&) const = default;
};

// The list file's automatic saving and loading, and the start-up option words of the three
// cases (no file, a list file or several songs, one song).
struct StartupSettings {
    bool autoSave = true;
    bool autoLoad = true;
    bool readOptionOnLoad = false;
    std::array<uint16_t, 3> startupOption{0, 0, 0x11};
    bool operator==(const StartupSettings&) const = default;
};

// Both list windows: the columns shown (bit set of "FileListItem"), each list's font and
// colours, how a file-list entry enters the play list, and the file list's lock.
struct ListSettings {
    uint32_t columns = 15;
    ListAppearance fileList = defaultAppearance(false);
    ListAppearance playList = defaultAppearance(true);
    int selectionType = 0;  // 0 a click adds to the play list, 1 a double-click does
    bool locked = false;
    bool operator==(const ListSettings&) const = default;
};

// The player window's taskbar button (taken when the player opens) and the tray icon.
struct PlayerFrameOptions {
    bool showInTaskbar = false;
    bool showInTray = false;
    bool operator==(const PlayerFrameOptions&) const = default;
};

// The folders the open dialogs start in (the OS's path bytes).
struct FolderSettings {
    std::string listFileDir;
    std::string midiFileDir;
    bool operator==(const FolderSettings&) const = default;
};

// The text viewer's font; an empty face name is the system's fixed font.
struct ViewerFontSettings {
    ListFontDescription font;
    bool operator==(const ViewerFontSettings&) const = default;
};

// Each group's one reading and writing, by the rows of the program's table.
void readGroup(const SettingsStore& store, PlaybackOptions& values);
void writeGroup(SettingsStore& store, const PlaybackOptions& values);
void readGroup(const SettingsStore& store, StartupSettings& values);
void writeGroup(SettingsStore& store, const StartupSettings& values);
void readGroup(const SettingsStore& store, ListSettings& values);
void writeGroup(SettingsStore& store, const ListSettings& values);
void readGroup(const SettingsStore& store, PlayerFrameOptions& values);
void writeGroup(SettingsStore& store, const PlayerFrameOptions& values);
void readGroup(const SettingsStore& store, FolderSettings& values);
void writeGroup(SettingsStore& store, const FolderSettings& values);
void readGroup(const SettingsStore& store, ViewerFontSettings& values);
void writeGroup(SettingsStore& store, const ViewerFontSettings& values);

// The signal of a group (a template cannot declare signals of its own).
class SettingsGroupSignals : public QObject {
    Q_OBJECT
signals:
    // The values changed and are in the settings file.
    void changed();

protected:
    void announce() { emit changed(); }
};

template <class Values>
class SettingsGroup final : public SettingsGroupSignals {
public:
    explicit SettingsGroup(SettingsStore& store) : store_(store) { readGroup(store_, values_); }

    const Values& values() const noexcept { return values_; }
    // New values: written to the store and the settings file at once, then announced. Values
    // equal to the present ones change nothing. False when the file could not be written (the
    // values are taken all the same).
    bool set(const Values& values) {
        if (values == values_) return true;
        values_ = values;
        writeGroup(store_, values_);
        const bool written = store_.flush();
        announce();
        return written;
    }
    // Changes a copy of the values with change(Values&), then sets it.
    template <class Change>
    bool edit(Change&& change) {
        Values copy = values_;
        change(copy);
        return set(copy);
    }

private:
    SettingsStore& store_;
    Values values_;
};

// Every group of the program over one store; the store outlives it.
class SettingsGroups {
public:
    explicit SettingsGroups(SettingsStore& store)
        : playback(store),
          startup(store),
          lists(store),
          playerFrame(store),
          folders(store),
          viewerFont(store),
          store_(store) {}
    SettingsGroups(const SettingsGroups&) = delete;
    SettingsGroups& operator=(const SettingsGroups&) = delete;

    SettingsStore& store() const noexcept { return store_; }

    SettingsGroup<PlaybackOptions> playback;
    SettingsGroup<StartupSettings> startup;
    SettingsGroup<ListSettings> lists;
    SettingsGroup<PlayerFrameOptions> playerFrame;
    SettingsGroup<FolderSettings> folders;
    SettingsGroup<ViewerFontSettings> viewerFont;

private:
    SettingsStore& store_;
};

}  // namespace vorla
