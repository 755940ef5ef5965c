/*
 * Renders a song image into stereo float blocks as fast as the synth can produce them. run() puts
 * a sequencer between a manual timer and a synth: advancing the timer makes the sequencer send its
 * due messages, and the frames for that step are then rendered and passed to the sink. The order
 * of its setup calls matters, because the resets sent before playing depend on what the scan of
 * the song found. renderLoadedSong() feeds run() from the engine, choosing the SoundFont and
 * keeping the image within its buffer.
 */
#include "engine/playback/offline_render.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/formats/smf_event.h"
#include "engine/platform/manual_timer.h"
#include "engine/playback/device_setup.h"
#include "engine/playback/engine.h"
#include "engine/playback/errors.h"
#include "engine/playback/notification_queue.h"
#include "engine/playback/sequencer.h"
#include "engine/playback/sequencer_output.h"

namespace vorla {

namespace {

// Every port of the mode goes to the one synth; sends are synchronous, so nothing is pending.
class SynthOutput final : public SequencerOutput {
public:
    explicit SynthOutput(FluidSynthDevice& synth) : synth_(synth) {}

    bool portsOpen() const noexcept override { return true; }
    bool hasDevice(int) const noexcept override { return true; }
    int statusPort(int port) const noexcept override { return port; }
    void sendShort(int, const uint8_t* bytes, size_t count) noexcept override { synth_.sendShort(bytes, count); }
    bool startLong(int, const uint8_t* head, size_t headCount, const uint8_t* data,
                   size_t dataCount) noexcept override {
        // Refused whole rather than cut: 1 head byte with 3999 data bytes fits, with 4000 it does
        // not. The sequencer traces the refusal.
        if (headCount + dataCount > kLongBufferSize) return false;
        uint8_t buffer[kLongBufferSize];
        std::copy(head, head + headCount, buffer);
        std::copy(data, data + dataCount, buffer + headCount);
        synth_.sendLong(buffer, headCount + dataCount);
        return true;
    }
    bool longPending() const noexcept override { return false; }
    void waitPending() noexcept override {}
    void longMsg(int, const uint8_t* bytes, uint16_t length) noexcept override {
        if (length > 0) synth_.sendLong(bytes, length);
    }
    void allSoundOff() noexcept override {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), 120, 0};
            synth_.sendShort(message, 3);
        }
    }

private:
    FluidSynthDevice& synth_;
};

// Renders frames into interleaved and hands them to the sink; false when it says stop.
class Block {
public:
    // The vectors keep their capacity between calls, so memory is allocated only when a block is
    // larger than those before. With 0 frames the sink is not called and *peak keeps the caller's
    // value.
    bool render(FluidSynthDevice& synth, size_t frames, VorRenderSink sink, void* context, int32_t songMs,
                float* peak) {
        left_.resize(frames);
        right_.resize(frames);
        interleaved_.resize(2 * frames);
        if (frames == 0) return true;
        if (!synth.renderFloat(frames, left_.data(), right_.data())) return false;
        float top = 0.0f;
        for (size_t i = 0; i < frames; ++i) {
            interleaved_[2 * i] = left_[i];
            interleaved_[2 * i + 1] = right_[i];
            top = std::max({top, std::fabs(left_[i]), std::fabs(right_[i])});
        }
        if (peak) *peak = top;
        return sink(context, interleaved_.data(), static_cast<int32_t>(frames), songMs) == 0;
    }

private:
    std::vector<float> left_, right_, interleaved_;
};

}  // namespace

OfflineRenderer::OfflineRenderer(const SynthConfig& synth, const ModeRecord& mode, ToneTables& tones, Trace& trace)
    : synthConfig_(synth), mode_(mode), tones_(tones), trace_(trace) {}

// setMode() must precede prepare(), whose scan checks port numbers against the mode; prepare()
// must precede sendResets(), which needs the reset kinds found. The volume follows the resets,
// since a reset puts channel volumes back.
int32_t OfflineRenderer::run(const RenderSong& song, VorRenderSink sink, void* context) {
    error_ = 0;
    if (!song.image || song.length < kFirstEventOffset || !sink) {
        error_ = kErrBadMidiFile;
        return kRenderFailed;
    }
    // The driver is changed in a copy, so synthConfig_ stays as given.
    SynthConfig config = synthConfig_;
    config.audioDriver = kOfflineDriver;
    std::unique_ptr<FluidSynthDevice> synth = FluidSynthDevice::open(config, &diagnostic_);
    if (!synth) {
        error_ = kErrDevice;
        return kRenderFailed;
    }
    const double rate = synth->sampleRate();
    // The sequencer refers to the objects declared before it and is destroyed first, while its
    // destructor can still stop the timer and join the notification thread.
    ManualTimer timer;
    SynthOutput output(*synth);
    Notifier silent;  // the render reports nothing to the program
    NotificationQueue notifications(silent);
    Sequencer sequencer(timer, output, notifications, tones_, trace_);
    sequencer.setMode(mode_);
    sequencer.prepare(song.image, song.length, song.division);
    sendResets(mode_, sequencer.resetKindsSeen(), output, timer);
    sequencer.reapplyVolume();
    // The callback that would open ports is not reached, because SynthOutput reports its ports as
    // open.
    if (sequencer.play(kStepMs, [] { return 0; }) != 0) {
        error_ = sequencer.error() ? sequencer.error() : kErrTimer;
        return kRenderFailed;
    }
    const StatusBlock* status = sequencer.status();
    // A song never runs past its scanned length by more than this.
    const uint64_t limitMs = uint64_t{status->SongLength} + 60'000;
    Block block;
    uint64_t elapsedMs = 0;
    uint64_t framesDone = 0;
    while (status->State != kStateFinished && elapsedMs < limitMs) {
        timer.advance(kStepMs);
        elapsedMs += kStepMs;
        // Frames come from the total time, so rounding does not add up. At 44100 Hz step 4 ends at
        // frame 176 and step 5 at 221 (220.5 rounded up), giving 45 frames; after 10 steps the
        // total is exactly 441.
        auto framesDue = static_cast<uint64_t>(std::llround(static_cast<double>(elapsedMs) * rate / 1000.0));
        size_t frames = static_cast<size_t>(framesDue - framesDone);
        framesDone = framesDue;
        if (!block.render(*synth, frames, sink, context, sequencer.clockMs(), nullptr)) {
            sequencer.stop();
            return kRenderStopped;
        }
    }
    // After a normal end this is SongLength; the tail blocks all carry it as their position.
    const int32_t endMs = sequencer.clockMs();
    // The song has ended; the notes that still ring fade out.
    sequencer.stop();
    const size_t tailFrames = static_cast<size_t>(std::llround(kTailBlockMs * rate / 1000.0));
    for (uint32_t tail = 0; tail < kTailMaxMs; tail += kTailBlockMs) {
        float peak = 0.0f;
        if (!block.render(*synth, tailFrames, sink, context, endMs, &peak)) return kRenderStopped;
        // Tested after the sink has had the block, so the silent block is part of the output.
        if (peak < kSilence) break;
    }
    return kRenderDone;
}

int32_t renderLoadedSong(Engine& engine, int32_t sampleRate, const char* soundFont, VorRenderSink sink, void* context) {
    const SongDescription& desc = engine.songDesc;
    // The offset test also keeps the subtraction for song.length from wrapping.
    if (!desc.loaded || !engine.song.allocated() || desc.songOffset > engine.song.size()) return kRenderFailed;
    // The render reads the engine's own image and may write mapped drum programs into it, so
    // playback must not be walking it too.
    engine.stopKeepingPorts();
    DeviceOptions options = engine.devices.effectiveOptions();
    SynthConfig config;
    if (soundFont && *soundFont) options.soundFont = soundFont;
    config.soundFont = DeviceList::findSoundFont(options);
    // A font asked for by name must be the one found; a different result fails instead of
    // rendering with another sound.
    if (config.soundFont.empty() || (soundFont && *soundFont && config.soundFont != soundFont)) {
        engine.setError(kErrDevice);
        return kRenderFailed;
    }
    config.gain = options.gain;
    config.sampleRate = sampleRate;
    RenderSong song;
    song.image = engine.song.start() + desc.songOffset;
    // A negative length counts as 0. With a buffer of 1000 bytes, offset 200 and imageLength 900,
    // the song gets 800.
    song.length = std::min(static_cast<size_t>(std::max(desc.imageLength, 0)), engine.song.size() - desc.songOffset);
    // At least 1, because the sequencer divides by it when it works out positions.
    song.division = static_cast<uint32_t>(std::max(desc.division, 1));
    OfflineRenderer renderer(config, engine.currentMode(), engine.tones, engine.trace);
    int32_t result = renderer.run(song, sink, context);
    if (result == kRenderFailed && renderer.error() != 0) engine.setError(renderer.error());
    return result;
}

}  // namespace vorla
