#include "app/player/skin_fonts.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

namespace vorla {
int fontPixelHeight(const FontSpec& spec) noexcept {
    if (spec.height == 0) return 12;
    return std::clamp(std::abs(spec.height), 1, 400);
}

QFont makeFont(const FontSpec& spec) { return makeFont(spec, fontPixelHeight(spec)); }

QFont makeFont(const FontSpec& spec, int pixelHeight) {
    installFontSubstitutions();
    QFont font(QString::fromStdString(spec.name));
    font.setPixelSize(std::max(pixelHeight, 1));
    const int weight = spec.weight <= 0 ? 400 : std::clamp(spec.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(spec.italic != 0);
    return font;
}

}  // namespace vorla
