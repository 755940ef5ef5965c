#include "app/library/library_text.h"

#include "app/modes/normalise_text.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

int compareUtf8(std::string_view a, std::string_view b) noexcept {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = foldAscii(static_cast<unsigned char>(a[i]));
        unsigned cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// One character of CP932 text at s[i] as a comparable code: a single byte as itself, a
// double-byte character as lead << 8 | trail (lowered), so that byte order is kept.
unsigned nextCp932(std::string_view s, size_t& i, bool& doubleByte) noexcept {
    auto c = static_cast<unsigned char>(s[i]);
    if (cp932::isLeadByte(c) && i + 1 < s.size()) {
        unsigned code = lowerDoubleByte(static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(s[i + 1])));
        i += 2;
        doubleByte = true;
        return code;
    }
    ++i;
    doubleByte = false;
    return foldAscii(c);
}

int compareCp932(std::string_view a, std::string_view b) noexcept {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = false, db = false;
        unsigned ca = nextCp932(a, i, da);
        unsigned cb = nextCp932(b, j, db);
        // Compare lead bytes first so that a single byte and a double-byte character order as
        // their bytes do.
        unsigned ka = da ? ca : ca << 8;
        unsigned kb = db ? cb : cb << 8;
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

}  // namespace

int compareIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (cp932::isValidUtf8(a) && cp932::isValidUtf8(b)) return compareUtf8(a, b);
    return compareCp932(a, b);
}

std::string sortKeyIgnoringCase(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    if (cp932::isValidUtf8(text)) {
        for (char c : text) key += static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
        return key;
    }
    for (size_t i = 0; i < text.size();) {
        bool doubleByte = false;
        unsigned code = nextCp932(text, i, doubleByte);
        if (doubleByte) key += static_cast<char>(code >> 8);
        key += static_cast<char>(code & 0xFF);
    }
    return key;
}

}  // namespace vorla
