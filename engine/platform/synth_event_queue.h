// The events sent to the built-in synth while its audio driver plays, each with the time it was
// sent, and their places in the buffers the driver asks for. The driver renders one buffer at a
// time (tens of milliseconds); an event applied as it comes would only start sounding at the next
// buffer, so notes sent at steady intervals would come out bunched on the buffer grid. Instead the
// buffer that starts now stands for the interval that just ended, one buffer long, and each event
// sounds at its offset in it: a fixed delay of one buffer for even timing.
//
// One producer at a time (the caller serialises the senders) and one consumer, the audio thread,
// which neither waits for a lock nor allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorla {

class SynthEventQueue {
public:
    static constexpr size_t kCapacity = size_t{1} << 16;  // bytes of events and their headers
    static constexpr size_t kMaxMessage = 4096;           // the longest exclusive message taken

    // What the consumer does with one buffer, told by play().
    class Sink {
    public:
        virtual ~Sink() = default;
        // Renders frames [from, from + count) of the buffer.
        virtual void render(int from, int count) noexcept = 0;
        // Applies one message (a channel message, a system reset or a whole F0..F7 exclusive).
        virtual void apply(const uint8_t* bytes, size_t count) noexcept = 0;
    };

    explicit SynthEventQueue(double sampleRate) noexcept;

    // Producer: one message sent at sentNanos (steady clock). false when there is no room now
    // (the audio thread has fallen behind); a message that is empty or longer than kMaxMessage
    // is dropped (true).
    bool push(const uint8_t* bytes, size_t count, int64_t sentNanos) noexcept;

    // Consumer: whether events wait to be played.
    bool pending() const noexcept;
    // Consumer: the buffer of frames asked for at nowNanos. The sink renders it in pieces and
    // gets each event between the pieces at the event's offset (events sent before the interval
    // the buffer stands for, after a stall, at its start; events keep their order). Events sent
    // after the interval wait for the next buffer. A clearing message (all sound off on a
    // channel, a system reset) goes at once: every event queued before it goes at the start too,
    // and the note-ons it would silence are dropped.
    void play(int64_t nowNanos, int frames, Sink& sink) noexcept;

    // While neither side runs: drops every event and starts the clock afresh.
    void reset() noexcept;

private:
    struct Header {
        int64_t sentNanos;
        uint32_t length;
        uint32_t unused;
    };
    static size_t recordSize(size_t length) noexcept { return sizeof(Header) + ((length + 7) & ~size_t{7}); }
    void copyIn(uint64_t at, const void* from, size_t count) noexcept;
    void copyOut(uint64_t at, void* to, size_t count) const noexcept;
    // Where the interval of this buffer starts (steady clock): one buffer before now, smoothed
    // so that the jitter of the driver's wake-ups does not move the events.
    int64_t windowStart(int64_t nowNanos, int frames) noexcept;

    double sampleRate_;
    alignas(64) std::atomic<uint64_t> head_{0};  // bytes written, by the producer
    alignas(64) std::atomic<uint64_t> tail_{0};  // bytes consumed, by the consumer
    // The consumer's own.
    bool started_ = false;
    int64_t expectedStart_ = 0;
    std::array<uint8_t, kMaxMessage> message_{};
    alignas(8) std::array<uint8_t, kCapacity> ring_{};
};

}  // namespace vorla
