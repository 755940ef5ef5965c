/*
 * Resolves a port number to its port table entry and hands the message to the table. Calls that
 * name a port look the entry up afresh each time, so one without a usable entry sends nothing;
 * calls without a port go straight to the table.
 */
#include "engine/playback/sequencer_output.h"

#include "engine/playback/port_table.h"

namespace vorla {

namespace {
CPortData* openEntry(const PortTable& ports, int port) noexcept {
    // Checked first, so the table is asked only for ports 0..3.
    if (port < 0 || port > 3) return nullptr;
    CPortData* entry = ports.entryForPort(port);
    return entry && entry->inUse && entry->device ? entry : nullptr;
}
}  // namespace

bool PortTableOutput::portsOpen() const noexcept { return ports_.portsOpen(); }

bool PortTableOutput::hasDevice(int port) const noexcept { return openEntry(ports_, port) != nullptr; }

int PortTableOutput::statusPort(int port) const noexcept {
    CPortData* entry = openEntry(ports_, port);
    // The entry's own index wins over the port asked for. The result stays within 0..3: port 2
    // without an entry gives 2, port 7 gives 0.
    int index = entry ? entry->portIndex : port;
    return index >= 0 && index <= 3 ? index : 0;
}

void PortTableOutput::sendShort(int port, const uint8_t* bytes, size_t count) noexcept {
    if (CPortData* entry = openEntry(ports_, port)) ports_.sendShort(entry, bytes, count);
}

bool PortTableOutput::startLong(int port, const uint8_t* head, size_t headCount, const uint8_t* data,
                                size_t dataCount) noexcept {
    CPortData* entry = openEntry(ports_, port);
    return entry && ports_.startLong(entry, head, headCount, data, dataCount);
}

bool PortTableOutput::longPending() const noexcept { return ports_.longPending(); }

void PortTableOutput::waitPending() noexcept { ports_.waitPending(); }

void PortTableOutput::longMsg(int port, const uint8_t* bytes, uint16_t length) noexcept {
    if (CPortData* entry = openEntry(ports_, port)) ports_.longMsg(entry, bytes, length);
}

void PortTableOutput::allSoundOff() noexcept { ports_.allSoundOff(); }

}  // namespace vorla
