/*
 * Folds CP932 text to a common form, so that a plain byte search can compare it regardless of case
 * and width. The work is done once: the first call of tables() asks iconv about every possible
 * double-byte code and stores what each becomes, after which normaliseText only looks codes up.
 * Building that table also yields a map from code points back to CP932, which pathAsCp932 uses to
 * bring UTF-8 paths into the same encoding. The result of pathAsCp932 is converted but not folded.
 * findNormalised expects both its arguments folded already, while containsNormalised folds the
 * text first.
 */
#include "app/modes/normalise_text.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// Half-width forms of the full-width katakana U+30A1..U+30F6, in code order, one entry per
// character, entries separated by a blank.
constexpr std::string_view kKatakanaForms =
    "ｧ ｱ ｨ ｲ ｩ ｳ ｪ ｴ ｫ ｵ ｶ ｶﾞ ｷ ｷﾞ ｸ ｸﾞ ｹ ｹﾞ ｺ ｺﾞ ｻ ｻﾞ ｼ ｼﾞ ｽ ｽﾞ ｾ ｾﾞ ｿ ｿﾞ "
    "ﾀ ﾀﾞ ﾁ ﾁﾞ ｯ ﾂ ﾂﾞ ﾃ ﾃﾞ ﾄ ﾄﾞ ﾅ ﾆ ﾇ ﾈ ﾉ ﾊ ﾊﾞ ﾊﾟ ﾋ ﾋﾞ ﾋﾟ ﾌ ﾌﾞ ﾌﾟ ﾍ ﾍﾞ ﾍﾟ ﾎ ﾎﾞ ﾎﾟ "
    "ﾏ ﾐ ﾑ ﾒ ﾓ ｬ ﾔ ｭ ﾕ ｮ ﾖ ﾗ ﾘ ﾙ ﾚ ﾛ ﾜ ﾜ ｲ ｴ ｦ ﾝ ｳﾞ ｶ ｹ";
// An entry's place in kKatakanaForms is its code point minus kFirstKatakana. Hiragana lie 0x60
// below their katakana, so あ (U+3042) is looked up as ア (U+30A2).
constexpr char32_t kFirstKatakana = 0x30A1;
constexpr char32_t kLastKatakana = 0x30F6;
constexpr char32_t kHiraganaToKatakana = 0x60;

struct Punctuation {
    char32_t from;
    char32_t to;  // half-width form
};
// Listed one by one because no single offset leads to the half-width forms. ・ and ー lie just past
// kLastKatakana, so the kana range test doesn't take them.
constexpr Punctuation kPunctuation[] = {
    {0x3002, 0xFF61}, {0x300C, 0xFF62}, {0x300D, 0xFF63}, {0x3001, 0xFF64},
    {0x30FB, 0xFF65}, {0x30FC, 0xFF70}, {0x309B, 0xFF9E}, {0x309C, 0xFF9F},
};

// A half-width katakana code point as its CP932 byte (U+FF61..U+FF9F are 0xA1..0xDF).
char halfWidthByte(char32_t cp) { return static_cast<char>(0xA1 + (cp - 0xFF61)); }

// Decodes one character of valid UTF-8 at s[i] and moves i past it.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    // The first byte gives the number of bytes that follow, and the mask keeps its payload bits.
    // For ｶ (EF BD B6) extra is 2 and the mask 0x0F, giving 0x0F, then 0x3FD, then 0xFF76. A
    // character cut off by the end returns 0 and moves i to the end, so calling loops still
    // finish.
    auto c = static_cast<unsigned char>(s[i]);
    size_t extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if (i + extra >= s.size()) {
        i = s.size();
        return 0;
    }
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

// What one double-byte code becomes. Two bytes are enough, because the longest replacement is a
// half-width kana followed by its voicing mark.
struct Mapped {
    uint8_t length = 0;  // 0: not a CP932 character, keep the two bytes
    char bytes[2] = {};
};

class Tables {
public:
    // The kana forms must exist before map() runs, as it copies from them. If either converter
    // can't be opened, the table stays at length 0 and reverse_ stays empty: normaliseText then
    // keeps double-byte characters unchanged and pathAsCp932 finds no double-byte codes.
    Tables() {
        buildKana();
        iconv_t toUnicode = iconv_open("UTF-32LE", "CP932");
        iconv_t fromUnicode = iconv_open("CP932", "UTF-32LE");
        if (toUnicode != reinterpret_cast<iconv_t>(-1) && fromUnicode != reinterpret_cast<iconv_t>(-1)) {
            for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
                if (!cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
                for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail == 0x7F) continue;
                    map(lead, trail, toUnicode, fromUnicode);
                }
            }
        }
        // Closed separately, since one may have opened when the other failed.
        if (toUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(toUnicode);
        if (fromUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUnicode);
    }

    const Mapped& doubleByte(unsigned char lead, unsigned char trail) const noexcept {
        return table_[static_cast<size_t>(lead) << 8 | trail];
    }
    // The CP932 double-byte code of a code point, 0 when it has none.
    uint16_t reverse(char32_t cp) const noexcept {
        auto it = reverse_.find(cp);
        return it == reverse_.end() ? 0 : it->second;
    }

private:
    // Splits the literal at its blanks. Exactly one blank must separate two entries: a second one
    // would add an empty entry and shift all the later ones away from their code points.
    void buildKana() {
        size_t i = 0;
        while (i < kKatakanaForms.size()) {
            std::string entry;
            while (i < kKatakanaForms.size() && kKatakanaForms[i] != ' ') {
                char32_t cp = decodeUtf8(kKatakanaForms, i);
                entry += halfWidthByte(cp);
            }
            kana_.push_back(entry);
            ++i;
        }
    }

    // Succeeds only when the whole input was consumed without error. The first iconv call, with
    // null buffers, puts the descriptor back into its initial state, so a failed conversion can't
    // affect the next.
    static bool convert(iconv_t cd, const char* in, size_t inLength, char* out, size_t outSize, size_t& written) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t dstLeft = outSize;
        size_t r = iconv(cd, &src, &inLength, &dst, &dstLeft);
        written = outSize - dstLeft;
        return r != static_cast<size_t>(-1) && inLength == 0;
    }

    // Copies without a length check; bytes must hold at most two, the size of Mapped::bytes.
    void set(unsigned lead, unsigned trail, std::string_view bytes) {
        Mapped& m = table_[lead << 8 | trail];
        m.length = static_cast<uint8_t>(bytes.size());
        std::memcpy(m.bytes, bytes.data(), bytes.size());
    }

    // Fills the table entry for one code and records its code point in reverse_. The tests run
    // from special to general, and the first that fits decides. For が (U+304C), adding 0x60 gives
    // U+30AC, entry 11, which is ｶﾞ, stored as B6 DE.
    void map(unsigned lead, unsigned trail, iconv_t toUnicode, iconv_t fromUnicode) {
        const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        size_t written = 0;
        // Four bytes of UTF-32 are exactly one code point. Unassigned codes, or any that decode to
        // more than one, keep length 0.
        if (!convert(toUnicode, in, 2, out, sizeof out, written) || written != 4) return;
        char32_t cp = static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                      static_cast<unsigned char>(out[2]) << 16 |
                      static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24;

        // The canonical CP932 code of the character (one of the NEC and IBM duplicates).
        uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
        char back[4];
        if (convert(fromUnicode, out, 4, back, sizeof back, written) && written == 2) {
            code =
                static_cast<uint16_t>(static_cast<unsigned char>(back[0]) << 8 | static_cast<unsigned char>(back[1]));
        }
        // emplace keeps the first entry when a second code leads to the same code point.
        reverse_.emplace(cp, code);

        if (cp == 0x3000) return set(lead, trail, " ");
        // Full-width ASCII lies 0xFEE0 above ASCII: Ａ (U+FF21) becomes 0x41 and is then folded to
        // a small letter.
        if (cp >= 0xFF01 && cp <= 0xFF5E) {
            const char ascii = static_cast<char>(foldAscii(static_cast<unsigned char>(cp - 0xFEE0)));
            return set(lead, trail, std::string_view(&ascii, 1));
        }
        char32_t kana = cp;
        if (kana >= kFirstKatakana - kHiraganaToKatakana && kana <= kLastKatakana - kHiraganaToKatakana) {
            kana += kHiraganaToKatakana;
        }
        if (kana >= kFirstKatakana && kana <= kLastKatakana) return set(lead, trail, kana_[kana - kFirstKatakana]);
        for (const Punctuation& p : kPunctuation) {
            if (p.from == cp) {
                char b = halfWidthByte(p.to);
                return set(lead, trail, std::string_view(&b, 1));
            }
        }

        // Every other character: its canonical code, lowered.
        code = lowerDoubleByte(code);
        const char lowered[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        set(lead, trail, std::string_view(lowered, 2));
    }

    // Held on the heap because of its 65536 entries, and value-initialised, so untouched codes
    // read as length 0. It must be declared before table_, which is bound to it during
    // construction.
    std::unique_ptr<std::array<Mapped, 65536>> tableStorage_ = std::make_unique<std::array<Mapped, 65536>>();
    std::array<Mapped, 65536>& table_ = *tableStorage_;
    std::vector<std::string> kana_;
    std::unordered_map<char32_t, uint16_t> reverse_;
};

const Tables& tables() {
    // Built on the first call, which bears the whole cost; C++ makes this initialisation
    // thread-safe. Afterwards the tables are only read.
    static const Tables instance;
    return instance;
}

}  // namespace

// The distance to the small letter differs per alphabet: Α (0x839F) becomes α (0x83BF). The table
// itself doesn't need the Latin range, as map() has already turned those letters into ASCII.
uint16_t lowerDoubleByte(uint16_t code) noexcept {
    if (code >= 0x8260 && code <= 0x8279) return static_cast<uint16_t>(code + 0x21);  // Ａ..Ｚ
    if (code >= 0x839F && code <= 0x83B6) return static_cast<uint16_t>(code + 0x20);  // Α..Ω
    if (code >= 0x8440 && code <= 0x844E) return static_cast<uint16_t>(code + 0x30);  // А..Н
    if (code >= 0x844F && code <= 0x8460) return static_cast<uint16_t>(code + 0x31);  // О..Я (0x847F is no trail)
    return code;
}

std::string normaliseText(std::string_view text) {
    const Tables& t = tables();
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A lead byte takes the next byte with it, whatever that is, so a trail byte that looks
        // like an ASCII capital isn't folded. A pair unknown to the table is copied as it stands.
        if (cp932::isLeadByte(c) && i + 1 < text.size()) {
            auto trail = static_cast<unsigned char>(text[i + 1]);
            const Mapped& m = t.doubleByte(c, trail);
            if (m.length == 0) {
                out.append(text.substr(i, 2));
            } else {
                out.append(m.bytes, m.length);
            }
            ++i;
            continue;
        }
        out += static_cast<char>(foldAscii(c));
    }
    return out;
}

bool findNormalised(std::string_view haystack, std::string_view needle) noexcept {
    if (needle.empty()) return true;
    // The byte search finds the candidates; one counts only where a character begins there (not
    // at the second byte of a double-byte character).
    size_t boundary = 0;
    // boundary only moves forward, one character at a time, until it reaches or passes the
    // candidate. With haystack 8B 61 61 and needle 61, the first hit is at 1, but boundary steps
    // from 0 to 2; the search resumes there and accepts the hit at 2.
    for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, boundary)) {
        while (boundary < at) boundary += cp932::isLeadByte(static_cast<unsigned char>(haystack[boundary])) ? 2 : 1;
        if (boundary == at) return true;
    }
    return false;
}

bool containsNormalised(std::string_view text, std::string_view normalisedNeedle) {
    return findNormalised(normaliseText(text), normalisedNeedle);
}

std::string pathAsCp932(std::string_view path) {
    bool ascii = true;
    for (char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII is the same in both encodings and needs no tables. decodeUtf8 relies on valid
    // input, so the check must come before the loop.
    if (ascii || !cp932::isValidUtf8(path)) return std::string(path);
    const Tables& t = tables();
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        char32_t cp = decodeUtf8(path, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
            // reverse_ holds double-byte characters only, so half-width katakana are computed
            // here.
            out += halfWidthByte(cp);
        } else if (uint16_t code = t.reverse(cp)) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            // One such character discards what was converted so far; the result is never a mixture
            // of encodings.
            return std::string(path);  // no CP932 form: compare the bytes
        }
    }
    return out;
}

}  // namespace vorla
