#include "engine/playback/tone_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "engine/playback/errors.h"

namespace vorla {

namespace {

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Splits text into lines at "\n" (a "\r" before it stays in the line and ends its list).
class LineReader {
public:
    explicit LineReader(std::string_view text) noexcept : text_(text) {}
    bool next(std::string_view& line) noexcept {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }
    // The next line that is not a comment (";" as the first character that is not blank).
    bool nextData(std::string_view& line) noexcept {
        while (next(line)) {
            size_t i = 0;
            while (i < line.size() && isBlank(line[i])) ++i;
            if (i < line.size() && line[i] == ';') continue;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// "Version " and a number of at most 1 ("1", "0.5", "1.00"); no number reads as 0.
bool versionAccepted(std::string_view line) noexcept {
    constexpr std::string_view kPrefix = "Version ";
    if (line.substr(0, kPrefix.size()) != kPrefix) return false;
    size_t i = kPrefix.size();
    while (i < line.size() && isBlank(line[i])) ++i;
    uint64_t whole = 0;
    while (i < line.size() && isDigit(line[i])) {
        whole = whole * 10 + static_cast<uint64_t>(line[i] - '0');
        if (whole > 1) return false;
        ++i;
    }
    bool fraction = false;
    if (i < line.size() && line[i] == '.') {
        for (++i; i < line.size() && isDigit(line[i]); ++i) fraction = fraction || line[i] != '0';
    }
    return whole == 0 || !fraction;
}

// ASCII letters folded; the second byte of a CP932 double-byte character is left alone.
bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        bool lead = (x >= 0x81 && x <= 0x9F) || (x >= 0xE0 && x <= 0xFC);
        if (lead) {
            if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Opens the file by its exact name, else the one entry of its folder whose name is equal
// without regard to case (tone files come from Windows collections). -1 when none opens.
int openTolerant(const std::string& path) noexcept {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string_view name = slash == std::string::npos ? std::string_view(path)
                                                       : std::string_view(path).substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return -1;
    std::string match;
    int matches = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (equalIgnoringCase(entry->d_name, name)) {
            match = entry->d_name;
            ++matches;
        }
    }
    ::closedir(dir);
    if (matches != 1) return -1;
    return ::open((folder + "/" + match).c_str(), O_RDONLY | O_CLOEXEC);
}

// Reads a whole (regular) file; false when it cannot be read.
bool readAll(int fd, std::string& text) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

uint32_t toneResultError(int32_t result) noexcept {
    switch (result) {
        case kToneCannotOpen: return kErrToneFileOpen;
        case kToneBadFormat: return kErrToneFileFormat;
        case kToneNoMemory: return kErrNoMemory;
        default: return kErrNone;
    }
}

bool parseToneLine(std::string_view line, ToneMap& map) noexcept {
    std::array<bool, 128> listed{};
    size_t i = 0;
    bool any = false;
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size() || !isDigit(line[i])) break;
        uint32_t value = 0;
        for (int digits = 0; digits < 5 && i < line.size() && isDigit(line[i]); ++digits, ++i) {
            value = value * 10 + static_cast<uint32_t>(line[i] - '0');
        }
        if (value > 127) return false;
        listed[value] = true;
        any = true;
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size() || line[i] != ',') break;
        ++i;
    }
    if (!any) listed[0] = true;
    for (size_t v = 0; v < 128; ++v) {
        size_t group = v & ~size_t{7};
        map[v] = static_cast<uint8_t>(listed[v] ? v : listed[group] ? group : 0);
    }
    return true;
}

int32_t parseToneFile(std::string_view text, ToneFileTables& tables) noexcept {
    LineReader lines(text);
    std::string_view line;
    if (!lines.next(line) || !versionAccepted(line)) return kToneBadFormat;
    for (auto& row : tables.bankMap) {
        if (!lines.nextData(line) || !parseToneLine(line, row)) return kToneBadFormat;
    }
    if (!lines.nextData(line) || !parseToneLine(line, tables.drumMap)) return kToneBadFormat;
    return kToneOk;
}

int32_t ToneTables::load(int port, const char* fileName) noexcept {
    if (port < 0 || port >= kPorts) return kToneCannotOpen;
    if (!fileName || !*fileName) {
        clear(port);
        return kToneOk;
    }
    std::string text;
    try {
        int fd = openTolerant(fileName);
        if (fd < 0) return kToneCannotOpen;
        bool read = readAll(fd, text);
        ::close(fd);
        if (!read) return kToneCannotOpen;
    } catch (const std::bad_alloc&) {
        return kToneNoMemory;
    }
    std::unique_ptr<ToneFileTables> work(new (std::nothrow) ToneFileTables());
    if (!work) return kToneNoMemory;
    int32_t result = parseToneFile(text, *work);
    if (result != kToneOk) return result;
    std::lock_guard lock(mutex_);
    tables_[static_cast<size_t>(port)] = std::move(work);
    return kToneOk;
}

void ToneTables::clear(int port) noexcept {
    if (port < 0 || port >= kPorts) return;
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
    return t ? t->bankMap[program & 0x7F][bank & 0x7F] : bank;
}

uint8_t ToneTables::mapDrum(int port, uint8_t program) const noexcept {
    if (port < 0 || port >= kPorts) return program;
    std::lock_guard lock(mutex_);
    const auto& t = tables_[static_cast<size_t>(port)];
    return t ? t->drumMap[program & 0x7F] : program;
}

}  // namespace vorla
