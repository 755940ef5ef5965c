#include "engine/formats/tone_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string>

#include "shared/path_lookup.h"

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

// Opens the file by its exact name, else by the one its folder holds in another case (tone
// files come from Windows collections). -1 when none opens.
int openTolerant(const std::string& path) {
    std::optional<std::string> found = findPathIgnoringCase(path);
    return found ? ::open(found->c_str(), O_RDONLY | O_CLOEXEC) : -1;
}

// Reads a whole (regular) file; false when it cannot be read.
bool readAll(int fd, std::string& text) {
    struct stat st {};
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

ToneResult parseToneFile(std::string_view text, ToneFileTables& tables) noexcept {
    LineReader lines(text);
    std::string_view line;
    if (!lines.next(line) || !versionAccepted(line)) return kToneBadFormat;
    for (auto& row : tables.bankMap) {
        if (!lines.nextData(line) || !parseToneLine(line, row)) return kToneBadFormat;
    }
    if (!lines.nextData(line) || !parseToneLine(line, tables.drumMap)) return kToneBadFormat;
    return kToneOk;
}

ToneResult readToneFile(const char* fileName, ToneFileTables& tables) noexcept {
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
    return parseToneFile(text, tables);
}

}  // namespace vorla
