/*
 * Connects the song loader to the engine in both directions. Engine::setMidiData and unsetMidiData
 * go into the loader, and the loader reaches the engine again through the overrides here, each
 * handing its request to the engine member that does the work. The song, its description and the
 * writer are shared by reference, so both sides see the same state.
 */
#include "engine/playback/engine_load.h"

#include <thread>

#include "engine/playback/engine.h"

namespace vorla {

// The loader is built before engine_ is bound, so its constructor may keep the reference to this
// object but must not call back through it.
EngineLoading::EngineLoading(Engine& engine) noexcept
    : loader(engine.song, engine.songDesc, engine.writer, *this), engine_(engine), setup_(engine.ports) {}

void EngineLoading::send(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept {
    engine_.notifier.send(message, wParam, lParam);
}

void EngineLoading::setError(uint32_t number) noexcept { engine_.setError(number); }

StatusBlock* EngineLoading::statusBlock() noexcept { return engine_.statusBlock(); }

void EngineLoading::setMode(const char* modeName, const ModeRecord* customMode) noexcept {
    engine_.setMode(modeName, customMode);
}

const ModeRecord& EngineLoading::currentMode() noexcept { return engine_.currentMode(); }

int32_t EngineLoading::initPorts() { return engine_.init(); }

void EngineLoading::preparePlayback(const SongDescription& song) noexcept { engine_.prepareSong(song); }

void EngineLoading::stopClock() noexcept {
    engine_.stopKeepingPorts();
    // The sequencer lets go of the image before the block is freed.
    engine_.sequencer.releaseSong();
}

SmfkConvertFn EngineLoading::converter() noexcept { return engine_.smfk.convert(); }

std::string EngineLoading::tempFolder() { return engine_.tempFolder.path(); }

void EngineLoading::wait(std::chrono::milliseconds duration) noexcept { std::this_thread::sleep_for(duration); }

int32_t Engine::setMidiData(const void* source, const char* modeName, const ModeRecord* customMode) noexcept {
    return loading_->loader.load(source, modeName, customMode);
}

void Engine::unsetMidiData() noexcept { loading_->loader.unload(); }

}  // namespace vorla
