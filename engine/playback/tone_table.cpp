/*
 * Holds the tone tables of the ports and maps bank and drum numbers through them. A load fills a
 * new table before taking the lock and then swaps the pointer, so a lookup, which holds the same
 * mutex while reading, meets either the old table or the complete new one.
 */
#include "engine/playback/tone_table.h"

#include <new>

#include "engine/playback/errors.h"

namespace vorla {

uint32_t toneResultError(int32_t result) noexcept {
    switch (result) {
    case kToneCannotOpen: return kErrToneFileOpen;
    case kToneBadFormat: return kErrToneFileFormat;
    case kToneNoMemory: return kErrNoMemory;
    default: return kErrNone;
    }
}

ToneResult ToneTables::load(int port, const char* fileName) noexcept {
    if (port < 0 || port >= kPorts) return kToneCannotOpen;
    if (!fileName || !*fileName) {
        clear(port);
        return kToneOk;
    }
    // The file is read without the lock, so lookups do not wait for the disk.
    std::unique_ptr<ToneFileTables> work(new (std::nothrow) ToneFileTables());
    if (!work) return kToneNoMemory;
    const ToneResult result = readToneFile(fileName, *work);
    if (result != kToneOk) return result;
    std::lock_guard lock(mutex_);
    tables_[static_cast<size_t>(port)] = std::move(work);
    return kToneOk;
}

void ToneTables::clear(int port) noexcept {
    if (port < 0 || port >= kPorts) return;
    // Declared before the lock, so destroyed after it: the old table is freed with the mutex
    // already released.
    std::unique_ptr<ToneFileTables> old;
    std::lock_guard lock(mutex_);
    old.swap(tables_[static_cast<size_t>(port)]);
}

bool ToneTables::active(int port) const noexcept {
    if (port < 0 || port >= kPorts) return false;
    std::lock_guard lock(mutex_);
    return tables_[static_cast<size_t>(port)] != nullptr;
}

uint8_t ToneTables::mapBank(int port, uint8_t program, uint8_t bank) const noexcept {
    if (port < 0 || port >= kPorts) return bank;
    std::lock_guard lock(mutex_);
    const auto& t = tables_[static_cast<size_t>(port)];
    // The masks keep both indexes within 0..127: bank 0x85 reads column 5, while an inactive port
    // returns 0x85 unchanged.
    return t ? t->bankMap[program & 0x7F][bank & 0x7F] : bank;
}

uint8_t ToneTables::mapDrum(int port, uint8_t program) const noexcept {
    if (port < 0 || port >= kPorts) return program;
    std::lock_guard lock(mutex_);
    const auto& t = tables_[static_cast<size_t>(port)];
    return t ? t->drumMap[program & 0x7F] : program;
}

}  // namespace vorla
