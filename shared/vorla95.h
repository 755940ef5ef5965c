/* The engine library's exports (libvorla95.so). Plain C ABI: integers, strings, pointers to
 * fixed-layout records. The program and vorla-cli bind these by name with dlsym.
 * Strings are CP932 unless a comment says otherwise; paths are the system's bytes. */
#ifndef VORLA95_H
#define VORLA95_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VOR_EXPORT __attribute__((visibility("default")))
#else
#define VOR_EXPORT
#endif

#ifdef __cplusplus
namespace vorla {
struct ModeTable;
struct ModeRecord;
struct StatusBlock;
struct FileInformation;
}  // namespace vorla
using VorModeTable = vorla::ModeTable;
using VorModeRecord = vorla::ModeRecord;
using VorStatusBlock = vorla::StatusBlock;
using VorFileInformation = vorla::FileInformation;
extern "C" {
#else
typedef struct ModeTable VorModeTable;
typedef struct ModeRecord VorModeRecord;
typedef struct StatusBlock VorStatusBlock;
typedef struct FileInformation VorFileInformation;
#endif

/* One opened output device of the engine's port table; opaque to callers. */
typedef struct CPortData CPortData;

/* Where the engine reports to. post() queues and returns at once; send() returns after the
 * target handled the message; messageBox() shows a CP932 text and returns the button id.
 * Any function may be null. The engine copies the struct; the context stays the caller's. */
typedef struct VorNotificationTarget {
    void* context;
    void (*post)(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t (*send)(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    int32_t (*messageBox)(void* context, const char* text, const char* caption, uint32_t flags);
} VorNotificationTarget;

/* Song source: either a NUL-terminated path (first byte not 0), or this descriptor (first byte 0).
 * The caller keeps the bytes alive for the call. */
#pragma pack(push, 1)
typedef struct VorMemorySource {
    uint8_t zero; /* 0 marks the descriptor */
    uint8_t reserved[7];
    const void* data;
    int32_t length; /* bytes */
} VorMemorySource;
#pragma pack(pop)

/* Diagnostic texts; the default hook discards them. */
typedef void (*VorTraceHook)(void* context, const char* text);

VOR_EXPORT int32_t vorSetTimerMode32(int32_t mode32);
VOR_EXPORT int32_t vorSetPointers(VorModeTable** modeTable, VorStatusBlock** statusBlock);
VOR_EXPORT void vorSetHwnd(const VorNotificationTarget* target);
VOR_EXPORT int32_t vorInit(void);
VOR_EXPORT int32_t vorFinish(void);
VOR_EXPORT int32_t vorSetMode(const char* modeName, const VorModeRecord* customMode);
VOR_EXPORT int32_t vorSetMidiData(const void* source, const char* modeName, const VorModeRecord* customMode);
VOR_EXPORT void vorUnsetMidiData(void);
VOR_EXPORT int32_t vorPlay(void);
VOR_EXPORT void vorPause(void);
VOR_EXPORT void vorStop(void);
VOR_EXPORT void vorStop2(void);
VOR_EXPORT int32_t vorSeek(int32_t milliseconds);
VOR_EXPORT int16_t vorRapid(int16_t percent);
VOR_EXPORT void vorSetVolume(int32_t percent);
VOR_EXPORT void vorShiftKey(int16_t semitones);
VOR_EXPORT void vorUpdateMSTime(void);
VOR_EXPORT int32_t vorSetToneTable(int32_t portIndex, const char* toneFile);
VOR_EXPORT void vorMidiOutLongMsg(CPortData* entry, const uint8_t* bytes, uint16_t length);
VOR_EXPORT int32_t vorShowErrorMessage(void);
VOR_EXPORT uint16_t vorGetDllVersionEx(char* suffix);
VOR_EXPORT uint16_t vorGetDll16VersionEx(char* suffix);
VOR_EXPORT int32_t vorGetSmfk32Version(void);
/* Copies the temp folder path and its NUL into buffer (at least PATH_MAX bytes); returns length + 1. */
VOR_EXPORT int32_t vorGetTmpDir(char* buffer);
VOR_EXPORT int32_t vorGetFileLength(const void* source);
VOR_EXPORT int32_t vorGetFileTitle(const void* source, char* title, char* memo, VorFileInformation* info);
VOR_EXPORT int32_t vorWriteToMidiFile(const char* path);

/* Beyond the Windows engine. */
/* Built-in synth and device options ("soundfont", "gain", "audio-driver", "mapper-device",
 * "audio-period"); environment variables override them. Returns 0 when the key is known. */
VOR_EXPORT int32_t vorSetOption(const char* key, const char* value);
/* Last stored error number (0..14, or another number). */
VOR_EXPORT uint32_t vorGetLastError(void);
VOR_EXPORT void vorSetTraceHook(VorTraceHook hook, void* context);
/* The MIDI output devices, numbered from 0 as mode records name them (the built-in synth, then
 * the ALSA ports; or the capture devices). */
VOR_EXPORT int32_t vorGetDeviceCount(void);
/* Copies the name (UTF-8) of device 0..count-1, or of the mapper's device for 0xFFFF or -1,
 * into buffer (size bytes, cut to size - 1 and NUL-terminated; buffer may be null with size 0).
 * Returns the whole name's length + 1, or 0 when there is no such device. */
VOR_EXPORT int32_t vorGetDeviceName(int32_t device, char* buffer, int32_t size);
/* The device the MIDI mapper (0xFFFF) opens; -1 when there are no devices. */
VOR_EXPORT int32_t vorGetMapperDevice(void);
/* What the devices use, as UTF-8 text into buffer (size bytes, cut to size - 1 and NUL-terminated;
 * buffer may be null with size 0), for key:
 *   "soundfont"        the SoundFont file the built-in synth plays with ("" when none is found);
 *   "soundfont-error"  why the SoundFont could not be loaded, when that is why the synth last
 *                      failed to open ("" otherwise);
 *   "warnings"         one line (ending in a newline) for each VORLA_* environment variable whose
 *                      value is not used, saying what is used instead, then one saying why the
 *                      last device that could not be opened failed (when one did);
 *   "fluidsynth-version", "rtmidi-version"  the versions of the libraries behind the devices
 *                      ("2.3.1").
 * Returns the whole text's length + 1, or 0 for an unknown key. */
VOR_EXPORT int32_t vorGetDeviceInfo(const char* key, char* buffer, int32_t size);
/* Receives rendered sound: frames of interleaved stereo float samples (-1..1) and the song
 * position in milliseconds. Returns 0 to go on, anything else to stop the render. */
typedef int32_t (*VorRenderSink)(void* context, const float* samples, int32_t frames, int32_t songMs);
/* Plays the loaded song offline from its start to its end, as fast as the machine allows:
 * every port of the current mode on one built-in synth of its own (no audio device needed) at
 * sampleRate Hz (8000..192000) with soundFont (null: the configured one), its sound handed to
 * sink. The engine's own playback is stopped and its ports are left alone. 0 done; 1 failed
 * (no song, no such SoundFont: error 3); 2 stopped by the sink. */
VOR_EXPORT int32_t vorRenderSong(int32_t sampleRate, const char* soundFont, VorRenderSink sink, void* context);

#ifdef __cplusplus
}
#endif

#endif
