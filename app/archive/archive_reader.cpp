/*
 * Walks an LZH archive one member at a time through libarchive. A Reader is opened once, from a
 * path or from memory, and both ways build the libarchive handle through create(). next() then
 * steps to a member and keeps its size and whether its method can be decoded; read() relies on
 * these two values when it streams the member's data. The Reader's public calls each run inside a
 * Utf8Scope, because the name conversion depends on the calling thread's locale.
 */
#include "app/archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "shared/cp932.h"

namespace vorla::archive {
namespace {

// Made on the first call and kept for the life of the process. The result is null when none of the
// names exists on the system; Utf8Scope then leaves the thread's locale alone.
locale_t utf8Locale() noexcept {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) return l;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

// libarchive converts names through the calling thread's locale; this gives it UTF-8 for the
// length of one call and puts the caller's locale back.
class Utf8Scope {
public:
    Utf8Scope() noexcept {
        // uselocale returns the locale that was in force, which is LC_GLOBAL_LOCALE and not null
        // for a thread without one of its own, so the destructor has a value to put back.
        if (locale_t l = utf8Locale()) previous_ = uselocale(l);
    }
    ~Utf8Scope() {
        if (previous_) uselocale(previous_);
    }
    Utf8Scope(const Utf8Scope&) = delete;
    Utf8Scope& operator=(const Utf8Scope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Takes wc as one whole code point. For example U+3042 falls in the three-byte branch and gives E3
// (0xE0 | 3), 81 (0x80 | 1) and 82 (0x80 | 2).
void appendUtf8(std::string& out, wchar_t wc) {
    auto c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The member name's bytes. Every character below 256 is one byte of the header; a header
// that carries a Unicode name of its own gives wider characters, handed out as CP932 when
// they have a CP932 form, else as UTF-8.
std::string nameBytes(archive_entry* entry) {
    std::string out;
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (!wide) {
        const char* narrow = archive_entry_pathname(entry);
        return narrow ? narrow : "";
    }
    bool bytes = true;
    // A single character of 0x100 or more sends the whole name down the Unicode path.
    for (const wchar_t* p = wide; *p; ++p) bytes = bytes && static_cast<uint32_t>(*p) < 0x100;
    if (bytes) {
        for (const wchar_t* p = wide; *p; ++p) out += static_cast<char>(static_cast<unsigned char>(*p));
    } else {
        std::string utf8;
        for (const wchar_t* p = wide; *p; ++p) appendUtf8(utf8, *p);
        std::optional<std::string> cp = cp932::fromUtf8(utf8);
        return cp ? *cp : utf8;
    }
    // Undo libarchive's "\" -> "/" inside double-byte characters (0x2F is never a trail byte).
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        // Walks the name pair by pair: 95 2F becomes 95 5C, while a "/" after a single-byte
        // character is a real folder separator and stays.
        if (cp932::isLeadByte(static_cast<unsigned char>(out[i]))) {
            if (out[i + 1] == '/') out[i + 1] = '\\';
            // Steps over the trail byte, which may itself lie in the lead-byte range and would
            // otherwise be taken for the start of another pair.
            ++i;
        }
    }
    return out;
}

constexpr size_t kBlock = 64 * 1024;

}  // namespace

const char* statusText(Status status) noexcept {
    switch (status) {
    case Status::ok: return "extracted";
    case Status::unavailable: return "archive support is not available";
    case Status::cannotOpen: return "the archive cannot be opened";
    case Status::notFound: return "no such member in the archive";
    case Status::damaged: return "the archive is damaged";
    case Status::unsupported: return "the member's compression method is not supported";
    case Status::refusedName: return "the member's name cannot be used as a file name";
    case Status::tooLong: return "the path would be too long";
    case Status::tooLarge: return "the member is too large";
    case Status::writeFailed: return "the file cannot be written";
    }
    return "unknown archive error";
}

bool haveUtf8Locale() noexcept { return utf8Locale() != static_cast<locale_t>(nullptr); }

void fillLhaTables() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            // One stored, empty member "a" (a level-0 header), then the end mark.
            unsigned char lzh[] = {23, 0, '-', 'l', 'h', '0', '-',  0, 0, 0,   0, 0, 0,
                                   0,  0, 0,   0,   0,   0,   0x20, 0, 1, 'a', 0, 0, 0};
            unsigned char sum = 0;
            // The sum covers the 23 bytes after the size and sum bytes, indexes 2 to 24; index 25
            // is the end mark.
            for (size_t i = 2; i < 2u + lzh[0]; ++i) sum = static_cast<unsigned char>(sum + lzh[i]);
            lzh[1] = sum;
            Reader reader;
            MemberInfo info;
            // Only the side effect of reading a header matters here, so the result of next() is
            // dropped.
            if (reader.openMemory(lzh, sizeof lzh) == Status::ok) reader.next(info);
        });
    } catch (...) {  // no thread support for the once: the tables fill as before
    }
}

Reader::~Reader() {
    Utf8Scope scope;
    // libarchive does not close a descriptor it was handed, so the handle is freed first and the
    // descriptor closed after it.
    if (archive_) archive_read_free(archive_);
    if (fd_ >= 0) close(fd_);
}

bool Reader::create() {
    if (archive_) return false;
    archive_ = archive_read_new();
    if (!archive_) return false;
    // LHA is the only format enabled, so other kinds of file fail to open. A mere warning from the
    // option counts as failure too, since nameBytes depends on the one-byte-per-character names it
    // gives.
    return archive_read_support_format_lha(archive_) == ARCHIVE_OK &&
           archive_read_set_options(archive_, "lha:hdrcharset=ISO-8859-1") == ARCHIVE_OK;
}

Status Reader::openFile(const std::string& path) {
    Utf8Scope scope;
    // O_NONBLOCK: a FIFO in place of the archive must not hang the caller.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return Status::cannotOpen;
    struct stat st {};
    // Checks the open descriptor and not the path, so the file tested is the one that gets read.
    // On failure the destructor closes fd_.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return Status::cannotOpen;
    if (!create()) return Status::cannotOpen;
    return archive_read_open_fd(archive_, fd_, kBlock) == ARCHIVE_OK ? Status::ok : Status::cannotOpen;
}

Status Reader::openMemory(const void* data, size_t size) {
    Utf8Scope scope;
    if (!create()) return Status::cannotOpen;
    return archive_read_open_memory(archive_, data, size) == ARCHIVE_OK ? Status::ok : Status::cannotOpen;
}

Reader::Next Reader::next(MemberInfo& info) {
    Utf8Scope scope;
    if (!archive_) return Next::damaged;
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(archive_, &entry);
    if (rc == ARCHIVE_EOF) return Next::end;
    // ARCHIVE_WARN still comes with a usable entry and is let through; the codes below it,
    // ARCHIVE_FAILED and ARCHIVE_FATAL, are not.
    if (rc < ARCHIVE_WARN || !entry) return Next::damaged;
    info.name = nameBytes(entry);
    info.regular = archive_entry_filetype(entry) == AE_IFREG;
    info.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    info.mtime = archive_entry_mtime_is_set(entry) ? int64_t(archive_entry_mtime(entry)) : -1;
    size_ = info.size;
    // libarchive names the member's method "lha -lh5-"; it decodes lh5 to lh7 and stored data.
    std::string_view format = archive_format_name(archive_) ? archive_format_name(archive_) : "";
    // Entries that are not regular files start as decodable whatever their method. For a regular
    // file one of the methods below must appear in the format name: "-lh5-" passes, "-lh1-" leaves
    // this false and read() answers unsupported.
    decodable_ = !info.regular;
    for (std::string_view method : {"-lh0-", "-lh5-", "-lh6-", "-lh7-", "-lz4-"}) {
        decodable_ = decodable_ || format.find(method) != std::string_view::npos;
    }
    return Next::member;
}

Status Reader::read(const std::function<bool(const char*, size_t)>& sink) {
    Utf8Scope scope;
    if (!archive_) return Status::damaged;
    if (!decodable_) return Status::unsupported;
    // Refuses by the header's size before anything is decompressed. A size of -1 passes here and
    // is caught by the running total below.
    if (size_ > kMaxMemberBytes) return Status::tooLarge;
    std::vector<char> buffer(kBlock);
    int64_t total = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(archive_, buffer.data(), buffer.size());
        // Warnings count as damage here, unlike in next(), because a bad checksum can be reported
        // as one.
        if (n < 0) return Status::damaged;
        if (n == 0) break;
        total += n;
        // Tested before the sink is called, so the sink never gets more than kMaxMemberBytes; a
        // member of exactly that size still passes.
        if (total > kMaxMemberBytes) return Status::tooLarge;
        if (!sink(buffer.data(), static_cast<size_t>(n))) return Status::writeFailed;
    }
    // A header that promises 100 bytes followed by only 90 is damage. The sink has already taken
    // those 90, so its output counts only once ok is returned.
    if (size_ >= 0 && total != size_) return Status::damaged;
    return Status::ok;
}

}  // namespace vorla::archive
