// Stand-ins for what surrounds the library core in the program: the windows and controller, the
// clipboard, a prober reading small text files, and scratch folders.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/library/library_services.h"
#include "app/library/song_library.h"
#include "shared/mode_table.h"
#include "tests/support/scratch_folder.h"

namespace vorla::test {

// Records what the library tells the windows and the controller. Questions are answered from answers (Yes when it
// runs out). Texts are kept as UTF-8.
class RecordingHost : public LibraryHost, public LibraryPlayback {
public:
    bool askYesNo(std::string_view question) override;
    void showMessage(std::string_view text) override;
    void fileListEmptinessChanged(bool empty) override { events.push_back(empty ? "files empty" : "files filled"); }
    void playListEmptinessChanged(bool empty) override { events.push_back(empty ? "plays empty" : "plays filled"); }
    void repaintFileList() override { repaints.fetch_add(1); }
    void fileListChanged() override { ++fileListChanges; }
    void processPendingMessage() override { ++pendingMessages; }
    // The progress window of long work: counted; Cancel pressed when cancelLongWork is set.
    bool longWorkProgress(std::string_view, size_t) override {
        ++longWorkCalls;
        return !cancelLongWork;
    }
    void showStepText(std::string_view text) override;
    void closeProperties(const SongItem* item) override { closedProperties.push_back(item); }
    bool isCurrentSong(const SongItem& item) const override { return &item == current; }
    void releaseCurrentSong() override;

    std::deque<bool> answers;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> events;
    std::vector<std::string> steps;
    std::vector<const SongItem*> closedProperties;
    std::atomic<int> repaints{0};
    int pendingMessages = 0;
    int longWorkCalls = 0;
    bool cancelLongWork = false;
    int fileListChanges = 0;
    const SongItem* current = nullptr;
    // The path of the current song when it was released (the item still existed then).
    std::vector<std::string> released;
};

// A song file for FakeProber: "SONG", title, memo, system type, seconds, one per line.
std::string fakeSong(const std::string& title, int seconds = 60, int systemType = 0, const std::string& memo = "");

// Reads FakeSong files; any other file is not a song.
class FakeProber : public SongProber {
public:
    std::optional<TitleProbe> probeTitle(const std::string& file) override;
    int32_t probeLength(const std::string& file) override;
    std::atomic<int> titleCalls{0};
    std::atomic<int> lengthCalls{0};
    // When set, every file measures this long (set before the worker runs).
    std::optional<int32_t> anyLength;
    // Runs inside probeLength (the length worker's thread), for tests that interleave.
    std::function<void(const std::string&)> onLength;
};

class MemoryClipboard : public Clipboard {
public:
    bool open() override;
    void close() override { ++closes; }
    bool empty() override;
    std::optional<std::string> data() override { return content; }
    bool setData(const std::string& block) override;

    std::optional<std::string> content;
    bool failOpen = false, failEmpty = false, failSet = false;
    int opens = 0, closes = 0;
};

// The four built-in modes.
ModeTable BuiltInModes();

std::string readWholeFile(const std::string& path);

// A library over a RecordingHost, a FakeProber and the built-in modes, no archive support,
// a fixed shuffle seed and a worker that does not pause.
struct LibraryFixture {
    explicit LibraryFixture(SongArchive* archive = nullptr, SongProber* prober = nullptr);
    RecordingHost host;
    FakeProber fakeProber;
    ModeTable modes = BuiltInModes();
    SongLibrary library;
    FileList& files() { return library.files(); }
    PlayList& plays() { return library.plays(); }
    // Adds items with these paths (titles "T<path>"), outside a bulk run.
    void addPaths(const std::vector<std::string>& paths);
    std::vector<std::string> filePaths() const;
    std::vector<std::string> playPaths() const;
};

}  // namespace vorla::test
