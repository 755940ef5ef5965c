/*
 * Splits item paths into archive and member, and takes apart and compares member names held as
 * CP932 bytes. Comparisons and baseName() step through the text with UnitReader, one whole
 * character at a time, because the second byte of a double-byte character can have the value of a
 * backslash or an ASCII letter. Plain byte searches are used only for "/" and ".", whose values
 * lie below the range of second bytes. The functions keep no state, and those returning a
 * string_view point into the caller's text.
 */
#include "app/archive/archive_names.h"

#include <array>

#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla::archive {
namespace {

// One character of a CP932 string: one byte, or a lead byte and its trail byte.
struct Unit {
    unsigned char first = 0;
    unsigned char second = 0;  // 0 for a single-byte character
};

class UnitReader {
public:
    explicit UnitReader(std::string_view text) : text_(text) {}
    bool done() const noexcept { return pos_ >= text_.size(); }
    size_t position() const noexcept { return pos_; }
    // Must not be called once done() is true. A lead byte at the very end of the text has no
    // partner and comes back as a single-byte unit.
    Unit next() noexcept {
        Unit unit;
        unit.first = static_cast<unsigned char>(text_[pos_++]);
        if (cp932::isLeadByte(unit.first) && pos_ < text_.size()) {
            unit.second = static_cast<unsigned char>(text_[pos_++]);
        }
        return unit;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

Unit folded(Unit unit) noexcept {
    if (unit.second == 0) {
        unit.first = foldAscii(unit.first);
    } else if (unit.first == 0x82 && unit.second >= 0x60 && unit.second <= 0x79) {
        // The full-width small letters lie 0x21 above the capitals: 0x82 0x60 (A) becomes 0x82
        // 0x81 (a). Full-width and ASCII letters still differ from each other.
        unit.second = static_cast<unsigned char>(unit.second + 0x21);  // full-width A..Z -> a..z
    }
    return unit;
}

bool sameUnit(Unit a, Unit b) noexcept {
    a = folded(a);
    b = folded(b);
    return a.first == b.first && a.second == b.second;
}

bool isSeparator(Unit unit) noexcept { return unit.second == 0 && (unit.first == '/' || unit.first == '\\'); }

// Has to stay in lower case, since only the path's side is folded in the comparison.
constexpr std::string_view kMarker = ".lzh/";

}  // namespace

size_t archiveSeparator(std::string_view path) noexcept {
    for (size_t i = 0; i + kMarker.size() <= path.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < kMarker.size() && match; ++k)
            match = foldAscii(static_cast<unsigned char>(path[i + k])) == kMarker[k];
        // The index of the marker's "/": in "x.LZH/a.mid" the match starts at 1, so the result is
        // 1 + 5 - 1 = 5.
        if (match) return i + kMarker.size() - 1;
    }
    return std::string_view::npos;
}

std::optional<MemberPath> splitItemPath(std::string_view itemPath) {
    const size_t end = archiveSeparator(itemPath);
    // "x.lzh/" with nothing after it names no member and counts as an ordinary path.
    if (end == std::string_view::npos || end + 1 >= itemPath.size()) return std::nullopt;
    return MemberPath{std::string(itemPath.substr(0, end)), std::string(itemPath.substr(end + 1))};
}

bool isMemberPath(std::string_view itemPath) { return splitItemPath(itemPath).has_value(); }

std::string_view displayName(std::string_view path) noexcept {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view baseName(std::string_view member) noexcept {
    UnitReader reader(member);
    size_t start = 0;
    while (!reader.done()) {
        // The bytes 0x83 0x5C form one character, so that 0x5C is no separator, while a backslash
        // standing alone is one.
        if (isSeparator(reader.next())) start = reader.position();
    }
    return member.substr(start);
}

std::string_view stem(std::string_view member) noexcept {
    std::string_view base = baseName(member);
    size_t dot = base.rfind('.');  // "." is never the second byte of a CP932 character
    if (dot == std::string_view::npos) return member;
    // The dot's place is counted from the start of the base name, so the folder part is added
    // back. For "a.b/song.mid" that is 12 - 8 + 4 = 8, giving "a.b/song"; the dot in the folder
    // name plays no part.
    return member.substr(0, member.size() - base.size() + dot);
}

bool isWritableName(std::string_view base) noexcept {
    // 255 bytes is the longest file name that common Linux file systems accept.
    if (base.empty() || base == "." || base == ".." || base.size() > 255) return false;
    return base.find('\0') == std::string_view::npos && base.find('/') == std::string_view::npos;
}

bool equalNoCase(std::string_view a, std::string_view b) noexcept {
    UnitReader ra(a), rb(b);
    while (!ra.done() && !rb.done()) {
        if (!sameUnit(ra.next(), rb.next())) return false;
    }
    // Both must end together, otherwise "ab" would equal "abc".
    return ra.done() && rb.done();
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    UnitReader rt(text), rp(prefix);
    while (!rp.done()) {
        // An empty prefix matches any text. A prefix that ends in half a double-byte character
        // does not match the whole one.
        if (rt.done() || !sameUnit(rt.next(), rp.next())) return false;
    }
    return true;
}

bool isSongName(std::string_view name) noexcept {
    static constexpr std::array<std::string_view, 5> kSongs = {".mid", ".rcp", ".r36", ".g18", ".g36"};
    for (std::string_view extension : kSongs) {
        if (hasExtension(name, extension)) return true;
    }
    return false;
}

unsigned companionKind(std::string_view name) noexcept {
    // The first matching extension decides, so a name yields one bit at most; findCompanions joins
    // the bits of several members.
    if (hasExtension(name, ".wrd")) return kCompanionWrd;
    if (hasExtension(name, ".gsd")) return kCompanionGsd;
    if (hasExtension(name, ".cm6")) return kCompanionCm6;
    return 0;
}

}  // namespace vorla::archive
