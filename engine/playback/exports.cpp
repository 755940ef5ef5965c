// The engine's exported functions: each checks its arguments and calls one engine operation.
// No exception crosses the C boundary: one escaping is answered with the export's failure result
// (and error 1, the only thing an engine operation can throw for being out of memory).
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "engine/formats/song_probe.h"
#include "engine/platform/alsa_device.h"
#include "engine/platform/fluid_synth_device.h"
#include "engine/playback/engine.h"
#include "engine/playback/errors.h"
#include "engine/playback/offline_render.h"
#include "shared/file_info.h"
#include "shared/notifications.h"
#include "shared/vorla95.h"

using vorla::engine;

namespace {

template <class R, class F>
R guarded(R onFailure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // engine() may be the very call that threw: a constructor that fails leaves the once flag
        // unset, so this line tries to build the engine again. The inner try swallows a second
        // failure; without it the exception would leave a noexcept function and end the process.
        try {
            engine().setError(vorla::kErrNoMemory);
        } catch (...) {
        }
        return onFailure;
    }
}

template <class F>
void guardedVoid(F&& body) noexcept {
    try {
        body();
    } catch (...) {
        try {
            engine().setError(vorla::kErrNoMemory);
        } catch (...) {
        }
    }
}

// For the calls that can fail: each starts with no error stored, so that what the caller reads
// after it is this call's own failure, or 0, never a number an earlier call left behind.
template <class R, class F>
R reporting(R onFailure, F&& body) noexcept {
    // The clearing sits inside the guarded body because engine() can throw too. An exception from
    // body then overwrites the 0 with error 1.
    return guarded(onFailure, [&] {
        engine().setError(0);
        return body();
    });
}

constexpr uint16_t kDllVersion = 0x30B;  // major 3, minor 11
constexpr const char kDllSuffix[] = "-F";

// Library attach and detach.
__attribute__((constructor)) void attachEngine() {
    // A failure here does not stop the library from loading: the next export that calls engine()
    // tries the construction again.
    guardedVoid([] { engine(); });
}
// If the engine was never created, the delete inside acts on a null pointer and does nothing.
__attribute__((destructor)) void detachEngine() { vorla::destroyEngine(); }

}  // namespace

extern "C" {

// Any nonzero mode is handed back unchanged; 0 asks for the 16-bit timer and is answered with 0,
// the same value a failure gives.
VOR_EXPORT int32_t vorSetTimerMode32(int32_t mode32) {
    return guarded(0, [&] { return engine().setTimerMode32(mode32); });
}

// Calling again returns the same two blocks but puts Speed and Volume back to 100. Either argument
// may be null when the caller does not want that block.
VOR_EXPORT int32_t vorSetPointers(VorModeTable** modeTable, VorStatusBlock** statusBlock) {
    return reporting(1, [&] { return engine().setPointers(modeTable, statusBlock); });
}

// Null removes the target. The call waits for posts still running on other threads, so the caller
// can free the old context once it returns.
VOR_EXPORT void vorSetHwnd(const VorNotificationTarget* target) {
    guardedVoid([&] { engine().notifier.setTarget(target); });
}

VOR_EXPORT int32_t vorInit(void) {
    // The tone tables of the current mode are loaded before the ports.
    return reporting(1, [] { return engine().init(); });
}

VOR_EXPORT int32_t vorFinish(void) {
    // The sequencer is stopped (play state 0) before the ports close.
    return guarded(0, [] { return engine().finish(); });
}

// The answer is 1 whatever happened: a name that matches no mode selects mode 0 and is not
// reported.
VOR_EXPORT int32_t vorSetMode(const char* modeName, const VorModeRecord* customMode) {
    guardedVoid([&] { engine().setMode(modeName, customMode); });
    return 1;
}

VOR_EXPORT int32_t vorSetMidiData(const void* source, const char* modeName, const VorModeRecord* customMode) {
    // A null source is a song that cannot be found (error 5, result 1).
    return reporting(1, [&] { return engine().setMidiData(source, modeName, customMode); });
}

VOR_EXPORT void vorUnsetMidiData(void) {
    guardedVoid([] { engine().unsetMidiData(); });
}

VOR_EXPORT int32_t vorPlay(void) {
    return reporting(1, [] { return engine().play(); });
}

VOR_EXPORT void vorPause(void) {
    // The 0 only gives the template a result type and is dropped. A pause that fails shows up
    // solely in the stored error number, which is why this void call uses reporting.
    reporting(0, [] {
        engine().pause();
        return 0;
    });
}

// Stops the sequencer and then closes the ports, whereas vorStop2 leaves them open.
VOR_EXPORT void vorStop(void) {
    guardedVoid([] { engine().stop(); });
}

VOR_EXPORT void vorStop2(void) {
    guardedVoid([] { engine().stopKeepingPorts(); });
}

VOR_EXPORT int32_t vorSeek(int32_t milliseconds) {
    return reporting(0, [&] { return engine().seek(milliseconds); });
}

VOR_EXPORT int16_t vorRapid(int16_t percent) {
    // If the call throws, the caller gets its own percentage back.
    return guarded<int16_t>(percent, [&] { return engine().sequencer.setSpeed(percent); });
}

VOR_EXPORT void vorSetVolume(int32_t percent) {
    guardedVoid([&] { engine().sequencer.setVolume(percent); });
}

VOR_EXPORT void vorShiftKey(int16_t semitones) {
    guardedVoid([&] { engine().sequencer.shiftKey(semitones); });
}

VOR_EXPORT void vorUpdateMSTime(void) {
    guardedVoid([] { engine().updateMsTime(); });
}

VOR_EXPORT int32_t vorSetToneTable(int32_t portIndex, const char* toneFile) {
    // 3 is the tone table's own out-of-memory result, so an exception and a reported lack of
    // memory look alike to the caller.
    return reporting(3, [&] { return engine().setToneTable(portIndex, toneFile); });
}

VOR_EXPORT void vorMidiOutLongMsg(CPortData* entry, const uint8_t* bytes, uint16_t length) {
    // The pointer is checked against the table's own entries before anything is touched.
    guardedVoid([&] { engine().ports.longMsg(entry, bytes, length); });
}

VOR_EXPORT int32_t vorShowErrorMessage(void) {
    // This must stay guarded: reporting would clear the stored number before the message is built
    // from it, and the user would see the empty text of error 0.
    return guarded(vorla::kIdOk, [] { return engine().showErrorMessage(); });
}

VOR_EXPORT uint16_t vorGetDllVersionEx(char* suffix) {
    // The size includes the terminator, so a non-null suffix needs room for 3 bytes.
    if (suffix) std::memcpy(suffix, kDllSuffix, sizeof kDllSuffix);
    return kDllVersion;
}

VOR_EXPORT uint16_t vorGetDll16VersionEx(char*) {
    return 0xFFFF;  // no 16-bit companion; the buffer is left alone
}

VOR_EXPORT int32_t vorGetSmfk32Version(void) {
    return guarded(0xFFFF, [] { return engine().smfk.version(); });
}

VOR_EXPORT int32_t vorGetTmpDir(char* buffer) {
    // The result counts the terminator, so a path of 12 bytes gives 13. A first call with a null
    // buffer yields the size the buffer must have for the second, as the copy takes the whole
    // path.
    return guarded(0, [&] {
        const std::string& path = engine().tempFolder.path();
        if (buffer) std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<int32_t>(path.size() + 1);
    });
}

VOR_EXPORT int32_t vorGetFileLength(const void* source) { return vorla::probeFileLength(source); }

VOR_EXPORT int32_t vorGetFileTitle(const void* source, char* title, char* memo, VorFileInformation* info) {
    return vorla::probeFileTitle(source, title, memo, info);
}

VOR_EXPORT int32_t vorWriteToMidiFile(const char* path) {
    return guarded(-1, [&] { return engine().writeToMidiFile(path); });
}

VOR_EXPORT int32_t vorSetOption(const char* key, const char* value) {
    return guarded(-1, [&] { return engine().devices.setOption(key, value); });
}

VOR_EXPORT uint32_t vorGetLastError(void) {
    // Reading leaves the number in place, so it can be asked for again until a reporting call
    // clears it.
    return guarded(0u, [] { return engine().lastError(); });
}

VOR_EXPORT void vorSetTraceHook(VorTraceHook hook, void* context) {
    guardedVoid([&] { engine().trace.setHook(hook, context); });
}

VOR_EXPORT int32_t vorGetDeviceCount(void) {
    return guarded(0, [] { return engine().devices.count(); });
}

VOR_EXPORT int32_t vorGetDeviceName(int32_t device, char* buffer, int32_t size) {
    return guarded(0, [&] {
        // The mapper can be asked for as kDeviceMapper or as -1; other negative numbers are
        // refused on the next line.
        if (device == vorla::kDeviceMapper) device = -1;
        if (device < -1 || size < 0 || (size > 0 && !buffer)) return 0;
        std::string name = engine().devices.name(device);
        if (name.empty()) return 0;
        if (size > 0) {
            // One byte is kept for the terminator: a 10-byte name with size 8 copies 7 bytes and a
            // zero.
            size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, name.data(), n);
            buffer[n] = '\0';
        }
        // This is the full size needed, not the amount copied. In that example it is 11, and a
        // result above size tells the caller that the name was cut. With size 0 nothing is written
        // and the call only measures.
        return static_cast<int32_t>(name.size() + 1);
    });
}

VOR_EXPORT int32_t vorGetMapperDevice(void) {
    return guarded(-1, [] { return engine().devices.mapperDevice(); });
}

VOR_EXPORT int32_t vorGetDeviceInfo(const char* key, char* buffer, int32_t size) {
    return guarded(0, [&] {
        if (!key || size < 0 || (size > 0 && !buffer)) return 0;
        vorla::DeviceList& devices = engine().devices;
        std::string text;
        if (std::strcmp(key, "soundfont") == 0) {
            text = devices.soundFont();
        } else if (std::strcmp(key, "soundfont-error") == 0) {
            text = devices.soundFontError();
        } else if (std::strcmp(key, "warnings") == 0) {
            for (const std::string& line : devices.warnings()) text += line + '\n';
        } else if (std::strcmp(key, "fluidsynth-version") == 0) {
            text = vorla::fluidSynthVersion();
        } else if (std::strcmp(key, "rtmidi-version") == 0) {
            text = vorla::rtMidiVersion();
        } else {
            // An unknown key gives 0, while a known key with empty text gives 1 for its
            // terminator, so the two can be told apart.
            return 0;
        }
        if (size > 0) {
            size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
        }
        return static_cast<int32_t>(text.size() + 1);
    });
}

VOR_EXPORT int32_t vorRenderSong(int32_t sampleRate, const char* soundFont, VorRenderSink sink, void* context) {
    return reporting(1, [&] {
        // Rates of 8000 and 192000 are themselves accepted. Arguments refused here return 1 with
        // the error number still 0, since reporting has just cleared it and nothing sets it again.
        if (sampleRate < 8000 || sampleRate > 192000 || !sink) return 1;
        return vorla::renderLoadedSong(engine(), sampleRate, soundFont, sink, context);
    });
}

}  // extern "C"
