// One controller on the real engine, playing into the capture devices, with recording windows
// around it: the fixture of the controller's tests and its benchmark.
#pragma once

#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/archive/archive_access.h"
#include "app/commands/command_handlers.h"
#include "app/control/view_hooks.h"
#include "app/control/vorla_view.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/library/song_library.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/settings_groups.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/engine/support/smf_builder.h"
#include "tests/support/scratch_folder.h"

namespace vorla::test {

// The process's engine: loaded once with the capture devices and a private temp folder.
struct ProcessEngine {
    static ProcessEngine& get();
    // The engine lives as long as the process, and with it these folders.
    ScratchFolder captureFolder{"vorla-control-capture"};
    ScratchFolder songsFolder{"vorla-control-songs"};
    ScratchFolder runtimeFolder{"vorla-control-run"};
    EngineApi api;
    std::string captureDir = captureFolder.path();
    std::string scratch = songsFolder.path();  // a folder for this process's song files
};

// Microseconds on the clock the capture devices stamp their messages with.
uint64_t monotonicMicros();

struct Note {
    uint64_t micros;
    uint8_t status;  // 0x90 | channel
    uint8_t note;
    uint8_t velocity;
};
// The note-ons (velocity > 0) Capture 0 received since `since`.
std::vector<Note> noteOnsSince(uint64_t since);
// Every message Capture 0 received since `since`.
std::vector<std::vector<uint8_t>> messagesSince(uint64_t since, std::vector<uint64_t>* times = nullptr);

// A format-0 song at 120 bpm, 480 ticks a quarter: `count` notes of `ticks` each, one after
// another on channel 0, note numbers from `firstNote`, velocities from `firstVelocity` up.
Bytes noteSong(uint8_t firstNote, int count, uint32_t ticks, uint8_t firstVelocity = 100);
// Writes bytes to a new file under the process's scratch folder; returns its path.
std::string writeSong(const std::string& name, const Bytes& bytes);

// What the windows and the player face saw: the rig connects the controller's signals to it
// and hands it in as the player's face (while playerOpen) and the text viewers.
class RecordingWindows final : public TextViewers, public PlayerDisplay {
public:
    struct Event {
        std::string kind;  // "changed", "loaded", "note", "progress", "refresh", "tick"
        int value = 0;
        bool onGuiThread = true;
    };

    bool playerOpen = true;
    int fileCaret = -1;
    int playCaret = -1;
    std::vector<Event> events;
    std::vector<int> openViewers;
    std::vector<std::string> viewerTitles;
    std::vector<std::string> viewerTexts;
    int nextViewerId = 1;
    bool failViewers = false;
    int buttonChanges = 0;
    int closedPlayer = 0;
    int shownPlayer = 0;
    PlayerDisplay* faceOverride = nullptr;  // another face to show instead of this one
    QThread* guiThread = QThread::currentThread();

    // Wires the controller to these windows, as the program wires its own.
    void connectTo(CVorlaView& view);

    // TextViewers
    int open(const std::string& text, TextEncoding, const std::string& title) override;
    void close(int id) override;
    // For the tests that close a viewer as its user would.
    void closeTextViewer(int id) { close(id); }

    // PlayerDisplay: recorded, or handed to faceOverride when a test set one.
    void songChanged(const SongItem* song) override {
        if (faceOverride) return faceOverride->songChanged(song);
        record("changed");
    }
    void songLoaded(const SongItem& song, const StatusBlock& status) override {
        if (faceOverride) return faceOverride->songLoaded(song, status);
        record("loaded");
    }
    void playListChanged() override {
        if (faceOverride) faceOverride->playListChanged();
    }
    bool displayTick(const StatusBlock& status) override { return faceOverride && faceOverride->displayTick(status); }
    void noteOn(int port, int channel, int velocity) override {
        if (faceOverride) return faceOverride->noteOn(port, channel, velocity);
        record("note", velocity);
    }
    void progressText(std::string_view text) override {
        if (faceOverride) return faceOverride->progressText(text);
        record("progress");
    }
    void refresh() override {
        if (faceOverride) return faceOverride->refresh();
        record("refresh");
    }
    void playStateChanged(bool playing) override {
        if (faceOverride) faceOverride->playStateChanged(playing);
    }

private:
    void record(const char* kind, int value = 0) {
        events.push_back({kind, value, QThread::currentThread() == guiThread});
    }
};

// The controller with a library, an archive access and recording windows; margins short unless
// a test sets them.
struct ControllerRig {
    explicit ControllerRig(uint32_t startMargin = 40, uint32_t endMargin = 40);
    ~ControllerRig();

    // Adds a song file to the file list under mode "Default"; its file-list index.
    int addSong(const std::string& path);
    // Adds the songs and puts every one into the play list.
    void playList(const std::vector<std::string>& paths);
    // Waits (running the event loop) until done() holds; false after timeoutMs.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);
    SongItem* entry(int position) { return library->plays().getItem(position); }
    uint32_t currentTime();
    // Runs a command the controller registered, as its menu item or button does.
    bool run(int id) { return commands.run(id); }

    EngineApi& api;
    MemorySettingsStore settings;
    SettingsGroups groups{settings};
    ScriptedMessageBoxes boxes;
    archive::EngineTempFolder temp;
    archive::ArchiveAccess access;
    FilesSongArchive songArchive;
    EngineSongProber prober;
    std::unique_ptr<LibraryHost> host;
    std::unique_ptr<CVorlaView> view;
    std::unique_ptr<SongLibrary> library;
    RecordingWindows windows;
    CommandHandlers commands;  // the controller's, as the program's main frame holds them
};

}  // namespace vorla::test
