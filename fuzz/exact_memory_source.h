// The fuzz input as an engine memory source over an exact-size copy, so a read past its end is
// caught (libFuzzer's own buffer may have room behind it).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "shared/vorla95.h"

class ExactMemorySource {
public:
    ExactMemorySource(const uint8_t* data, size_t size) : copy_(new uint8_t[size ? size : 1]) {
        if (size) std::memcpy(copy_.get(), data, size);
        source_.data = copy_.get();
        source_.length = static_cast<int32_t>(size);
    }
    // Inputs over 2 GiB cannot be described; the targets skip them.
    static bool fits(size_t size) { return size <= INT32_MAX; }
    const VorMemorySource* get() const { return &source_; }

private:
    std::unique_ptr<uint8_t[]> copy_;
    VorMemorySource source_{};
};
