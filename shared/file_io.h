// Whole-buffer reads and writes on a file descriptor, retried when a signal interrupts them:
// every writer of a list, settings, archive member, converted song or capture log needs the same
// loop.
#pragma once

#include <cstddef>

namespace vorla {

// Writes all size bytes. false on an error (errno tells which) or a write that made no progress.
bool writeAll(int fd, const void* data, size_t size) noexcept;
// Reads exactly size bytes. false on an error or when the file ends first.
bool readAll(int fd, void* out, size_t size) noexcept;

}  // namespace vorla
