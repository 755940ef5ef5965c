// Reading the engine's status block. The engine's timer thread writes it while the program
// reads it without a lock, so each field is read as a relaxed atomic (every field lies at its
// natural alignment).
#pragma once

#include <cstddef>

#include "shared/status_block.h"

namespace vorla {

template <class T>
inline T readStatusField(const StatusBlock* block, size_t offset) noexcept {
    if (!block) return T{};
    auto* field = reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(const_cast<StatusBlock*>(block)) + offset);
    return __atomic_load_n(field, __ATOMIC_RELAXED);
}

}  // namespace vorla

// READ_STATUS(block, CurrentTime): one field of the status block (0 for a null block).
#define READ_STATUS(block, name) \
    ::vorla::readStatusField<decltype(::vorla::StatusBlock::name)>((block), offsetof(::vorla::StatusBlock, name))
