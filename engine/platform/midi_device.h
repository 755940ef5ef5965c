// One opened MIDI output device, whatever its backend (built-in synth, ALSA sequencer port,
// capture log). The port table serialises the sends to one device object; a backend needs no
// lock of its own for that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorla {

class MidiOutDevice {
public:
    virtual ~MidiOutDevice() = default;

    // A channel or system common message of 1..3 bytes: status and data bytes only.
    // false when the device refused it (nothing to do for the caller but go on).
    virtual bool sendShort(const uint8_t* bytes, size_t count) noexcept = 0;
    // A long message (System Exclusive data, possibly several messages back to back).
    virtual bool sendLong(const uint8_t* bytes, size_t count) noexcept = 0;

    // Long-message header preparation. The backends here send synchronously and copy what
    // they need, so preparing succeeds and a sent message is done at once; the steps stay
    // so that a backend with its own buffer handling fits in.
    virtual bool prepareLong(const uint8_t* /*buffer*/, size_t /*capacity*/) noexcept { return true; }
    virtual void unprepareLong() noexcept {}
    virtual bool longDone() const noexcept { return true; }

    // A number shown in the port traces in place of a Windows handle.
    uint32_t traceHandle() const noexcept { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
};

// Data bytes that follow a status byte: 0..2 (System Exclusive is not counted here).
inline constexpr int midiDataLength(uint8_t status) noexcept {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0: return status == 0xF1 || status == 0xF3 ? 1 : status == 0xF2 ? 2 : 0;
    default: return 2;
    }
}

// Splits a long-message buffer into single messages as a MIDI line would carry them:
// each F0..F7 exclusive message whole (an unterminated one is dropped), channel messages with
// running status written out, real-time bytes alone (also between data bytes); an incomplete
// message and stray data bytes are dropped. emit(const uint8_t* bytes, size_t count).
template <class Emit>
void forEachMidiMessage(const uint8_t* bytes, size_t count, Emit&& emit) {
    size_t i = 0;
    uint8_t running = 0;
    while (i < count) {
        uint8_t b = bytes[i];
        if (b >= 0xF8) {
            emit(bytes + i, 1);
            ++i;
            continue;
        }
        if (b == 0xF7) {  // an end of exclusive with no start
            running = 0;
            ++i;
            continue;
        }
        if (b == 0xF0) {
            running = 0;
            size_t end = i + 1;
            while (end < count && bytes[end] != 0xF7 && !(bytes[end] & 0x80)) ++end;
            if (end < count && bytes[end] == 0xF7) {
                emit(bytes + i, end - i + 1);
                i = end + 1;
            } else {
                i = end;
            }
            continue;
        }
        uint8_t message[3];
        size_t at = i;
        if (b & 0x80) {
            running = b < 0xF0 ? b : 0;
            message[0] = b;
            ++at;
        } else if (running) {
            message[0] = running;
        } else {
            ++i;  // a stray data byte
            continue;
        }
        size_t need = static_cast<size_t>(midiDataLength(message[0]));
        size_t got = 0;
        while (got < need && at < count) {
            if (bytes[at] >= 0xF8) {  // real-time bytes may come between the data bytes
                emit(bytes + at, 1);
                ++at;
                continue;
            }
            if (bytes[at] & 0x80) break;
            message[1 + got++] = bytes[at++];
        }
        if (got == need) emit(message, 1 + need);
        i = at;
    }
}

}  // namespace vorla
