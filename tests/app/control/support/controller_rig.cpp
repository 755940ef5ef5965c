/*
 * Builds the surroundings in which the controller tests drive a real CVorlaView, and reads back
 * what the engine played. ProcessEngine loads the engine once per process with its output captured
 * to a folder; each ControllerRig then assembles a view, a library and recording windows on that
 * shared engine. Tests write small songs, queue them, run the event loop and compare the captured
 * messages. Captures are not cleared between tests, so a test takes monotonicMicros first and asks
 * for what came since.
 */
#include "tests/app/control/support/controller_rig.h"

#include <QTest>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "shared/status_access.h"
#include "tests/engine/support/capture_log.h"

namespace vorla::test {
namespace {

// The library's host: the windows' side (the controller follows the lists by itself).
class QuietHost final : public LibraryHost {
public:
    // Agrees to every question and drops every message, so no test stops at a library prompt.
    bool askYesNo(std::string_view) override { return true; }
    void showMessage(std::string_view) override {}
};

}  // namespace

ProcessEngine& ProcessEngine::get() {
    // Never deleted, so the folder destructors do not run and the folders are registered for
    // removal at exit instead. If the load throws, the static stays uninitialized and the next
    // call tries again.
    static ProcessEngine* engine = [] {
        auto* e = new ProcessEngine;
        for (const ScratchFolder* folder : {&e->captureFolder, &e->songsFolder, &e->runtimeFolder})
            removeAtExit(folder->path());
        // Both variables are set before the load, so the engine finds them from its start.
        setenv("VORLA_MIDI_CAPTURE", e->captureDir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", e->runtimeFolder.path().c_str(), 1);
        if (!e->api.load(VORLA_ENGINE_SO)) throw std::runtime_error(e->api.error());
        return e;
    }();
    return *engine;
}

uint64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before multiplying, so the product cannot overflow a narrower type: 2 s
    // and 500000 ns give 2000500.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Reads the capture afresh on each call. A message stamped exactly at since is included. Times are
// appended to the caller's vector, one per returned message, without clearing it.
std::vector<std::vector<uint8_t>> messagesSince(uint64_t since, std::vector<uint64_t>* times) {
    std::vector<std::vector<uint8_t>> out;
    for (CapturedMessage& m : readCapture(ProcessEngine::get().captureDir, 0)) {
        if (m.micros < since) continue;
        if (times) times->push_back(m.micros);
        out.push_back(std::move(m.bytes));
    }
    return out;
}

std::vector<Note> noteOnsSince(uint64_t since) {
    std::vector<Note> out;
    for (const CapturedMessage& m : readCapture(ProcessEngine::get().captureDir, 0)) {
        if (m.micros < since || m.bytes.size() != 3) continue;
        // The mask drops the channel, so 0x93 counts as a note-on. A note-on with velocity 0 means
        // note-off in MIDI and is left out.
        if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
            out.push_back({m.micros, m.bytes[0], m.bytes[1], m.bytes[2]});
    }
    return out;
}

// Each note starts on the tick where the last one ends. Velocity stops at 127: from 120, ten notes
// give 120 to 127 and then 127 twice more. Note numbers are not limited, so firstNote + count - 1
// must stay within 127.
Bytes noteSong(uint8_t firstNote, int count, uint32_t ticks, uint8_t firstVelocity) {
    TrackBuilder track;
    track.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    for (int i = 0; i < count; ++i) {
        uint8_t note = static_cast<uint8_t>(firstNote + i);
        uint8_t velocity = static_cast<uint8_t>(std::min(127, firstVelocity + i));
        track.event(0, {0x90, note, velocity});
        track.event(ticks, {0x80, note, 0x00});
    }
    track.end();
    return smfFile(0, 480, {track});
}

std::string writeSong(const std::string& name, const Bytes& bytes) {
    std::string path = ProcessEngine::get().scratch + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// Returns 0 for failure; real ids start at 1. Titles and texts remain after a viewer closes, while
// openViewers shrinks.
int RecordingWindows::open(const std::string& text, TextEncoding, const std::string& title) {
    if (failViewers) return 0;
    int id = nextViewerId++;
    openViewers.push_back(id);
    viewerTitles.push_back(title);
    viewerTexts.push_back(text);
    return id;
}

void RecordingWindows::close(int id) {
    openViewers.erase(std::remove(openViewers.begin(), openViewers.end(), id), openViewers.end());
}

// The callbacks hold this object's address, so it must outlive the view.
void RecordingWindows::connectTo(CVorlaView& view) {
    view.setPlayerDisplay(playerOpen ? this : nullptr);
    view.setTextViewers(this);
    view.setCaretSource([this](FocusedList list) { return list == FocusedList::Files ? fileCaret : playCaret; });
    QObject::connect(&view, &CVorlaView::buttonsChanged, &view, [this] { ++buttonChanges; });
    QObject::connect(&view, &CVorlaView::playerWindowWanted, &view, [this, &view] {
        ++shownPlayer;
        playerOpen = true;
        view.setPlayerDisplay(this);
    });
    QObject::connect(&view, &CVorlaView::playerWindowClosing, &view, [this, &view] {
        // Counts a closing only if the player was open, but detaches the face either way.
        if (playerOpen) ++closedPlayer;
        playerOpen = false;
        view.setPlayerDisplay(nullptr);
    });
}

ControllerRig::ControllerRig(uint32_t startMargin, uint32_t endMargin)
    : api(ProcessEngine::get().api), temp(api), access(temp), songArchive(access), prober(api) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    access.load();
    host = std::make_unique<QuietHost>();
    view = std::make_unique<CVorlaView>(api, groups, boxes, &access);
    library = std::make_unique<SongLibrary>(*host, prober, &songArchive, *view->modeTable());
    // Connected before the window steps below, so signals they send are recorded too.
    windows.connectTo(*view);
    view->setLibrary(library.get());
    view->registerCommands(commands);
    view->onCreateWindow();
    view->onInitialUpdate();
    // Changes a copy of the current options, so everything but the margins stays as it was.
    PlaybackOptions options = view->options();
    options.startMargin = startMargin;
    options.endMargin = endMargin;
    view->setOptions(options);
    api.vorRapid(100);
}

// The view shuts down while its library is still attached. The library goes before the view, whose
// mode table it was given, and both go before windows and commands, which the view was connected
// to and which would otherwise be destroyed first.
ControllerRig::~ControllerRig() {
    view->onDestroyWindow();
    view->setLibrary(nullptr);
    library.reset();
    view.reset();
}

int ControllerRig::addSong(const std::string& path) {
    auto item = std::make_unique<SongItem>(path, std::string(displayName(path)));
    item->setModeName("Default");
    int index = library->files().addItem(std::move(item));
    // A negative index means the item was not added; the song's existing entry is looked up by
    // path instead.
    if (index < 0) index = library->files().findPath(path);
    return index;
}

void ControllerRig::playList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) library->plays().addIndex(addSong(path));
}

bool ControllerRig::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Asks the engine to update the time before reading it. Without a status block the answer is 0,
// the same as at a song's start.
uint32_t ControllerRig::currentTime() {
    api.vorUpdateMSTime();
    const StatusBlock* status = view->statusBlock();
    return status ? VOR_STATUS_GET(status, CurrentTime) : 0;
}

}  // namespace vorla::test
