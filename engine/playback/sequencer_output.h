// Where the sequencer's messages go, addressed by the current mode's port (0..3). In the
// engine this is the port table; tests may record instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorla {

class PortTable;

class SequencerOutput {
public:
    virtual ~SequencerOutput() = default;

    virtual bool portsOpen() const noexcept = 0;
    // Whether the port is served by an entry with an open device.
    virtual bool hasDevice(int port) const noexcept = 0;
    // The port index recorded in the port's entry (whose status the volume is taken from);
    // the port itself when it has no entry.
    virtual int statusPort(int port) const noexcept = 0;
    // 1..3 bytes; dropped when the port has no device.
    virtual void sendShort(int port, const uint8_t* bytes, size_t count) noexcept = 0;
    // Starts a long message of head then data without waiting for it; false when nothing was
    // sent (no device, or too long for the entry's buffer).
    virtual bool startLong(int port, const uint8_t* head, size_t headCount, const uint8_t* data,
                           size_t dataCount) noexcept = 0;
    virtual bool longPending() const noexcept = 0;
    // Waits (bounded) for the pending long message and clears the mark.
    virtual void waitPending() noexcept = 0;
    // One long message, waited for (reset messages while loading).
    virtual void longMsg(int port, const uint8_t* bytes, uint16_t length) noexcept = 0;
    // Control change 120 value 0 on all channels of every open device.
    virtual void allSoundOff() noexcept = 0;
};

// The engine's output: the port table.
class PortTableOutput final : public SequencerOutput {
public:
    explicit PortTableOutput(PortTable& ports) noexcept : ports_(ports) {}

    bool portsOpen() const noexcept override;
    bool hasDevice(int port) const noexcept override;
    int statusPort(int port) const noexcept override;
    void sendShort(int port, const uint8_t* bytes, size_t count) noexcept override;
    bool startLong(int port, const uint8_t* head, size_t headCount, const uint8_t* data,
                   size_t dataCount) noexcept override;
    bool longPending() const noexcept override;
    void waitPending() noexcept override;
    void longMsg(int port, const uint8_t* bytes, uint16_t length) noexcept override;
    void allSoundOff() noexcept override;

private:
    PortTable& ports_;
};

}  // namespace vorla
