// One pass over the members of an LZH archive through libarchive.
//
// Member names come out as the archive's own bytes (usually CP932), with "/" between folders,
// whatever the process locale: libarchive is told that names are ISO-8859-1 (every byte one
// character) and runs in a thread-local UTF-8 locale, so no name can fail to convert, and the
// bytes are taken back from the wide name. libarchive turns "\" of level-0 headers into "/";
// a "/" that stands where a CP932 trail byte belongs is turned back into the 0x5C it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct archive;

namespace vorla::archive {

// Results of the archive operations; ok is 0 and every other value is a failure.
enum class Status : int {
    ok = 0,
    unavailable,  // archive support is off, or there is no temp folder
    cannotOpen,   // the archive is missing, not a regular file or not an LZH archive
    notFound,     // no member of that name
    damaged,      // a header, the compressed data or a checksum is bad, or the file is cut short
    unsupported,  // a compression method the library cannot decode (lh1 to lh4, lzs, lz5)
    refusedName,  // the member's base name cannot be written safely
    tooLong,      // the out path would exceed PATH_MAX
    tooLarge,     // a member above the size limit
    writeFailed,  // the temp folder refused the file
};
const char* statusText(Status status) noexcept;

// Largest member written to disk, in bytes; LZH data can expand a thousandfold.
inline constexpr int64_t kMaxMemberBytes = 64 * 1024 * 1024;

struct MemberInfo {
    std::string name;      // raw bytes, "/" between folders
    bool regular = false;  // false for folders and links
    int64_t size = -1;     // uncompressed bytes, -1 when the header gives none
    int64_t mtime = -1;    // modification time (seconds since 1970), -1 when the header gives none
};

// True when a thread-local UTF-8 locale can be had (needed for names beyond ASCII).
bool haveUtf8Locale() noexcept;
// libarchive fills the table it checks LHA headers with on the first header read in the
// process, behind a plain flag: a thread reading its first header while another fills the table
// can find a sound archive damaged. This reads one header, once, so that the table is whole
// before the threads use archives; call it before they start.
void fillLhaTables() noexcept;

class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // cannotOpen when the path is not a readable regular file or not an LZH archive.
    Status openFile(const std::string& path);
    // The bytes stay the caller's and must outlive the reader.
    Status openMemory(const void* data, size_t size);

    enum class Next { member, end, damaged };
    Next next(MemberInfo& info);

    // Streams the current member's bytes to sink (false from sink stops with writeFailed).
    // ok only when every byte arrived and the member's checksum matched.
    Status read(const std::function<bool(const char* data, size_t size)>& sink);

private:
    bool create();

    ::archive* archive_ = nullptr;
    int fd_ = -1;
    int64_t size_ = -1;
    bool decodable_ = false;
};

}  // namespace vorla::archive
