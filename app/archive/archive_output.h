// A folder that extracted members are written into, safely.
//
// Files are written under a fresh temporary name (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600)
// and renamed over the final name only when every byte arrived, so a damaged member never
// leaves a half-written file, and a link planted under the final name is replaced, never
// followed. A file of the caller's own (storeOwn) is created the same way under a fresh name
// that is never renamed, and deleted when the member does not arrive whole. Names are single
// components; the folder itself must not be a link.
#pragma once

#include <string>
#include <string_view>

#include "app/archive/archive_reader.h"

namespace vorla::archive {

class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // false when path is not a directory or its last component is a link.
    bool open(const std::string& path);
    // A sub-folder of an open folder, under the same rules.
    bool openChild(const OutputFolder& parent, const char* name);

    // Writes the reader's current member as name (isWritableName must hold).
    // mtime (seconds since 1970, -1: now) becomes the file's modification time, as archivers do.
    Status store(std::string_view name, Reader& reader, int64_t mtime = -1);
    // Writes the reader's current member into a new file of its own: prefix followed by a
    // fresh suffix, created with O_EXCL and never renamed, so no other store or extraction can
    // write, replace or take it. name receives the file's name; on failure nothing is left.
    Status storeOwn(std::string_view prefix, Reader& reader, int64_t mtime, std::string& name);
    // Deletes every entry of the folder that is not a folder (links themselves, not targets).
    void removeFiles() noexcept;
    // Deletes one entry that is not a folder; false when there was none.
    bool removeFile(std::string_view name) noexcept;
    // True when dirfd is this same folder (device and inode).
    bool isFolder(int dirfd) const noexcept;
    int fd() const noexcept { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace vorla::archive
