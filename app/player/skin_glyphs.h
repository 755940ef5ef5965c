// The pictures of the player face: the 7-pixel label glyphs, the logo's two 62x8 lines (both
// one-colour pixel pictures, so they stay crisp when the face is drawn at a device pixel ratio)
// and the button glyphs (paths, scaled into the box a button gives them).
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <string_view>
#include <vector>

namespace vorla {

inline constexpr int kLabelGlyphHeight = 7;
inline constexpr int kLogoWidth = 62;
inline constexpr int kLogoLineHeight = 8;

// Width in pixels of text in the pixel font (letters, digits, '.' and blanks of the labels and
// the logo); a character the font lacks takes no room.
int pixelTextWidth(std::string_view text);
// Draws text with its top-left pixel at (x, y), one logical pixel per font pixel.
void drawPixelText(QPainter& painter, int x, int y, std::string_view text, const QColor& color);

enum class ButtonGlyph { Play, Stop, Pause, Rewind, FastForward, Power };
// Draws the glyph filling box (its aspect kept, centred).
void drawButtonGlyph(QPainter& painter, const QRectF& box, ButtonGlyph glyph, const QColor& color);

// The logo's upper and lower line, centred in a 62-pixel-wide box at (x, y).
void drawLogoLine(QPainter& painter, int x, int y, int line, const QColor& color);
// The lit pixels of a logo line as runs one pixel high, left to right, top to bottom (what
// drawLogoLine fills).
std::vector<QRect> logoLineRuns(int x, int y, int line);

}  // namespace vorla
