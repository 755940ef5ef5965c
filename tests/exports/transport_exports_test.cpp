// Modes, tone tables and transport through the real .so, on the capture devices and the real
// timer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/mode_table.h"
#include "shared/notifications.h"
#include "shared/status_block.h"
#include "support/engine_library.h"
#include "tests/engine/support/capture_log.h"

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A format-0 image, division 480, of the given track bytes (deltas included) and the end.
Bytes song(Bytes events) {
    // The end-of-track event goes in before the length is taken, because the MTrk length has to
    // count it.
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    uint32_t n = static_cast<uint32_t>(events.size());
    // MIDI files store lengths with the high byte first. Eight bytes of events plus the four of
    // the end give 00 00 00 0C.
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

// Collects what the engine posts. Posting happens on a thread other than the test's, so the list
// is touched only under the mutex.
struct Posts {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, intptr_t>> list;
    // Static, so that it fits a plain function pointer; the object comes back through the context,
    // which the fixture sets to &posts. The third argument is dropped, as the tests compare just
    // the message and lParam.
    static void post(void* context, uint32_t message, uintptr_t, intptr_t lParam) {
        auto* self = static_cast<Posts*>(context);
        std::lock_guard lock(self->mutex);
        self->list.emplace_back(message, lParam);
    }
    // A copy of everything posted so far.
    std::vector<std::pair<uint32_t, intptr_t>> take() {
        std::lock_guard lock(mutex);
        return list;
    }
};

// Reads a status field that may change on another thread while a test polls it. Relaxed order
// makes the single read whole but promises nothing about the order of two fields.
template <class T>
T load(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

// Loads a fresh engine for each test and gives it three modes on three devices. The members are
// ready before the constructor body runs, so the body can already call the exports.
class TransportExports : public ::testing::Test {
protected:
    TransportExports() {
        // This fills in table and status, so it has to come before the lines that write through
        // table.
        EXPECT_EQ(setPointers(&table, &status), 0);
        table->ModeCount = 3;
        table->TimerPeriod = 1;
        const char* names[] = {"GM", "GS", "XG"};
        for (int m = 0; m < 3; ++m) {
            ModeRecord& mode = table->Modes[m];
            std::memset(&mode, 0, sizeof mode);  // the program fills every field
            std::strcpy(mode.Name, names[m]);
            mode.NumberOfPorts = 1;
            // GM, GS and XG get devices 0, 1 and 2, so the device that received a message tells
            // which mode was in use.
            mode.Ports[0].DeviceID = static_cast<uint16_t>(m);
        }
        VorNotificationTarget target{&posts, &Posts::post, nullptr, nullptr};
        setHwnd(&target);
        // Neutral speed, key and volume. The tests work out scaled values from here: at volume 50,
        // a song volume of 100 goes out as 50.
        rapid(100);
        shiftKey(0);
        setVolume(100);
    }
    // Runs while all members still exist. The target must be withdrawn here, since posts is
    // declared after lib and is therefore destroyed before the engine is unloaded.
    ~TransportExports() override {
        unsetMidiData();
        stop();
        setHwnd(nullptr);
    }
    // Returns the result of setMidiData, 0 for a loaded song. Tests pass temporaries as the image
    // and play afterwards, so they count on the engine not needing this memory once the call has
    // returned.
    int32_t loadSong(const Bytes& image, const char* mode) {
        VorMemorySource source{};
        source.data = image.data();
        source.length = static_cast<int32_t>(image.size());
        return setMidiData(&source, mode, nullptr);
    }
    // Polls every 5 ms, for at most 30 seconds, so an engine that hangs fails the test instead of
    // blocking it. A state that comes and goes between two polls can be missed.
    bool waitForState(uint16_t state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (load(status->State) != state && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return load(status->State) == state;
    }
    // The messages captured for one device, in order, without controller 120 (all sound off) on
    // any channel, so the expected lists need not say where the engine silences the ports.
    std::vector<Bytes> sent(int device) {
        std::vector<Bytes> out;
        for (auto& m : capturedBytes(capture.path(), device)) {
            if (!(m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 120)) out.push_back(m);
        }
        return out;
    }

    CaptureFolder capture;  // before the library is loaded
    // Declared before lib, whose initializer takes its path. Destruction runs the other way, so
    // the engine is unloaded before its folder goes.
    ScratchFolder tmp;
    EngineLibrary lib{tmp.path()};
    Posts posts;
    ModeTable* table = nullptr;
    StatusBlock* status = nullptr;

    // These are read from lib.api() and so must stay below lib. decltype takes just the type from
    // the header's declaration; the test does not link against the functions themselves.
    decltype(&vorSetPointers) setPointers = lib.api().vorSetPointers;
    decltype(&vorSetHwnd) setHwnd = lib.api().vorSetHwnd;
    decltype(&vorSetMode) setMode = lib.api().vorSetMode;
    decltype(&vorInit) init = lib.api().vorInit;
    decltype(&vorSetMidiData) setMidiData = lib.api().vorSetMidiData;
    decltype(&vorUnsetMidiData) unsetMidiData = lib.api().vorUnsetMidiData;
    decltype(&vorPlay) play = lib.api().vorPlay;
    decltype(&vorPause) pause = lib.api().vorPause;
    decltype(&vorStop) stop = lib.api().vorStop;
    decltype(&vorStop2) stop2 = lib.api().vorStop2;
    decltype(&vorSeek) seek = lib.api().vorSeek;
    decltype(&vorRapid) rapid = lib.api().vorRapid;
    decltype(&vorSetVolume) setVolume = lib.api().vorSetVolume;
    decltype(&vorShiftKey) shiftKey = lib.api().vorShiftKey;
    decltype(&vorUpdateMSTime) updateMsTime = lib.api().vorUpdateMSTime;
    decltype(&vorSetToneTable) setToneTable = lib.api().vorSetToneTable;
    decltype(&vorGetLastError) lastError = lib.api().vorGetLastError;
    decltype(&vorWriteToMidiFile) writeToMidiFile = lib.api().vorWriteToMidiFile;
};

TEST_F(TransportExports, WithoutASongNothingStarts) {
    EXPECT_EQ(play(), 1);
    // Without a song seek answers 0; the pause test gets 1 for a seek in a loaded one.
    EXPECT_EQ(seek(1000), 0);
    updateMsTime();
    // Bar and beat count from 1, while the time starts at 0.
    EXPECT_EQ(load(status->Bar), 1);
    EXPECT_EQ(load(status->Beat), 1);
    EXPECT_EQ(load(status->CurrentTime), 0u);
    EXPECT_EQ(rapid(250), 250);
    EXPECT_EQ(load(status->Speed), 250);
    // 140 does not show up in the status block, which stays at 100, whereas the speed of 250 and
    // the shift of -7 are taken as given.
    setVolume(140);
    EXPECT_EQ(load(status->Volume), 100);
    shiftKey(-7);
    EXPECT_EQ(load(status->KeyShift), -7);
}

TEST_F(TransportExports, TheModeNamedInAnyCaseServesTheVolume) {
    // The table holds "XG", which is device 2.
    setMode("xg", nullptr);
    ASSERT_EQ(init(), 0);
    setVolume(50);
    EXPECT_TRUE(sent(0).empty());
    // Sixteen messages fit one volume controller per channel, as the test that plays a song lists
    // them in full.
    EXPECT_EQ(sent(2).size(), 16u);

    // A record handed over with the call is used in place of a table entry. No table mode has
    // device 3, so what arrives there must come from this record.
    ModeRecord custom = table->Modes[0];
    custom.Ports[0].DeviceID = 3;
    setMode("<Custom>", &custom);
    ASSERT_EQ(init(), 0);
    setVolume(40);
    EXPECT_EQ(sent(3).size(), 16u);
}

TEST_F(TransportExports, ToneTableResultsAndErrors) {
    const std::string good = tmp.path() + "/good.ltn";
    const std::string bad = tmp.path() + "/bad.ltn";
    {
        // The block closes this stream, so the whole file is on disk before the engine reads it.
        std::ofstream out(good);
        out << "Version 1\n";
        for (int i = 0; i < 129; ++i) out << "0,8\n";
        std::ofstream(bad) << "Version 1\n0\n";
    }
    EXPECT_EQ(setToneTable(0, good.c_str()), 0);
    EXPECT_EQ(setToneTable(0, nullptr), 0);
    // A file that is there but malformed gives 2 and error 7; a missing one gives 1 and error 6.
    EXPECT_EQ(setToneTable(1, bad.c_str()), 2);
    EXPECT_EQ(lastError(), 7u);
    EXPECT_EQ(setToneTable(1, (tmp.path() + "/none.ltn").c_str()), 1);
    EXPECT_EQ(lastError(), 6u);

    // vorInit fails on the mode's tone file.
    table->Modes[1].Ports[0].UseToneFile = 1;
    // From here on, the GS mode itself names the malformed file. init answers 1, not 2, but leaves
    // the same error 7 as the direct call.
    std::snprintf(table->Modes[1].Ports[0].ToneFileName, 260, "%s", bad.c_str());
    setMode("GS", nullptr);
    EXPECT_EQ(init(), 1);
    EXPECT_EQ(lastError(), 7u);
}

TEST_F(TransportExports, ACallThatCanFailLeavesItsOwnErrorOrNone) {
    const std::string bad = tmp.path() + "/bad.ltn";
    std::ofstream(bad) << "Version 1\n0\n";
    const std::string none = tmp.path() + "/none.ltn";
    // One note held for 0x60 = 96 ticks, which is 100 ms at 480 ticks per quarter note and 120
    // beats a minute.
    const Bytes notes = song({0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0});
    struct Row {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        uint32_t error;  // what the caller reads afterwards
    };
    // The rows share one engine and run in this order: the play that succeeds needs the song
    // loaded by the row before it. The first row shows that a call can fail and still leave error
    // 0.
    const std::vector<Row> rows{
        {"a play without a song", [&] { return play(); }, 1, 0},
        {"a load of what is no song",
         [&] {
             return loadSong(Bytes{'x', 'y'}, "GS");
         },
         13, 2},
        {"a load", [&] { return loadSong(notes, "GS"); }, 0, 0},
        {"a play", [&] { return play(); }, 0, 0},
        {"ports that open", [&] { return init(); }, 0, 0},
        {"a tone file that is missing", [&] { return setToneTable(1, none.c_str()); }, 1, 6},
        {"no tone file", [&] { return setToneTable(1, nullptr); }, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Error 7 is set anew before each row, so a 0 read afterwards proves that the call cleared
        // it.
        ASSERT_EQ(setToneTable(1, bad.c_str()), 2);  // an earlier failure
        ASSERT_EQ(lastError(), 7u);
        EXPECT_EQ(r.call(), r.result);
        EXPECT_EQ(lastError(), r.error);
    }
}

TEST_F(TransportExports, ASongPlaysToItsEndOnTheRealTimer) {
    table->Modes[1].Ports[0].InitMode = kInitGS;
    Bytes events;
    for (uint8_t i = 0; i < 30; ++i) {
        // Notes 50 to 79, 20 ticks apart, the first at tick 0. Each is followed on the same tick
        // by a channel volume falling from 100 to 71.
        events.insert(events.end(), {static_cast<uint8_t>(i ? 20 : 0), 0x90, static_cast<uint8_t>(50 + i), 90});
        events.insert(events.end(), {0x00, 0xB0, 7, static_cast<uint8_t>(100 - i)});
    }
    ASSERT_EQ(loadSong(song(events), "gs"), 0) << lastError();
    EXPECT_EQ(load(status->State), kStateStopped);
    // 29 gaps of 20 ticks are 580 ticks. At 500 ms per 480 ticks that is 604 ms, rounded down.
    EXPECT_EQ(load(status->SongLength), 29u * 20 * 500 / 480);
    setVolume(50);
    ASSERT_EQ(play(), 0);
    EXPECT_EQ(load(status->State), kStatePlaying);
    ASSERT_TRUE(waitForState(kStateFinished));

    // First the GS reset that kInitGS asks for, then the volume on all 16 channels, then the song.
    // The lists are compared whole, so an extra or misplaced message fails too.
    std::vector<Bytes> expected{{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}};
    for (uint8_t c = 0; c < 16; ++c) expected.push_back({static_cast<uint8_t>(0xB0 | c), 7, 50});
    for (uint8_t i = 0; i < 30; ++i) {
        expected.push_back({0x90, static_cast<uint8_t>(50 + i), 90});
        // The song's own volumes are halved and rounded down: 99 goes out as 49.
        expected.push_back({0xB0, 7, static_cast<uint8_t>((100 - i) / 2)});
    }
    EXPECT_EQ(sent(1), expected);
    stop2();
    EXPECT_EQ(load(status->State), kStateStopped);

    // The notifications come in the order played. They are posted from their own thread, which
    // may still be at work after the end, so they are gathered until all have come.
    std::vector<std::pair<uint32_t, intptr_t>> notes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        notes.clear();
        for (auto& p : posts.take()) {
            if (p.first == VN_NOTE_ON || p.first == VN_VOLUME) notes.push_back(p);
        }
        // 30 notes and 30 volumes make 60. The deadline ends the wait if some never come, and the
        // count is checked after the loop.
        if (notes.size() >= 60 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(notes.size(), 60u);
    for (uint8_t i = 0; i < 30; ++i) {
        // The key is in the low byte and the velocity starts at bit 8: the first note is 50 + 90 *
        // 256 = 23090.
        EXPECT_EQ(notes[2 * i], (std::pair<uint32_t, intptr_t>{VN_NOTE_ON, (50 + i) | 90 << 8}));
        // The notification carries the volume written in the song, not the halved one sent to the
        // device.
        EXPECT_EQ(notes[2 * i + 1], (std::pair<uint32_t, intptr_t>{VN_VOLUME, 100 - i}));
    }
}

TEST_F(TransportExports, PauseSeekAndStopWhilePlaying) {
    Bytes events;
    // 96 ticks are 100 ms, so the song lasts 9.9 seconds and the seek to 5 seconds lands well
    // inside it.
    for (int i = 0; i < 100; ++i) events.insert(events.end(), {static_cast<uint8_t>(i ? 96 : 0), 0x90, 60, 1});
    ASSERT_EQ(loadSong(song(events), "GM"), 0);
    ASSERT_EQ(play(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pause();
    EXPECT_EQ(load(status->State), kStatePaused);
    // The time is refreshed before each reading; otherwise two equal values would not show that
    // the pause holds.
    updateMsTime();
    const uint32_t at = load(status->CurrentTime);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    updateMsTime();
    EXPECT_EQ(load(status->CurrentTime), at);
    // The same call resumes a paused song.
    pause();
    EXPECT_EQ(load(status->State), kStatePlaying);
    EXPECT_EQ(seek(5'000), 1);
    EXPECT_EQ(load(status->State), kStatePlaying);
    updateMsTime();
    // Playback goes on after the seek, so the time may already be past 5 seconds.
    EXPECT_GE(load(status->CurrentTime), 5'000u);
    stop();
    EXPECT_EQ(load(status->State), kStateStopped);
    // The ports are closed: play opens them again.
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(load(status->State), kStatePlaying);
}

// A format-1 song of 8.4 MB (16 tracks of notes in running status, each track one tick after
// the one before) loads, plays through the device and is written as one format-0 track.
TEST_F(TransportExports, ASongOfEightMegabytesLoadsPlaysAndConverts) {
    constexpr size_t kTracks = 16;
    constexpr size_t kNotes = 175000;  // per track, 3 bytes each in the file
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
    for (size_t t = 0; t < kTracks; ++t) {
        // Track t starts at tick t on channel t and then steps 16 ticks, so merging takes one note
        // from each track in turn. Only this first note carries a status byte.
        Bytes track = {static_cast<uint8_t>(t), static_cast<uint8_t>(0x90 | t), 60, 64};
        track.reserve(kNotes * 3 + 8);
        for (size_t i = 1; i < kNotes; ++i) {
            // The remainder keeps the key below 128, since a higher byte would be read as a
            // status.
            track.insert(track.end(), {static_cast<uint8_t>(kTracks), static_cast<uint8_t>(i % 128), 64});
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        const auto n = static_cast<uint32_t>(track.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        file.insert(file.end(), track.begin(), track.end());
    }
    ASSERT_GT(file.size(), size_t{8} << 20);

    ASSERT_EQ(loadSong(file, "GS"), 0) << lastError();
    // 175,000 notes of 16 ticks at 480 ticks per quarter note and 120 beats a minute.
    EXPECT_EQ(load(status->SongLength), static_cast<uint32_t>(((kNotes - 1) * kTracks + kTracks - 1) * 500 / 480));
    ASSERT_EQ(play(), 0);
    // The first notes come one track after the other.
    std::vector<Bytes> notes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notes.size() < 20 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // sent() returns the whole capture each time, so the list is rebuilt, not added to.
        notes.clear();
        for (Bytes& m : sent(1)) {
            if ((m[0] & 0xF0) == 0x90) notes.push_back(std::move(m));
        }
    }
    stop();
    ASSERT_GE(notes.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const size_t t = i % kTracks;
        // The first 16 notes have key 60. Notes 16 to 19 are the second ones of tracks 0 to 3,
        // with key 16 / 16 = 1.
        const uint8_t key = i < kTracks ? 60 : static_cast<uint8_t>(i / kTracks);
        EXPECT_EQ(notes[i], (Bytes{static_cast<uint8_t>(0x90 | t), key, 64})) << i;
    }

    ScratchFolder out;
    const std::string path = out.path() + "/big.mid";
    ASSERT_EQ(writeToMidiFile(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every event now carries its status: 4 bytes a note; each track's first note waits for its
    // predecessor's, so all deltas but the first stay one byte.
    const size_t trackLength = kTracks * kNotes * 4 + 4;
    // 22 is the 14-byte file header plus the 8 bytes of the track's tag and length.
    ASSERT_GE(written.size(), 22 + trackLength);
    // The file runs on past the track to a multiple of 32768, so the track's end is found from its
    // length field, not from the file size.
    EXPECT_EQ(written.size() % 32768, 0u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1}));
    const uint32_t length =
        uint32_t(written[18]) << 24 | uint32_t(written[19]) << 16 | uint32_t(written[20]) << 8 | written[21];
    EXPECT_EQ(length, trackLength);
    EXPECT_EQ(Bytes(written.begin() + 22 + trackLength - 3, written.begin() + 22 + trackLength),
              (Bytes{0xFF, 0x2F, 0x00}));
}

}  // namespace
}  // namespace vorla::test
