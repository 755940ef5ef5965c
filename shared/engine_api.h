// The engine's exports bound by name from libvorla95.so, as the program and vorla-cli use them.
#pragma once

#include <string>

#include "shared/vorla95.h"

namespace vorla {

struct EngineApi {
// clang-format off
#define VORLA_ENGINE_EXPORTS(X) \
    X(vorSetTimerMode32) X(vorSetPointers) X(vorSetHwnd) X(vorInit) X(vorFinish) X(vorSetMode) \
    X(vorSetMidiData) X(vorUnsetMidiData) X(vorPlay) X(vorPause) X(vorStop) X(vorStop2) X(vorSeek) \
    X(vorRapid) X(vorSetVolume) X(vorShiftKey) X(vorUpdateMSTime) X(vorSetToneTable) \
    X(vorMidiOutLongMsg) X(vorShowErrorMessage) X(vorGetDllVersionEx) X(vorGetDll16VersionEx) \
    X(vorGetSmfk32Version) X(vorGetTmpDir) X(vorGetFileLength) X(vorGetFileTitle) \
    X(vorWriteToMidiFile) X(vorSetOption) X(vorGetLastError) X(vorSetTraceHook) X(vorGetDeviceCount) \
    X(vorGetDeviceName) X(vorGetMapperDevice) X(vorRenderSong) X(vorGetDeviceInfo)
// clang-format on
#define VORLA_DECLARE_EXPORT(name) decltype(&::name) name = nullptr;
    VORLA_ENGINE_EXPORTS(VORLA_DECLARE_EXPORT)
#undef VORLA_DECLARE_EXPORT

    EngineApi() = default;
    ~EngineApi();
    EngineApi(const EngineApi&) = delete;
    EngineApi& operator=(const EngineApi&) = delete;

    // Loads the library (a path, or the name "libvorla95.so" looked up beside the calling
    // program and on the loader path) and binds every export. false with error() set when the
    // library or an export is missing; nothing stays loaded then.
    bool load(const std::string& library = {});
    void unload() noexcept;
    bool loaded() const noexcept { return handle_ != nullptr; }
    const std::string& error() const noexcept { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace vorla
