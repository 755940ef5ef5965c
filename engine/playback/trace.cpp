/*
 * Formats a text into a stack buffer and calls the hook while still holding the mutex, so a hook
 * must not trace or call setHook itself.
 */
#include "engine/playback/trace.h"

#include <cstdarg>
#include <cstdio>

namespace vorla {

void Trace::setHook(VorTraceHook hook, void* context) noexcept {
    std::lock_guard lock(mutex_);
    hook_ = hook;
    context_ = context;
}

void Trace::operator()(const char* format, ...) noexcept {
    std::lock_guard lock(mutex_);
    if (!hook_) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    hook_(context_, buffer);
}

}  // namespace vorla
