// The engine's table of opened MIDI output devices (CPortData entries) and the assignment of
// the current mode's ports to them. The sequencer sends through it from the timer thread while
// exports may send too; sends to one device are serialised inside the entry.
//
// Contract used by the sequencer and the loader (keep these signatures):
//   portsOpen(), entryForPort(p), firstEntry(), sendShort(...), startLong(...), waitPending(),
//   longPending(), longMsg(...), allSoundOff(), entries(), Batch.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "shared/mode_table.h"
#include "shared/vorla95.h"

namespace vorla {

class MidiOutDevice;  // engine/platform/midi_device.h
class DeviceList;     // engine/platform/device_list.h
class Trace;

inline constexpr size_t kLongBufferSize = 4000;  // bytes, the leading 0xF0 included

}  // namespace vorla

// One opened output device. Declared at global scope: the C ABI names it (vorMidiOutLongMsg).
struct CPortData {
    std::unique_ptr<vorla::MidiOutDevice> device;  // none for an entry that serves no device
    std::array<uint8_t, vorla::kLongBufferSize> buffer{};
    uint16_t length = 0;    // bytes of the message in buffer
    int32_t deviceId = 0;   // -1 = the MIDI mapper
    int32_t portIndex = 0;  // the mode's port this entry was last assigned to
    int32_t inUse = 0;      // 1 while the entry holds an open device
    std::mutex sendMutex;   // serialises sends to the device
};

namespace vorla {

class PortTable {
public:
    PortTable(DeviceList& devices, Trace& trace);
    ~PortTable();

    // The port part of vorInit for a mode with mode.NumberOfPorts ports: recycle, close, open.
    // 0 done, 1 failed; on failure error() holds the number (1, 3 or 9).
    int32_t init(const ModeRecord& mode);
    // Closes every open entry and clears the ports-open flag (waits for a pending long message).
    void finish() noexcept;
    uint32_t error() const noexcept { return error_; }

    bool portsOpen() const noexcept { return portsOpen_.load(std::memory_order_acquire); }
    // The entry that serves the mode's port 0..3; nullptr when the port is off or unassigned.
    CPortData* entryForPort(int port) const noexcept;
    // Table entry 0 (the batch of the setup senders goes there); nullptr when it has no device.
    CPortData* firstEntry() noexcept;
    std::array<CPortData, 4>& entries() noexcept { return entries_; }

    // A short message of 1..3 bytes to the entry's device; nothing without an open device.
    void sendShort(CPortData* entry, const uint8_t* bytes, size_t count) noexcept;
    // The sequencer's long message: head (e.g. 0xF0) and data copied into the entry's buffer,
    // sent, marked pending; it does not wait. false (nothing sent) when it does not fit in
    // kLongBufferSize or the entry has no device.
    bool startLong(CPortData* entry, const uint8_t* head, size_t headCount, const uint8_t* data,
                   size_t dataCount) noexcept;
    // Waits (at most 100 ms) for the pending long message, then clears the mark.
    void waitPending() noexcept;
    bool longPending() const noexcept { return pending_.load(std::memory_order_acquire) != nullptr; }
    // vorMidiOutLongMsg: one long message, waited for. Nothing when the ports are not open, the
    // length is 0, the entry is not one of this table's or has no device, or the message is
    // longer than the buffer (refused whole, with a trace).
    void longMsg(CPortData* entry, const uint8_t* bytes, uint16_t length) noexcept;
    // Control change 120 value 0 on channels 0..15 of every entry in use.
    void allSoundOff() noexcept;

    // Why the last device failed to open (one line, for a front end to show); empty if none.
    std::string lastDiagnostic() const;
    Trace& trace() noexcept { return trace_; }
    // 0..3 for an entry of this table, -1 for any other pointer.
    int indexOf(const CPortData* entry) const noexcept;

private:
    int openDevice(int32_t deviceId);  // entry index, or -1 with error_ set
    void closeEntry(CPortData& entry) noexcept;
    // Sends entry.buffer[0..length) and marks it pending; entry.sendMutex is held.
    bool sendLongLocked(CPortData& entry, size_t length) noexcept;

    DeviceList& devices_;
    Trace& trace_;
    std::array<CPortData, 4> entries_;
    std::array<std::atomic<CPortData*>, 4> assignment_{};  // the mode's port -> entry
    std::atomic<bool> portsOpen_{false};
    std::atomic<CPortData*> pending_{nullptr};
    std::atomic<int64_t> pendingSince_{0};  // steady clock, nanoseconds
    std::string lastReported_;              // the last open failure printed to stderr
    uint32_t error_ = 0;
};

// The setup senders' batch: messages gathered into one long message of under 500 bytes.
class Batch {
public:
    static constexpr size_t kCapacity = 1000;
    static constexpr size_t kFlushAt = 500;
    // Flushes first when fill + count reaches 500. A message longer than the batch's buffer is
    // sent on its own after a flush (refused when it does not fit an entry's buffer either).
    void append(PortTable& ports, const uint8_t* bytes, size_t count) noexcept;
    // Sends what is gathered through the first entry of the table (nothing when it has no device).
    void flush(PortTable& ports) noexcept;
    size_t fill() const noexcept { return fill_; }

private:
    std::array<uint8_t, kCapacity> buffer_{};
    size_t fill_ = 0;
};

}  // namespace vorla
