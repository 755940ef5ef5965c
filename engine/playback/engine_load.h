// The engine's side of loading: the song loader wired to the engine's notifier, mode table,
// ports, sequencer and temp folder.
#pragma once

#include "engine/playback/port_table.h"
#include "engine/playback/song_loader.h"

namespace vorla {

class Engine;

// The setup senders' messages gathered into long messages of under 500 bytes, sent through the
// first entry of the port table.
class PortBatchSink final : public SetupSink {
public:
    explicit PortBatchSink(PortTable& ports) noexcept : ports_(ports) {}
    void append(const uint8_t* bytes, size_t count) noexcept override { batch_.append(ports_, bytes, count); }
    void flush() noexcept override { batch_.flush(ports_); }

private:
    PortTable& ports_;
    Batch batch_;
};

class EngineLoading final : public LoadEnvironment {
public:
    explicit EngineLoading(Engine& engine) noexcept;

    SongLoader loader;

    void send(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept override;
    void setError(uint32_t number) noexcept override;
    StatusBlock* statusBlock() noexcept override;
    void setMode(const char* modeName, const ModeRecord* customMode) noexcept override;
    const ModeRecord& currentMode() noexcept override;
    int32_t initPorts() override;
    void preparePlayback(const SongDescription& song) noexcept override;
    void stopClock() noexcept override;
    SmfkConvertFn converter() noexcept override;
    std::string tempFolder() override;
    SetupSink& setupSink() noexcept override { return setup_; }
    void wait(std::chrono::milliseconds duration) noexcept override;

private:
    Engine& engine_;
    PortBatchSink setup_;
};

}  // namespace vorla
