/*
 * Converts text between CP932 and UTF-8 with one iconv loop for both directions. The public
 * conversions differ in direction and in whether unconvertible input is replaced or ends the call
 * with nullopt. The UTF-8 check works on byte patterns alone, without iconv.
 */
#include "shared/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace vorla::cp932 {
namespace {

// Converts with one iconv handle per call; iconv handles are not thread-safe to share.
// onInvalid: text to put in place of a byte that cannot be converted, or nullopt to fail.
size_t utf8SequenceLength(unsigned char lead) noexcept {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   std::optional<std::string_view> onInvalid) {
    const bool fromUtf8Input = std::string_view(from) == "UTF-8";
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[512];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Appended before the result is looked at, because iconv may have converted a good stretch
        // before it stopped. With E2BIG the 512-byte buffer was merely full, and the next pass
        // goes on from src.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (!onInvalid) {
            ok = false;
            break;
        }
        // EILSEQ or EINVAL (a cut-off sequence at the end): replace one character and go on.
        out.append(*onInvalid);
        // iconv leaves src at the offending character. Skipping a whole UTF-8 sequence gives one
        // replacement per character: a lead byte 0xE2 skips 3 bytes for a single "?".
        size_t skip = fromUtf8Input ? utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
        // A cut-off sequence may claim more than is left, and srcLeft would wrap round.
        skip = std::min(skip, srcLeft);
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

// Empty when iconv has no such conversion; bad bytes alone do not cause that.
std::string toUtf8(std::string_view text) {
    return convert("UTF-8", "CP932", text, std::string_view("\xEF\xBF\xBD")).value_or(std::string());
}

std::optional<std::string> fromUtf8(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, std::nullopt); }

std::string fromUtf8Lossy(std::string_view utf8) {
    return convert("CP932", "UTF-8", utf8, std::string_view("?")).value_or(std::string());
}

bool isValidUtf8(std::string_view s) noexcept {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The remainder counts the lead byte: 0xE3 needs 2 more, so 2 bytes left fail and 3 pass.
        if (extra >= s.size() - i) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace vorla::cp932
