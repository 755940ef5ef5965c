#include "app/player/skin_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace vorla {
namespace {

const char* const kPGothic = "ＭＳ Ｐゴシック";
const char* const kGothic = "ＭＳ ゴシック";

}  // namespace

void installFaceSubstitutions() {
    static const bool done = [] {
        QFont::insertSubstitutions(QString::fromUtf8(kPGothic), {"IPAPGothic", "IPAGothic", "DejaVu Sans"});
        QFont::insertSubstitutions(QString::fromUtf8(kGothic),
                                   {"IPAGothic", "IPAPGothic", "DejaVu Sans Mono"});
        QFont::insertSubstitutions(QString::fromUtf8("ＨＧｺﾞｼｯｸE-PRO"), {"IPAPGothic", "IPAGothic"});
        QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans", "IPAPGothic"});
        QFont::insertSubstitutions("Verdana", {"DejaVu Sans", "Liberation Sans", "IPAPGothic"});
        return true;
    }();
    (void)done;
}

DefaultFontTable defaultFontTable() {
    const auto installed = [](const char* name) { return QFontDatabase::hasFamily(QString::fromUtf8(name)); };
    const auto pick = [&](const char* preferred, const char* fallback) {
        return std::string(installed(preferred) ? preferred : fallback);
    };
    return {pick("ＨＧｺﾞｼｯｸE-PRO", kPGothic), pick(kPGothic, kGothic), pick("Arial", kPGothic),
            pick("Verdana", kPGothic)};
}

int fontPixelHeight(const FontSpec& spec) noexcept {
    if (spec.height == 0) return 12;
    return std::clamp(std::abs(spec.height), 1, 400);
}

QFont makeFont(const FontSpec& spec) {
    return makeFont(spec, fontPixelHeight(spec));
}

QFont makeFont(const FontSpec& spec, int pixelHeight) {
    installFaceSubstitutions();
    QFont font(QString::fromStdString(spec.name));
    font.setPixelSize(std::max(pixelHeight, 1));
    const int weight = spec.weight <= 0 ? 400 : std::clamp(spec.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(spec.italic != 0);
    return font;
}

}  // namespace vorla
