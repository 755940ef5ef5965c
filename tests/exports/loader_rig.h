// A loaded engine library for the loading and writer tests: capture devices, a mode table with
// one mode "GS" on Capture 0, a notification target that records what was sent, and a folder
// for song files. The converter plug-in is the test one, or none.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shared/cp932.h"
#include "shared/mode_table.h"
#include "shared/notifications.h"
#include "shared/status_block.h"
#include "support/engine_library.h"
#include "tests/engine/support/capture_log.h"

namespace vorla::test {

using Bytes = std::vector<uint8_t>;

struct Sent {
    uint32_t message;
    std::string text;  // progress texts as UTF-8; the WRD text up to its 0x1A
    bool operator==(const Sent&) const = default;
};

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A format-0 file: one note and the end of the track, division 480.
inline Bytes format0Song() {
    return {'M', 'T', 'h', 'd', 0,    0,    0,    6,    0,    0,    0,    1,    0x01, 0xE0, 'M',  'T',  'r', 'k',
            0,   0,   0,   13,  0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
}

// A format-0 file of exactly size bytes (at least 32): a text event fills it up.
inline Bytes format0OfSize(size_t size) {
    size_t text = size - 22 - 6 - 4;  // header and track header, event head and length, end
    Bytes track = {
        0x00, 0xFF, 0x01, uint8_t(0x80 | (text >> 14)), uint8_t(0x80 | ((text >> 7) & 0x7F)), uint8_t(text & 0x7F)};
    track.insert(track.end(), text, 'x');
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0x60, 'M', 'T', 'r', 'k'};
    out.reserve(size);  // sized first: GCC 12 -O3 warns falsely about the growing insert
    uint32_t n = static_cast<uint32_t>(track.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// Two tracks: a tempo track and a note track, division 96.
inline Bytes format1Song() {
    return {'M', 'T', 'h', 'd', 0,    0,    0,    6,    0,    1,    0,    2,    0x00, 0x60, 'M',  'T',  'r', 'k',
            0,   0,   0,   11,  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00, 'M',  'T', 'r',
            'k', 0,   0,   0,   12,   0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
}

inline Bytes withPrefix(Bytes song) {
    song.insert(song.begin(), 128, 0x55);
    return song;
}

// An RCP file with one track holding one note; the header may name setup files.
inline Bytes rcpSong(const std::string& cm6 = "", const std::string& gsd = "") {
    Bytes f(0x586, 0x20);
    std::memcpy(f.data(), "RCM-PC98V2.0(C)COME ON MUSIC\r\n", 30);
    f[0x1C0] = 48;  // timebase
    f[0x1E7] = 0;
    f[0x1C1] = 120;  // tempo
    f[0x1C2] = 4;
    f[0x1C3] = 4;
    std::memcpy(f.data() + 0x1C6, cm6.data(), std::min<size_t>(cm6.size(), 13));
    std::memcpy(f.data() + 0x1D6, gsd.data(), std::min<size_t>(gsd.size(), 13));
    f[0x1E6] = 1;  // one track
    Bytes track(44, 0);
    track[4] = 0;  // channel 1
    Bytes events = {60, 48, 40, 100, 0xFE, 0, 0, 0};
    track.insert(track.end(), events.begin(), events.end());
    track[0] = static_cast<uint8_t>(track.size());
    track[1] = static_cast<uint8_t>(track.size() >> 8);
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

// A G36 file with one track holding one note.
inline Bytes g36Song() {
    Bytes f(0xC98, 0x20);
    std::memcpy(f.data(), "COME ON MUSIC RECOMPOSER RCP3.0", 31);
    f[31] = 0;
    f[0x208] = 1;
    f[0x209] = 0;
    f[0x20A] = 48;
    f[0x20B] = 0;
    f[0x20C] = 120;
    f[0x20D] = 0;
    f[0x20E] = 4;
    f[0x20F] = 4;
    Bytes track(46, 0);
    track[6] = 0;
    Bytes events = {60, 100, 48, 0, 40, 0, 0xFE, 0, 0, 0, 0, 0};
    track.insert(track.end(), events.begin(), events.end());
    uint32_t n = static_cast<uint32_t>(track.size());
    for (int i = 0; i < 4; ++i) track[size_t(i)] = static_cast<uint8_t>(n >> (8 * i));
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

class LoadRig {
public:
    // plugin: the converter plug-in to load, "" for none.
    explicit LoadRig(const std::string& plugin = "") {
        setenv("VORLA_SMFK_PLUGIN", plugin.c_str(), 1);
        lib = std::make_unique<EngineLibrary>(tmp.path());
        setPointers = lib->api().vorSetPointers;
        setHwnd = lib->api().vorSetHwnd;
        setMidiData = lib->api().vorSetMidiData;
        unsetMidiData = lib->api().vorUnsetMidiData;
        lastError = lib->api().vorGetLastError;
        writeToMidiFile = lib->api().vorWriteToMidiFile;
        getTmpDir = lib->api().vorGetTmpDir;
        finish = lib->api().vorFinish;

        if (setPointers(&modes, &status) != 0) throw std::runtime_error("vorSetPointers failed");
        modes->ModeCount = 1;
        modes->TimerPeriod = 1;
        ModeRecord& m = modes->Modes[0];
        std::strcpy(m.Name, "GS");
        m.NumberOfPorts = 1;
        for (auto& p : m.Ports) p.DeviceID = kDeviceOff;
        m.Ports[0].DeviceID = 0;
        m.Ports[0].InitMode = kInitOff;
        target = {this, nullptr, &LoadRig::onSend, nullptr};
        setHwnd(&target);
    }
    ~LoadRig() {
        if (unsetMidiData) unsetMidiData();
        if (finish) finish();
    }

    std::string songPath(const std::string& name) const { return songs.path() + "/" + name; }
    std::string write(const std::string& name, const Bytes& bytes) const {
        writeBytes(songPath(name), bytes);
        return songPath(name);
    }
    std::string tempFolder() const {
        char buffer[4096] = {};
        getTmpDir(buffer);
        return buffer;
    }
    int32_t loadPath(const std::string& path) { return setMidiData(path.c_str(), "GS", nullptr); }
    int32_t loadMemory(const Bytes& bytes) {
        VorMemorySource source{};
        source.data = bytes.data();
        source.length = static_cast<int32_t>(bytes.size());
        return setMidiData(&source, "GS", nullptr);
    }
    // The loaded song as the writer puts it out.
    Bytes written() {
        std::string out = songPath("written.mid");
        if (writeToMidiFile(out.c_str()) != 0) throw std::runtime_error("vorWriteToMidiFile failed");
        return readBytes(out);
    }
    std::vector<std::vector<uint8_t>> captured(int device = 0) const { return capturedBytes(capture.path(), device); }

    ScratchFolder tmp;    // the engine's temp root
    ScratchFolder songs;  // song and companion files
    CaptureFolder capture;
    std::unique_ptr<EngineLibrary> lib;
    ModeTable* modes = nullptr;
    StatusBlock* status = nullptr;
    std::vector<Sent> sent;
    const uint8_t* wrdPointer = nullptr;

    int32_t (*setPointers)(VorModeTable**, VorStatusBlock**) = nullptr;
    void (*setHwnd)(const VorNotificationTarget*) = nullptr;
    int32_t (*setMidiData)(const void*, const char*, const VorModeRecord*) = nullptr;
    void (*unsetMidiData)() = nullptr;
    uint32_t (*lastError)() = nullptr;
    int32_t (*writeToMidiFile)(const char*) = nullptr;
    int32_t (*getTmpDir)(char*) = nullptr;
    int32_t (*finish)() = nullptr;

private:
    static intptr_t onSend(void* context, uint32_t message, uintptr_t, intptr_t lParam) {
        auto* rig = static_cast<LoadRig*>(context);
        std::string text;
        if (message == VN_PROGRESS) text = cp932::toUtf8(reinterpret_cast<const char*>(lParam));
        if (message == VN_WRD_TEXT) {
            rig->wrdPointer = reinterpret_cast<const uint8_t*>(lParam);
            for (const uint8_t* p = rig->wrdPointer; *p != 0x1A; ++p) text.push_back(static_cast<char>(*p));
        }
        rig->sent.push_back({message, text});
        return 0;
    }
    VorNotificationTarget target{};
};

}  // namespace vorla::test
