/*
 * Draws the face's small lettering from a built-in bitmap font and its button symbols from vector
 * shapes. Text goes character by character through one glyph table, and measuring, drawing and run
 * extraction apply the same spacing rule, so a line centred by its measured width lands where it
 * is drawn. A logo line can be painted directly or turned into a list of lit rectangles for a
 * caller that fills pixels itself. Button symbols are laid out in abstract units and scaled to the
 * box they are given. Nothing is kept between calls.
 */
#include "app/player/skin_glyphs.h"

#include <QPainterPath>
#include <array>

namespace vorla {
namespace {

// The width is measured on the first row only and then used to index every row, so a shorter row
// would be read past its end.
struct PixelGlyph {
    char c;
    std::array<const char*, 7> rows;  // '#' lit; all rows one width
};

// Capitals and digits on 7 rows; small letters with their x-height on the lower 5.
constexpr PixelGlyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
    {'F', {"####", "#...", "#...", "###.", "#...", "#...", "#..."}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'a', {"....", "....", "###.", "...#", ".###", "#..#", ".###"}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'l', {"#", "#", "#", "#", "#", "#", "#"}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#"}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
};

// Returns null for a character outside the table, such as 'C' or '0'; the callers skip it. The
// pointer is into the constant table and stays valid.
const PixelGlyph* findGlyph(char c) {
    for (const PixelGlyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

int glyphWidth(const PixelGlyph& g) { return static_cast<int>(std::char_traits<char>::length(g.rows[0])); }

}  // namespace

int pixelTextWidth(std::string_view text) {
    int width = 0;
    for (char c : text) {
        // One blank column goes between glyphs, none before the first; width works as the "not
        // first" flag because every glyph is at least 1 wide. "Tel" gives 5, then 5 + 1 + 4 = 10,
        // then 10 + 1 + 1 = 12.
        if (const PixelGlyph* g = findGlyph(c)) width += (width ? 1 : 0) + glyphWidth(*g);
    }
    return width;
}

void drawPixelText(QPainter& painter, int x, int y, std::string_view text, const QColor& color) {
    bool first = true;
    for (char c : text) {
        const PixelGlyph* g = findGlyph(c);
        // A character without a glyph takes neither width nor gap, as in pixelTextWidth; otherwise
        // centred text would drift.
        if (!g) continue;
        if (!first) ++x;
        first = false;
        const int w = glyphWidth(*g);
        for (int row = 0; row < kLabelGlyphHeight; ++row) {
            // fillRect with a colour leaves the painter's pen and brush alone, so no save and
            // restore is needed here.
            for (int col = 0; col < w; ++col)
                if (g->rows[static_cast<size_t>(row)][col] == '#') painter.fillRect(x + col, y + row, 1, 1, color);
        }
        x += w;
    }
}

namespace {

// Any line other than 0 is the lower one. A character used here needs an entry in kGlyphs, or it
// silently drops out.
std::string_view logoText(int line) { return line == 0 ? "VORLA95" : "MIDI PLAYER"; }

// The top-left pixel of a logo line's text. The glyphs are 7 high: the upper line sits on the
// box's bottom, the lower on its top, so the two lines read as one block.
QPoint logoOrigin(int x, int y, int line) {
    // The measured width includes the gaps: "VORLA95" is 34 columns of glyphs plus 6 gaps, 40 in
    // all, so it starts (kLogoWidth - 40) / 2 right of x.
    return {x + (kLogoWidth - pixelTextWidth(logoText(line))) / 2, line == 0 ? y + 1 : y};
}

}  // namespace

void drawLogoLine(QPainter& painter, int x, int y, int line, const QColor& color) {
    const QPoint at = logoOrigin(x, y, line);
    drawPixelText(painter, at.x(), at.y(), logoText(line), color);
}

// Covers the same pixels as drawLogoLine for the same arguments, as rectangles one pixel high,
// ordered top to bottom and then left to right. They don't overlap.
std::vector<QRect> logoLineRuns(int x, int y, int line) {
    std::vector<QRect> runs;
    const QPoint at = logoOrigin(x, y, line);
    for (int row = 0; row < kLabelGlyphHeight; ++row) {
        int left = at.x();
        bool first = true;
        for (char c : logoText(line)) {
            const PixelGlyph* g = findGlyph(c);
            if (!g) continue;
            if (!first) ++left;
            first = false;
            const int w = glyphWidth(*g);
            const char* bits = g->rows[static_cast<size_t>(row)];
            // Both branches advance col, so the loop header has no step. Row "##.##" of 'M' yields
            // two runs, 2 wide each, at offsets 0 and 3; the gap column ends a run at the glyph's
            // edge.
            for (int col = 0; col < w;) {
                if (bits[col] != '#') {
                    ++col;
                    continue;
                }
                const int start = col;
                while (col < w && bits[col] == '#') ++col;
                runs.emplace_back(left + start, at.y() + row, col - start, 1);
            }
            left += w;
        }
    }
    return runs;
}

void drawButtonGlyph(QPainter& painter, const QRectF& box, ButtonGlyph glyph, const QColor& color) {
    // Every glyph is designed in a 7 x 5 unit box, the proportion the buttons give it.
    const double unit = std::min(box.width() / 7.0, box.height() / 5.0);
    if (unit <= 0) return;
    const double left = box.center().x() - 3.5 * unit;
    const double top = box.center().y() - 2.5 * unit;
    const auto at = [&](double ux, double uy) { return QPointF(left + ux * unit, top + uy * unit); };
    QPainterPath path;
    // The upright edge is at x0 and the tip at x1 when pointing right, swapped when pointing left.
    const auto triangle = [&](double x0, double x1, bool right) {
        path.moveTo(at(right ? x0 : x1, 0));
        path.lineTo(at(right ? x1 : x0, 2.5));
        path.lineTo(at(right ? x0 : x1, 5));
        path.closeSubpath();
    };
    switch (glyph) {
    case ButtonGlyph::Play: triangle(1.75, 5.75, true); break;
    case ButtonGlyph::Stop: path.addRect(QRectF(at(1.25, 0.25), at(5.75, 4.75))); break;
    case ButtonGlyph::Pause:
        path.addRect(QRectF(at(1.5, 0), at(3, 5)));
        path.addRect(QRectF(at(4, 0), at(5.5, 5)));
        break;
    case ButtonGlyph::Rewind:
        // The two triangles meet at 3.5 without overlapping. The path's default odd-even fill
        // would leave a hole where they overlapped.
        triangle(0.25, 3.5, false);
        triangle(3.5, 6.75, false);
        break;
    case ButtonGlyph::FastForward:
        triangle(0.25, 3.5, true);
        triangle(3.5, 6.75, true);
        break;
    case ButtonGlyph::Power: {
        // The standby sign: an open ring with a bar through its gap.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(color, std::max(1.0, unit * 0.75), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double r = 2.0 * unit;
        const QRectF ring(box.center().x() - r, box.center().y() - r + 0.3 * unit, 2 * r, 2 * r);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. From
        // 125 the arc sweeps 290 degrees to 415, that is 55, leaving a 70 degree gap centred on
        // the top.
        painter.drawArc(ring, 125 * 16, 290 * 16);  // open at the top
        painter.drawLine(QPointF(box.center().x(), top), QPointF(box.center().x(), box.center().y()));
        painter.restore();
        // This symbol is stroked rather than filled, so it leaves before the shared fill below.
        return;
    }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace vorla
