/*
 * Builds a QFont sized in pixels from a stored font description; the sign of the height makes no
 * difference, so -16 and 16 both give 16.
 */
#include "app/player/skin_fonts.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

namespace vorla {
int fontPixelHeight(const FontSpec& description) noexcept {
    if (description.height == 0) return 12;
    return std::clamp(std::abs(description.height), 1, 400);
}

QFont makeFont(const FontSpec& description) { return makeFont(description, fontPixelHeight(description)); }

QFont makeFont(const FontSpec& description, int pixelHeight) {
    installFontSubstitutions();
    QFont font(QString::fromStdString(description.name));
    font.setPixelSize(std::max(pixelHeight, 1));
    // Zero or less becomes 400, the normal weight; other values are kept within Qt's 1 to 1000.
    const int weight = description.weight <= 0 ? 400 : std::clamp(description.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(description.italic != 0);
    return font;
}

}  // namespace vorla
