// The engine's diagnostic trace: short texts handed to one hook, which discards them unless
// a caller (a test, a debugging front end) installed its own.
#pragma once

#include <mutex>

#include "shared/vorla95.h"

namespace vorla {

class Trace {
public:
    void setHook(VorTraceHook hook, void* context) noexcept;
    // printf-style; texts longer than 255 bytes are cut.
    void operator()(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

private:
    std::mutex mutex_;
    VorTraceHook hook_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace vorla
