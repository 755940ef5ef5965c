/*
 * Converts stored font descriptions to QFont and back, and turns raw name bytes into text for
 * painting. A round trip does not keep the sign of the height: what was positive or zero comes
 * back negative.
 */
#include "app/library/windows/list_fonts.h"

#include <QFontInfo>
#include <algorithm>
#include <cstdlib>

#include "shared/cp932.h"

namespace vorla {

QFont toQFont(const ListFontDescription& description) {
    installFontSubstitutions();
    QFont font(QString::fromUtf8(description.faceName.data(), static_cast<qsizetype>(description.faceName.size())));
    // Widened before llabs so that the lowest int can be negated. Heights of -16 and 16 both give
    // 16 pixels, and 900 is cut to 500.
    const int64_t height = std::llabs(static_cast<long long>(description.height));
    font.setPixelSize(height == 0 ? 12 : static_cast<int>(std::min<int64_t>(height, 500)));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight == 0 ? 400 : description.weight, 1, 1000)));
    font.setItalic(description.italic != 0);
    return font;
}

ListFontDescription fromQFont(const QFont& font) {
    ListFontDescription description;
    description.faceName = font.family().toStdString();
    // A font sized in points reports a pixelSize() of -1, so QFontInfo supplies the resolved size.
    description.height = font.pixelSize() > 0 ? -font.pixelSize() : -QFontInfo(font).pixelSize();
    description.weight = static_cast<int32_t>(font.weight());
    description.italic = font.italic() ? 1 : 0;
    return description;
}

QString shownText(std::string_view bytes) {
    const std::string utf8 = cp932::isValidUtf8(bytes) ? std::string(bytes) : cp932::toUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace vorla
