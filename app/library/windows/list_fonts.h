// Fonts and colours of the lists as Qt takes them: the stored face names stay as they are and
// are mapped to installed families by font substitutions.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string_view>

#include "app/fonts/default_font_table.h"
#include "app/library/list_columns.h"

namespace vorla {

// Height: negative is the character height in pixels; positive the cell height, taken as pixels
// too; 0 the default of 12 pixels. Weight 1..1000 as Windows counts it (400 normal).
QFont toQFont(const ListFontDescription& description);
ListFontDescription fromQFont(const QFont& font);

inline QColor toQColor(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF), static_cast<int>(bgr >> 16 & 0xFF));
}
inline uint32_t fromQColor(const QColor& colour) { return colourValue(colour.red(), colour.green(), colour.blue()); }

// Bytes of a title or mode name (CP932) or of a path (the OS's bytes: UTF-8, else CP932) as
// shown.
QString shownText(std::string_view bytes);

}  // namespace vorla
