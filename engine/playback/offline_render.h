// Playing a song image offline: a sequencer of its own on the manual timer, every port on one
// built-in synth opened without audio output, stepped one millisecond at a time and rendered
// as it goes, as fast as the machine allows. The engine's own sequencer and ports are not
// touched, so the song stays loaded as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/fluid_synth_device.h"
#include "shared/mode_table.h"
#include "shared/vorla95.h"

namespace vorla {

class ToneTables;
class Trace;

enum RenderResult : int32_t { kRenderDone = 0, kRenderFailed = 1, kRenderStopped = 2 };

struct RenderSong {
    uint8_t* image = nullptr;  // format-0 image ("MThd" first); the drum map may be written into it
    size_t length = 0;
    uint32_t division = 480;
};

class OfflineRenderer {
public:
    static constexpr uint32_t kStepMs = 1;        // timer period and render step
    static constexpr uint32_t kTailMaxMs = 3000;  // after the end: until silent, at most this
    static constexpr uint32_t kTailBlockMs = 100;
    static constexpr float kSilence = 1.0f / 8192;  // peak below which a tail block is silent

    // tones and trace stay the caller's; the mode and the synth settings are copied.
    OfflineRenderer(const SynthConfig& synth, const ModeRecord& mode, ToneTables& tones, Trace& trace);

    // Plays the song from its start to its end, handing the samples to sink (interleaved
    // stereo floats at the synth's rate). kRenderFailed with error() set (2: no song, 3: the
    // synth cannot be opened), kRenderStopped when the sink asked to stop. Out of memory it
    // throws std::bad_alloc.
    int32_t run(const RenderSong& song, VorRenderSink sink, void* context);
    uint32_t error() const noexcept { return error_; }
    const std::string& diagnostic() const noexcept { return diagnostic_; }

private:
    SynthConfig synthConfig_;
    ModeRecord mode_;
    ToneTables& tones_;
    Trace& trace_;
    uint32_t error_ = 0;
    std::string diagnostic_;
};

class Engine;

// vorRenderSong: the engine's loaded song through a synth at sampleRate (Hz) with soundFont
// (null or empty: the configured one, else the first Debian SoundFont found), the current
// mode's ports and tone tables. The engine's own playback is stopped first. Results as run();
// the error number is stored in the engine. Throws std::bad_alloc as run() does.
int32_t renderLoadedSong(Engine& engine, int32_t sampleRate, const char* soundFont, VorRenderSink sink, void* context);

}  // namespace vorla
