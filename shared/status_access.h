// Access to the shared status block. The engine's timer thread writes it while the program and
// the exports read it without a lock, so every field is read and written as a relaxed atomic
// (the block's fields all lie at their natural alignment, see the static_asserts of the
// layout). Packed members cannot be bound to references, hence the offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/status_block.h"

namespace vorla {

template <class T>
inline T* statusField(StatusBlock* block, size_t offset) noexcept {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + offset);
}
template <class T>
inline void statusStore(StatusBlock* block, size_t offset, T value) noexcept {
    __atomic_store_n(statusField<T>(block, offset), value, __ATOMIC_RELAXED);
}
template <class T>
inline T statusLoad(const StatusBlock* block, size_t offset) noexcept {
    return __atomic_load_n(statusField<T>(const_cast<StatusBlock*>(block), offset), __ATOMIC_RELAXED);
}

// Offset of a byte of ChannelStatus (field = offsetof(ChannelStatus, ...)) of port 0..3,
// channel 0..15.
constexpr size_t channelOffset(int port, int channel, size_t field) noexcept {
    return offsetof(StatusBlock, Ports) + static_cast<size_t>(port) * sizeof(PortStatus) +
           offsetof(PortStatus, Channels) + static_cast<size_t>(channel) * sizeof(ChannelStatus) + field;
}
constexpr size_t masterVolumeOffset(int port) noexcept {
    return offsetof(StatusBlock, Ports) + static_cast<size_t>(port) * sizeof(PortStatus) +
           offsetof(PortStatus, MasterVolume);
}

}  // namespace vorla

// VOR_STATUS_GET(block, State), VOR_STATUS_SET(block, Tempo, 500000)
#define VOR_STATUS_TYPE(field) decltype(::vorla::StatusBlock::field)
#define VOR_STATUS_GET(block, field) \
    ::vorla::statusLoad<VOR_STATUS_TYPE(field)>((block), offsetof(::vorla::StatusBlock, field))
#define VOR_STATUS_SET(block, field, value)                                                      \
    ::vorla::statusStore<VOR_STATUS_TYPE(field)>((block), offsetof(::vorla::StatusBlock, field), \
                                                 static_cast<VOR_STATUS_TYPE(field)>(value))
#define VOR_CHANNEL_FIELD(field) offsetof(::vorla::ChannelStatus, field)
