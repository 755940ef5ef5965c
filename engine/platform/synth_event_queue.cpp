/*
 * Passes timed MIDI messages from one sending thread to the audio thread through a byte ring.
 * push() writes a header and the message at head_, then publishes both by storing head_; play()
 * reads from tail_ up to the head_ it saw on entry, turns send times into frame offsets using
 * windowStart(), and moves tail_ on to give the space back. Both positions are running byte
 * counts, reduced modulo kCapacity only when the ring is touched.
 */
#include "engine/platform/synth_event_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorla {

namespace {

constexpr uint32_t kAllChannels = 0xFFFF;

// The channels whose sound a message stops at once: all sound off (control 120) its own, a
// system reset every one.
uint32_t clearedChannels(const uint8_t* bytes, size_t count) noexcept {
    if (count == 1 && bytes[0] == 0xFF) return kAllChannels;
    if (count >= 2 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 120) return 1u << (bytes[0] & 0x0F);
    return 0;
}

bool soundingNoteOn(const uint8_t* bytes, size_t count) noexcept {
    return count == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
}

}  // namespace

// A rate of zero, below zero or NaN falls back to 44100, since windowStart() divides by it.
SynthEventQueue::SynthEventQueue(double sampleRate) noexcept : sampleRate_(sampleRate > 0.0 ? sampleRate : 44100.0) {}

// A record may straddle the end of the ring: 16 bytes at position 65528 go 8 to the end and 8 to
// index 0. The caller checks for room first.
void SynthEventQueue::copyIn(uint64_t at, const void* from, size_t count) noexcept {
    const size_t start = static_cast<size_t>(at % kCapacity);
    const size_t first = std::min(count, kCapacity - start);
    std::memcpy(ring_.data() + start, from, first);
    std::memcpy(ring_.data(), static_cast<const uint8_t*>(from) + first, count - first);
}

void SynthEventQueue::copyOut(uint64_t at, void* to, size_t count) const noexcept {
    const size_t start = static_cast<size_t>(at % kCapacity);
    const size_t first = std::min(count, kCapacity - start);
    std::memcpy(to, ring_.data() + start, first);
    std::memcpy(static_cast<uint8_t*>(to) + first, ring_.data(), count - first);
}

bool SynthEventQueue::push(const uint8_t* bytes, size_t count, int64_t sentNanos) noexcept {
    if (!bytes || count == 0 || count > kMaxMessage) return true;
    const size_t size = recordSize(count);
    const uint64_t head = head_.load(std::memory_order_relaxed);
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    // Space is taken for the whole padded record: a 3-byte message needs 16 + 8 = 24 bytes.
    if (kCapacity - (head - tail) < size) return false;
    const Header header{sentNanos, static_cast<uint32_t>(count), 0};
    copyIn(head, &header, sizeof header);
    copyIn(head + sizeof header, bytes, count);
    head_.store(head + size, std::memory_order_release);
    return true;
}

bool SynthEventQueue::pending() const noexcept {
    return head_.load(std::memory_order_acquire) != tail_.load(std::memory_order_relaxed);
}

int64_t SynthEventQueue::windowStart(int64_t nowNanos, int frames) noexcept {
    const auto length = static_cast<int64_t>(std::llround(frames * 1e9 / sampleRate_));
    const int64_t actual = nowNanos - length;
    int64_t start = actual;
    // A buffer asked for more than one buffer away from where the last one ended follows a
    // start, a stall or a gap: the clock starts again from now.
    if (started_ && std::llabs(actual - expectedStart_) <= length) {
        start = expectedStart_ + (actual - expectedStart_) / 8;
    }
    started_ = true;
    expectedStart_ = start + length;
    return start;
}

void SynthEventQueue::play(int64_t nowNanos, int frames, Sink& sink) noexcept {
    if (frames <= 0) return;
    const int64_t start = windowStart(nowNanos, frames);
    // Read once, so both passes see the same events; later ones wait for the next buffer.
    const uint64_t head = head_.load(std::memory_order_acquire);
    uint64_t at = tail_.load(std::memory_order_relaxed);

    // Where the last clearing message of each channel is; everything before the last one of
    // all goes at the start of the buffer.
    std::array<uint64_t, 16> clearAt{};  // position + 1; 0: none
    uint64_t urgentUntil = at;
    for (uint64_t p = at; p < head;) {
        Header header;
        copyOut(p, &header, sizeof header);
        uint8_t status[2] = {0, 0};
        copyOut(p + sizeof header, status, std::min<size_t>(header.length, 2));
        const size_t size = recordSize(header.length);
        if (const uint32_t cleared = clearedChannels(status, header.length)) {
            for (int c = 0; c < 16; ++c) {
                if (cleared & (1u << c)) clearAt[static_cast<size_t>(c)] = p + 1;
            }
            urgentUntil = p + size;
        }
        p += size;
    }

    int done = 0;
    while (at < head) {
        Header header;
        copyOut(at, &header, sizeof header);
        const size_t size = recordSize(header.length);
        int offset = done;
        if (at >= urgentUntil) {
            // An event 5 ms into the window at 44100 Hz lands on frame 220 (220.5 rounded down).
            const double frame = std::floor(static_cast<double>(header.sentNanos - start) * sampleRate_ / 1e9);
            if (frame >= frames) break;  // for the next buffer
            // Not before done: a late or out-of-order time must not ask for frames already
            // rendered.
            offset = std::max(done, frame > 0.0 ? static_cast<int>(frame) : 0);
        }
        copyOut(at + sizeof header, message_.data(), header.length);
        // Only note-ons ahead of their own channel's last clear are dropped; one after it still
        // sounds, even if another channel's clear makes it urgent.
        const bool silenced =
            at < urgentUntil && soundingNoteOn(message_.data(), header.length) && at + 1 < clearAt[message_[0] & 0x0F];
        if (!silenced) {
            if (offset > done) {
                sink.render(done, offset - done);
                done = offset;
            }
            sink.apply(message_.data(), header.length);
        }
        at += size;
        // Stored after the message is copied out, as push() may overwrite the record from here on.
        tail_.store(at, std::memory_order_release);
    }
    if (done < frames) sink.render(done, frames - done);
}

void SynthEventQueue::reset() noexcept {
    // Catches up with head_ instead of zeroing both, which empties the queue just as well.
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
    started_ = false;
    expectedStart_ = 0;
}

}  // namespace vorla
