/*
 * Connects a mode's ports to at most four opened devices and carries short and long messages to
 * them. init() fills the port assignment, the send methods work on the entry found through it, and
 * finish() undoes both. An entry's sendMutex guards its device and buffer, while pending_ marks
 * the single long message that may be under way in the whole table. waitPending() takes the
 * sendMutex itself, so it has to be called without that lock. Batch gathers small setup messages
 * and sends them as one long message through the first entry.
 */
#include "engine/playback/port_table.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/platform/device_list.h"
#include "engine/platform/midi_device.h"
#include "engine/playback/errors.h"
#include "engine/playback/trace.h"

namespace vorla {

namespace {

constexpr auto kLongWait = std::chrono::milliseconds(100);  // longest wait for a long message
constexpr int kPrepareTries = 100;

// Device numbers as the mode stores them: 0xFFFF is the mapper (-1); below -1 as a signed
// 16-bit number the port is off.
int32_t signedDevice(uint16_t stored) noexcept { return static_cast<int16_t>(stored); }

// 0xFFFE reads as -2 and is off, 0xFFFF reads as -1 and is the mapper, 0 to 0x7FFF are device
// numbers.
bool isOff(uint16_t stored) noexcept { return signedDevice(stored) < -1; }

// The steady clock keeps a change of the system time from stretching or cutting the wait for a
// long message.
int64_t nowNanos() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PortTable::PortTable(DeviceList& devices, Trace& trace) : devices_(devices), trace_(trace) {}

PortTable::~PortTable() { finish(); }

// Compares addresses without reading through the pointer, so longMsg() can use it to test a
// pointer from outside the table.
int PortTable::indexOf(const CPortData* entry) const noexcept {
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        if (entry == &entries_[static_cast<size_t>(i)]) return i;
    }
    return -1;
}

// Takes no lock; the acquire load pairs with the release stores in init() and finish().
CPortData* PortTable::entryForPort(int port) const noexcept {
    if (port < 0 || port >= kMaxPorts) return nullptr;
    return assignment_[static_cast<size_t>(port)].load(std::memory_order_acquire);
}

// The device pointer changes under sendMutex, so it is read under it. It may be gone once the lock
// is released, which is why longMsg() tests it again.
CPortData* PortTable::firstEntry() noexcept {
    CPortData& first = entries_[0];
    std::lock_guard lock(first.sendMutex);
    return first.device ? &first : nullptr;
}

// Works on a local assignment and publishes it at the end, so a port lookup meanwhile finds
// nothing. A failure closes the recycled entries as well as the new ones.
int32_t PortTable::init(const ModeRecord& mode) {
    error_ = 0;
    const int ports = mode.NumberOfPorts > kMaxPorts ? kMaxPorts : mode.NumberOfPorts;
    std::array<CPortData*, kMaxPorts> assigned{};
    for (auto& a : assignment_) a.store(nullptr, std::memory_order_release);

    // With nothing open the device list is looked at again: ports may have come or gone.
    bool anyOpen = false;
    for (const CPortData& entry : entries_) anyOpen = anyOpen || entry.inUse;
    if (!anyOpen) devices_.refresh();

    // Recycle the entries whose device a port of this mode names; close the others.
    for (int e = 0; e < static_cast<int>(entries_.size()); ++e) {
        CPortData& entry = entries_[static_cast<size_t>(e)];
        if (!entry.inUse) continue;
        bool serves = false;
        for (int i = 0; i < ports; ++i) {
            // The cast makes the mapper's -1 equal to the stored 0xFFFF.
            if (static_cast<uint16_t>(entry.deviceId) != mode.Ports[i].DeviceID) continue;
            assigned[static_cast<size_t>(i)] = &entry;
            // There is no break, since one device may serve several ports: with ports 0 and 2 on
            // it, portIndex ends as 2.
            entry.portIndex = i;
            trace_("Recycle port - INDEX:%d ID:%d DEVICE:%d", i, e, entry.deviceId);
            serves = true;
        }
        if (!serves) closeEntry(entry);
    }

    // Open what is still missing; ports naming the same device share its entry.
    for (int i = 0; i < ports; ++i) {
        if (assigned[static_cast<size_t>(i)]) continue;
        const uint16_t device = mode.Ports[i].DeviceID;
        int earlier = -1;
        for (int j = 0; j < i && earlier < 0; ++j) {
            if (mode.Ports[j].DeviceID == device) earlier = j;
        }
        if (earlier >= 0) {
            // When the earlier port is off, this copies its nullptr, and the port is off too.
            assigned[static_cast<size_t>(i)] = assigned[static_cast<size_t>(earlier)];
            continue;
        }
        if (isOff(device)) continue;
        // Nothing stays open behind a failed vorInit, not even one that ran out of memory:
        // the ports-open flag is clear, so vorFinish would never close them.
        int index = -1;
        try {
            index = openDevice(signedDevice(device));
        } catch (...) {
            finish();
            throw;
        }
        if (index < 0) {
            uint32_t error = error_;
            finish();
            error_ = error;
            return 1;
        }
        CPortData& entry = entries_[static_cast<size_t>(index)];
        entry.portIndex = i;
        assigned[static_cast<size_t>(i)] = &entry;
    }

    // Ports beyond the mode's count get nullptr. The flag is raised after these stores, so a
    // thread that sees the ports open also sees their entries.
    for (int i = 0; i < kMaxPorts; ++i) {
        assignment_[static_cast<size_t>(i)].store(assigned[static_cast<size_t>(i)], std::memory_order_release);
    }
    portsOpen_.store(true, std::memory_order_release);
    return 0;
}

// Takes the lowest free entry, so the first device opened into an empty table becomes entry 0, the
// one Batch sends through. On failure the entry stays free for the next attempt.
int PortTable::openDevice(int32_t deviceId) {
    int index = -1;
    for (int e = 0; e < static_cast<int>(entries_.size()) && index < 0; ++e) {
        if (!entries_[static_cast<size_t>(e)].inUse) index = e;
    }
    if (index < 0) {
        error_ = kErrDevice;
        return -1;
    }
    CPortData& entry = entries_[static_cast<size_t>(index)];
    std::unique_ptr<MidiOutDevice> device = devices_.open(deviceId);
    if (!device) {
        std::string why = devices_.lastDiagnostic();
        trace_("Cannot open port - DEVICE:%d %s", deviceId, why.c_str());
        // One plain line for the user instead of the libraries' own noise, not repeated for
        // every song while the cause stays the same.
        if (!why.empty() && why != lastReported_) {
            std::fprintf(stderr, "vorla95: %s\n", why.c_str());
            lastReported_ = why;
        }
        error_ = kErrDevice;
        return -1;
    }
    trace_("Opened port - ID:%d, DEVICE:%d, HMIDIOUT:%X", index, deviceId, device->traceHandle());

    std::lock_guard lock(entry.sendMutex);
    entry.device = std::move(device);
    entry.deviceId = deviceId;
    // A trial run with the full buffer: the device has to accept a prepared long message once
    // before the entry counts as open. The buffer is unprepared after each attempt, whatever its
    // result.
    for (int attempt = 0; attempt < kPrepareTries; ++attempt) {
        entry.buffer.fill(0);
        entry.length = static_cast<uint16_t>(kLongBufferSize);
        bool prepared = entry.device->prepareLong(entry.buffer.data(), kLongBufferSize);
        entry.device->unprepareLong();
        if (prepared) {
            entry.length = 0;
            entry.inUse = 1;
            return index;
        }
    }
    entry.device.reset();
    entry.length = 0;
    error_ = kErrPrepareHeader;
    return -1;
}

void PortTable::closeEntry(CPortData& entry) noexcept {
    if (!entry.inUse) return;
    // Must come before the lock below, as waitPending() locks the same non-recursive mutex. It
    // also keeps the device from being destroyed while its long message is being sent.
    if (pending_.load(std::memory_order_acquire) == &entry) waitPending();
    std::lock_guard lock(entry.sendMutex);
    entry.device.reset();  // no reset is sent first
    trace_("Closed port - ID:%d, DEVICE:%d", indexOf(&entry), entry.deviceId);
    entry.inUse = 0;
    entry.length = 0;
}

// A second call finds no entry in use and closes nothing, so the destructor may follow an earlier
// finish().
void PortTable::finish() noexcept {
    waitPending();
    for (auto& a : assignment_) a.store(nullptr, std::memory_order_release);
    for (CPortData& entry : entries_) closeEntry(entry);
    portsOpen_.store(false, std::memory_order_release);
}

// A null entry is ignored, so the result of entryForPort() can be passed on unchecked.
void PortTable::sendShort(CPortData* entry, const uint8_t* bytes, size_t count) noexcept {
    if (!entry || !bytes || count == 0 || count > 3) return;
    std::lock_guard lock(entry->sendMutex);
    if (entry->device) entry->device->sendShort(bytes, count);
}

bool PortTable::sendLongLocked(CPortData& entry, size_t length) noexcept {
    if (!entry.device) return false;
    entry.length = static_cast<uint16_t>(length);
    if (!entry.device->prepareLong(entry.buffer.data(), length)) return false;
    // The start time is stored before the mark, so a thread that sees pending_ set also sees its
    // time. Both precede the send, so the message is already marked when the device gets it.
    pendingSince_.store(nowNanos(), std::memory_order_relaxed);
    pending_.store(&entry, std::memory_order_release);
    entry.device->sendLong(entry.buffer.data(), length);
    return true;
}

bool PortTable::startLong(CPortData* entry, const uint8_t* head, size_t headCount, const uint8_t* data,
                          size_t dataCount) noexcept {
    if (!entry || (headCount && !head) || (dataCount && !data)) return false;
    const size_t total = headCount + dataCount;
    if (total == 0) return false;
    if (total > kLongBufferSize || headCount > kLongBufferSize) {
        trace_("Long message too long - ID:%d, LENGTH:%zu", indexOf(entry), total);
        return false;
    }
    // The device may still be reading an entry's buffer, so the earlier message has to be finished
    // before the copy below. The wait stands outside the lock it needs.
    if (longPending()) waitPending();
    std::lock_guard lock(entry->sendMutex);
    if (!entry->device) return false;
    // A part of 0 bytes may come with a null pointer, which memcpy must not be given.
    if (headCount) std::memcpy(entry->buffer.data(), head, headCount);
    if (dataCount) std::memcpy(entry->buffer.data() + headCount, data, dataCount);
    return sendLongLocked(*entry, total);
}

// The deadline runs from the send, not from this call: a message sent 70 ms ago gets 30 ms more.
// The lock is released between polls, so short messages to the device can pass during the wait.
void PortTable::waitPending() noexcept {
    CPortData* entry = pending_.load(std::memory_order_acquire);
    if (!entry) return;
    const int64_t deadline =
        pendingSince_.load(std::memory_order_relaxed) + std::chrono::nanoseconds(kLongWait).count();
    for (;;) {
        bool done;
        {
            std::lock_guard lock(entry->sendMutex);
            done = !entry->device || entry->device->longDone();
        }
        if (done || nowNanos() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        // Not finished in time: unprepared all the same, nothing is reported.
        std::lock_guard lock(entry->sendMutex);
        if (entry->device) entry->device->unprepareLong();
    }
    // Cleared after the unprepare, so longPending() turns false once the buffer can be filled
    // again.
    pending_.store(nullptr, std::memory_order_release);
}

void PortTable::longMsg(CPortData* entry, const uint8_t* bytes, uint16_t length) noexcept {
    if (!portsOpen() || length == 0 || !entry || !bytes) return;
    int index = indexOf(entry);
    if (index < 0) return;  // not an entry of this table
    if (length > kLongBufferSize) {
        // The whole message is refused: cut short it would be a different message.
        trace_("Long message too long - ID:%d, LENGTH:%u", index, static_cast<unsigned>(length));
        return;
    }
    if (longPending()) waitPending();
    {
        std::lock_guard lock(entry->sendMutex);
        if (!entry->device) return;
        std::memcpy(entry->buffer.data(), bytes, length);
        if (!sendLongLocked(*entry, length)) return;
    }
    // Outside the block above, whose lock waitPending() needs.
    waitPending();
}

// The lock is held over the 16 messages of an entry, so no other send through the table gets
// between them.
void PortTable::allSoundOff() noexcept {
    for (CPortData& entry : entries_) {
        std::lock_guard lock(entry.sendMutex);
        if (!entry.device) continue;
        for (uint8_t channel = 0; channel < 16; ++channel) {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), 120, 0};
            entry.device->sendShort(message, sizeof message);
        }
    }
}

std::string PortTable::lastDiagnostic() const { return devices_.lastDiagnostic(); }

void Batch::append(PortTable& ports, const uint8_t* bytes, size_t count) noexcept {
    if (!bytes || count == 0) return;
    if (count > kCapacity) {
        // Too big to gather: what is gathered goes first, then this message on its own
        // (refused there when it does not fit the entry's buffer either).
        flush(ports);
        if (CPortData* first = ports.firstEntry()) {
            // Checked before the cast to 16 bits, where a count of 65537 would become 1.
            if (count > kLongBufferSize) {
                ports.trace()("Long message too long - ID:0, LENGTH:%zu", count);
            } else {
                ports.longMsg(first, bytes, static_cast<uint16_t>(count));
            }
        }
        return;
    }
    // Afterwards either the sum is under 500 or the batch is empty and count is at most 1000, so
    // the copy fits. With 300 bytes gathered and 200 coming, the 300 are sent and the batch holds
    // 200.
    if (fill_ + count >= kFlushAt) flush(ports);
    std::memcpy(buffer_.data() + fill_, bytes, count);
    fill_ += count;
}

// The destructor does not flush, so a sender must call this after its last append(). The fill
// never exceeds 1000, so the 16-bit cast keeps it whole.
void Batch::flush(PortTable& ports) noexcept {
    if (fill_ == 0) return;
    // With no device on the table's first entry the gathered bytes are dropped.
    if (CPortData* first = ports.firstEntry()) ports.longMsg(first, buffer_.data(), static_cast<uint16_t>(fill_));
    fill_ = 0;
}

}  // namespace vorla
