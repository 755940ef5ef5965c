/*
 * Draws the player's face into an off-screen picture and keeps it current while a song plays. A
 * design, a side and a width pass through measuring, layout and makePicture, which also prepares a
 * background, a base holding the fixed frames and labels, and ready-drawn character tiles. After
 * that, tick reads the playback status, compares it with what was last drawn and repaints what
 * differs, writing pixels directly where a whole pixel ratio allows it and using a QPainter
 * otherwise. Painted areas gather in dirty_ until takeDirty hands them over. A rebuild, for
 * example through create or createFrom, has to come first, since drawing does nothing without a
 * picture.
 */
#include "app/player/player_skin.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/player/skin_fonts.h"
#include "app/player/skin_glyphs.h"
#include "app/settings/program_settings.h"
#include "shared/cp932.h"
#include "shared/file_io.h"
#include "shared/path_lookup.h"
#include "shared/status_access.h"

namespace vorla {
namespace {

// Space kept at the left of a part for its small label when drawEx is set. rebuild, fieldRect and
// drawField all count on the same value, so the field starts exactly where the label area ends.
constexpr int kLabelWidth = 23;
constexpr Colorref kGlyphSilver = rgb(192, 192, 192);

QString fromCp932(const std::string& text) { return QString::fromStdString(cp932::toUtf8(text)); }

// Path bytes carry no encoding of their own: valid UTF-8 is kept as it is, and anything else is
// read as CP932.
QString fromPathBytes(std::string_view path) {
    const std::string s(path);
    return QString::fromStdString(cp932::isValidUtf8(s) ? s : cp932::toUtf8(s));
}

bool isNumberPart(int part) { return partKind(part) == PartKind::Number; }

void fillPixel(QPainter& p, int x, int y, Colorref c) { p.fillRect(x, y, 1, 1, toQColor(c)); }

}  // namespace

// Fills in the song's place in the list and the seconds before it. With times {60, -1, 30} and
// index 2 the result is number 3 of 3, base 60 and total 90. An index outside the list, or a song
// from elsewhere, counts as a list of one.
void setPlayListNumbers(SongDisplay& song, bool fromPlayList, int index, std::span<const long> times, long ownSeconds) {
    // A negative length counts as zero, so one such entry cannot pull the sums down.
    const auto known = [](long t) { return std::max(t, 0L); };
    if (fromPlayList && index >= 0 && static_cast<size_t>(index) < times.size()) {
        song.number = index + 1;
        song.count = static_cast<long>(times.size());
        song.baseSeconds = 0;
        song.totalSeconds = 0;
        for (size_t i = 0; i < times.size(); ++i) {
            if (i < static_cast<size_t>(index)) song.baseSeconds += known(times[i]);
            song.totalSeconds += known(times[i]);
        }
        return;
    }
    song.number = 1;
    song.count = 1;
    song.baseSeconds = 0;
    song.totalSeconds = known(ownSeconds);
}

// Leaves the skin with the default design and a row table but no picture; nothing is measured or
// painted until a rebuild.
PlayerSkin::PlayerSkin() {
    installFontSubstitutions();
    defaults_ = defaultPlayerDesign(installedDefaultFontTable());
    design_ = defaults_;
    rows_ = buildRowTable(design_);
}

void PlayerSkin::create(SettingsStore& store, double dpr) {
    // The store is kept by address, so it has to outlive this object or the next call that
    // replaces it.
    store_ = &store;
    dpr_ = dpr > 0 ? dpr : 1.0;
    // Runs before the settings are read below, so that they are read in their upgraded form.
    upgradePlayerSettings(store);
    side_ = readNumberSetting(store, kSettingDispMode) >= 1 ? kSideA : kSideB;
    // The clamp comes before the narrowing to int, so an oversized stored number cannot wrap. A
    // stored 0 ends up as the natural width, because rebuild never goes below that.
    width_ = static_cast<int>(std::clamp<int64_t>(readNumberSetting(store, kSettingWidth), 0, 32767));
    design_ = defaults_;
    loadSettings();
    rebuild();
}

// Sets the skin up without a settings store: the save methods then do nothing, and loadSettings
// keeps the design given here. Any side other than kSideB is taken as kSideA.
void PlayerSkin::createFrom(const PlayerDesign& design, int side, int width, double dpr) {
    store_ = nullptr;
    dpr_ = dpr > 0 ? dpr : 1.0;
    side_ = side == kSideB ? kSideB : kSideA;
    width_ = width;
    design_ = design;
    rows_ = buildRowTable(design_);
    rebuild();
}

// Uses a temporary skin, so the settings and the picture of a live one are not touched. The image
// is returned by value and outlives that skin.
QImage PlayerSkin::preview(const PlayerDesign& design, int side, int width, double dpr) {
    PlayerSkin skin;
    skin.createFrom(design, side, width, dpr);
    return skin.picture();
}

void PlayerSkin::setDesign(const PlayerDesign& design) {
    design_ = design;
    // The row table is derived from the design and has to be remade first, because rebuild lays
    // out from rows_.
    rows_ = buildRowTable(design_);
    rebuild();
}

// Replaces the design and row table only. The fonts, layout and picture still belong to the old
// design until rebuild runs, as create does right after this.
void PlayerSkin::loadSettings() {
    if (store_) design_ = loadPlayerDesign(*store_, defaults_);
    rows_ = buildRowTable(design_);
}

void PlayerSkin::saveSettings() const {
    if (store_) savePlayerDesign(*store_, design_);
}

// A width of zero or less means the present layout width is stored.
void PlayerSkin::saveWidthAndSide(int width) const {
    if (!store_) return;
    writeNumberSetting(*store_, kSettingWidth, width > 0 ? width : layout_.width);
    writeNumberSetting(*store_, kSettingDispMode, side_);
}

void PlayerSkin::setSide(int side) {
    side_ = side == kSideB ? kSideB : kSideA;
    rebuild();
}

// Only records the state; no layout or painting happens here.
void PlayerSkin::setDocked(bool docked) {
    if (docked_ == docked) return;
    docked_ = docked;
}

// ---- measuring and layout ----

void PlayerSkin::measure() {
    for (int part = 0; part < kPartCount; ++part) {
        const PartSettings& s = settings(part);
        if (!hasFont(partKind(part))) continue;
        fonts_[static_cast<size_t>(part)] = makeFont(s.font[side_]);
        const QFontMetrics fm(fonts_[static_cast<size_t>(part)]);
        Cells& c = cells_[static_cast<size_t>(part)];
        c.digit = fm.horizontalAdvance(QLatin1Char('0'));
        c.slash = fm.horizontalAdvance(QLatin1Char('/'));
        // The tempo has a decimal point where other numbers have a colon, so its separator cell is
        // measured from the point.
        c.colon = fm.horizontalAdvance(QLatin1Char(part == kTempo ? '.' : ':'));
        c.percent = fm.horizontalAdvance(QLatin1Char('%'));
        c.descent = fm.descent();
        // Old glyphs are cleared first: a character the new font lacks must stay empty here, which
        // is how the drawing code knows to draw it as text.
        c.glyphs.fill(QGlyphRun());
        c.advance.fill(0);
        const QRawFont raw = QRawFont::fromFont(fonts_[static_cast<size_t>(part)]);
        for (const char ch : std::string_view("0123456789:/.%-+")) {
            const QList<quint32> indexes = raw.glyphIndexesForString(QString(QLatin1Char(ch)));
            // Glyph index 0 is the font's "missing" glyph, so it counts as not found.
            if (!raw.isValid() || indexes.size() != 1 || indexes[0] == 0) continue;  // drawn as text
            QGlyphRun& run = c.glyphs[static_cast<size_t>(ch)];
            run.setRawFont(raw);
            run.setGlyphIndexes(indexes);
            run.setPositions({QPointF(0, 0)});
            c.advance[static_cast<size_t>(ch)] = fm.horizontalAdvance(QLatin1Char(ch));
        }
    }
}

// Width of the percent box beside the tempo and volume, wide enough for three digits. The row
// height is passed in because the layout calls this before partRect has a result for the new
// layout. A row of 14 gives a 10 pixel font, a row of 20 gives 11.
int PlayerSkin::gaugeBoxWidth(int part, int rowHeight) const {
    QFont small = fonts_[static_cast<size_t>(part)];
    small.setPixelSize(std::max(1, rowHeight < 16 ? rowHeight - 4 : rowHeight - 9));
    return QFontMetrics(small).horizontalAdvance(QStringLiteral("000%")) + 2;
}

QFont PlayerSkin::gaugeFont(int part) const {
    QFont small = fonts_[static_cast<size_t>(part)];
    const int rowHeight = partRect(part).height();
    // Has to be the same size rule as in gaugeBoxWidth, or the text would no longer suit the box
    // measured for it. The floor of 1 is there because Qt rejects a pixel size of zero or less.
    small.setPixelSize(std::max(1, rowHeight < 16 ? rowHeight - 4 : rowHeight - 9));
    return small;
}

// Goes from design to picture in a fixed order: fonts and cells, natural width of each part,
// layout, stretching, painting. The result tells whether the size changed, so the caller knows if
// the window has to follow.
bool PlayerSkin::rebuild() {
    const QSize before = size();
    measure();
    std::array<PartMeasure, kPartCount> m{};
    for (int part = 0; part < kPartCount; ++part) {
        PartMeasure& pm = m[static_cast<size_t>(part)];
        const PartSettings& s = settings(part);
        switch (partKind(part)) {
        case PartKind::Text:
        case PartKind::Title:
        case PartKind::Number: {
            pm.fontHeight = fontPixelHeight(s.font[side_]);
            int text = 0;
            if (isNumberPart(part)) {
                const Cells& c = cells_[static_cast<size_t>(part)];
                // Numbers are drawn in cells, so the sample is summed cell by cell; its plain text
                // width could differ from what drawing needs.
                for (char ch : sampleText(part, s.style[side_]))
                    text += ch == '/' ? c.slash : ch == ':' || ch == '.' ? c.colon : ch == '%' ? c.percent : c.digit;
            } else {
                text = QFontMetrics(fonts_[static_cast<size_t>(part)])
                           .horizontalAdvance(QString::fromLatin1(sampleText(part, 0).data(),
                                                                  static_cast<int>(sampleText(part, 0).size())));
            }
            // The 2 is the one pixel frame on either side of the text.
            pm.naturalWidth = text + 2 + (s.drawEx[side_] ? kLabelWidth : 0);
            break;
        }
        case PartKind::Button: pm.naturalWidth = 24; break;
        case PartKind::ChannelLevel: pm.naturalWidth = 99; break;
        case PartKind::Logo: pm.naturalWidth = kLogoWidth; break;
        default: break;
        }
    }
    layout_ = layOutSide(rows_[side_], m, [this](int part, int rowHeight) { return gaugeBoxWidth(part, rowHeight); });
    // The wanted width counts only when the layout may be stretched, and never goes below the
    // natural width. With a wish of 300 and a natural width of 340 the face becomes 340.
    const int wanted = canChangeWidth() ? std::max(width_, layout_.naturalWidth()) : layout_.naturalWidth();
    stretchLayout(layout_, wanted);
    // Keeps the width really reached, so that the next rebuild starts from it.
    width_ = layout_.width;
    makePicture();
    return size() != before;
}

// Stretches the existing layout without measuring fonts again, which is enough because the design
// and side have not changed. The picture and all that is derived from it are remade.
void PlayerSkin::resizeToWidth(int width) {
    stretchLayout(layout_, std::max(width, layout_.naturalWidth()));
    width_ = layout_.width;
    makePicture();
}

// Layout is in logical pixels and does not depend on the ratio, so only the images are remade. A
// ratio of zero or less is ignored.
void PlayerSkin::setDevicePixelRatio(double dpr) {
    if (dpr <= 0 || dpr == dpr_) return;
    dpr_ = dpr;
    makePicture();
}

// Remakes everything that depends on size, ratio or colors. The order matters: line colors and
// texture feed the background, gauge widths feed the field rectangles, and the fields are needed
// by the base, the tiles and the final painting.
void PlayerSkin::makePicture() {
    const int w = std::max(layout_.width, 1);
    const int h = std::max(layout_.height, 1);
    // Adding 0.5 rounds to the nearest device pixel: 301 logical pixels at a ratio of 1.5 give
    // 452. Width and height are at least 1, so an empty layout still gives an image that can be
    // painted.
    picture_ = QImage(static_cast<int>(w * dpr_ + 0.5), static_cast<int>(h * dpr_ + 0.5), QImage::Format_RGB32);
    picture_.setDevicePixelRatio(dpr_);
    buildLines();
    loadTexture();
    paintBackground();
    bar_.setWidth(partRect(kPosBar).width());
    // Without a status the channel meter is set up for one port.
    channels_.setTwoPorts(status_ && VOR_STATUS_GET(status_, Port2Flag) != 0);
    for (int part : {kTempo, kVolume})
        gaugeWidths_[static_cast<size_t>(part)] =
            partRect(part).isEmpty() ? 0 : gaugeBoxWidth(part, partRect(part).height());
    // Cached because drawing asks for the fields often. fieldRect reads gaugeWidths_, so the loop
    // above has to come first.
    for (int part = 0; part < kPartCount; ++part) fields_[static_cast<size_t>(part)] = fieldRect(part);
    logoRuns_ = logoLineRuns(partRect(kLogo).left(), partRect(kLogo).top(), 0);
    const double whole = std::round(dpr_);
    // Stays 0 unless the ratio is a whole number from 1 to 8: 2.0 gives 2, 1.5 gives 0. Zero
    // switches off the tiles and direct pixel drawing, which need each logical pixel to cover a
    // whole block of device pixels.
    scale_ = whole == dpr_ && whole >= 1 && whole <= 8 ? static_cast<int>(whole) : 0;
    paintBase();
    makeTiles();
    paintAll();
}

// The base has the same size and format as the picture, so that restore can copy rows from one to
// the other at equal offsets.
void PlayerSkin::paintBase() {
    base_ = QImage(picture_.size(), QImage::Format_RGB32);
    base_.setDevicePixelRatio(dpr_);
    QPainter p(&base_);
    p.drawImage(QRectF(0, 0, layout_.width, layout_.height), background_);
    for (int part = 0; part < kPartCount; ++part) {
        const QRect r = partRect(part);
        if (r.isEmpty()) continue;
        p.save();
        // The clip keeps one part's static drawing from spilling into its neighbours.
        p.setClipRect(r);
        paintStatic(p, part);
        p.restore();
    }
}

// Advance of one character in a number. Blanks, signs and digits share the digit cell, and a point
// outside the tempo does too. drawNumberText makes the same choice inline; the two have to agree,
// or a number would shift when it changes between tiles and painter.
int PlayerSkin::cellWidth(int part, char ch) const {
    const Cells& c = cells_[static_cast<size_t>(part)];
    const bool separator = ch == '/' || ch == ':' || (part == kTempo && ch == '.');
    return ch == '/' ? c.slash : separator ? c.colon : ch == '%' ? c.percent : c.digit;
}

// Draws each number character once, on the field's own fill color, so that a changing number can
// later be put together by copying rows.
void PlayerSkin::makeTiles() {
    for (int part = 0; part < kPartCount; ++part) {
        Cells& c = cells_[static_cast<size_t>(part)];
        // Cleared before any test, so tiles of an earlier font, color or scale cannot survive when
        // this part gets none now.
        c.tiles.fill(QImage());
        const QRect inner = fields_[static_cast<size_t>(part)].adjusted(1, 1, -1, -1);
        if (!scale_ || !isNumberPart(part) || inner.isEmpty()) continue;
        const PartSettings& s = settings(part);
        const QColor back = toQColor(s.backColor[side_]);
        const QRgb plain = back.rgb();
        // The baseline drawNumberText uses, counted from the top of the tile. For a field 16 high
        // at y 0 with descent 3 it is 15 - 3 - 1 = 11.
        const int baseline = fields_[static_cast<size_t>(part)].bottom() - c.descent - inner.top();
        for (const char ch : std::string_view(" 0123456789:/.%-+")) {
            const auto code = static_cast<unsigned char>(ch);
            if (ch != ' ' && c.glyphs[code].isEmpty()) continue;  // drawn as text: no tile
            const int cell = cellWidth(part, ch);
            // Drawn with room around the cell: a character whose ink leaves its cell would
            // overlap its neighbours, so it gets no tile (a text with it is drawn as before).
            const int margin = inner.height();
            // Worked example: a cell of 8, a height of 14 and a scale of 2 give an image of 72 by
            // 28 device pixels, of which columns 28 to 43 are the cell.
            QImage wide((cell + 2 * margin) * scale_, inner.height() * scale_, QImage::Format_RGB32);
            wide.setDevicePixelRatio(scale_);
            wide.fill(back);
            if (ch != ' ') {
                QPainter p(&wide);
                p.setFont(fonts_[static_cast<size_t>(part)]);
                p.setPen(toQColor(s.foreColor[side_]));
                p.drawGlyphRun(QPointF(margin + (cell - c.advance[code]) / 2, baseline), c.glyphs[code]);
            }
            bool fits = true;
            for (int y = 0; y < wide.height() && fits; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(wide.constScanLine(y));
                for (int x = 0; x < wide.width() && fits; ++x)
                    fits = (x >= margin * scale_ && x < (margin + cell) * scale_) || line[x] == plain;
            }
            if (fits) c.tiles[code] = wide.copy(margin * scale_, 0, cell * scale_, wide.height());
        }
    }
}

// Computes one color per row, plus a lighter and a darker shade for edges, so that frames follow
// the vertical gradient. The blend weight grows from 0 in the top row; with a height of 100, row
// 50 gets 128 and the last row 253.
void PlayerSkin::buildLines() {
    const int h = std::max(layout_.height, 1);
    const Colorref top = design_.surface.topColor[side_];
    const Colorref bottom = design_.surface.bottomColor[side_];
    lines_.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const Colorref c = blend(bottom, top, y * 256 / h);
        lines_[static_cast<size_t>(y)] = {c, shade(c, 130), shade(c, 70)};
    }
}

// Rows outside the face take the nearest edge row, and zeros are returned while no rows are built,
// so callers need no range check.
const PlayerSkin::Line& PlayerSkin::line(int y) const {
    static const Line none{0, 0, 0};
    if (lines_.empty()) return none;
    return lines_[static_cast<size_t>(std::clamp(y, 0, static_cast<int>(lines_.size()) - 1))];
}

Colorref PlayerSkin::lineColor(int y) const { return line(y).color; }
Colorref PlayerSkin::lineLight(int y) const { return line(y).light; }
Colorref PlayerSkin::lineDark(int y) const { return line(y).dark; }

// Every early return leaves texture_ null, and paintBackground then paints the gradient instead. A
// texture that cannot be found or decoded is therefore not an error.
void PlayerSkin::loadTexture() {
    texture_ = QImage();
    const std::string& name = design_.surface.texture[side_];
    if (name.empty()) return;
    std::optional<std::string> path = findPathIgnoringCase(name);
    // A bare file name is also looked for beside the program; a name with a slash is taken only as
    // the path it gives.
    if (!path && name.find('/') == std::string::npos) {
        const std::string beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromStdString(name)).toStdString();
        path = findPathIgnoringCase(beside);
    }
    if (!path) return;
    // Only a regular file of a sane size is read (a FIFO would hold the start until written to).
    off_t length = 0;
    OpenProblem problem = OpenProblem::None;
    const int fd = openRegularForReading(*path, kMaxSongFileBytes, length, problem);
    if (fd < 0) return;
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    // The result is kept until the descriptor is closed, so a failed read does not leak it.
    const bool read = readAll(fd, bytes.data(), static_cast<size_t>(bytes.size()));
    ::close(fd);
    if (!read) return;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    // paintBackground reads the rows as 32-bit pixels, so other formats have to be converted here.
    texture_ = image.convertToFormat(QImage::Format_RGB32);
}

void PlayerSkin::paintBackground() {
    const int w = std::max(layout_.width, 1);
    const int h = std::max(layout_.height, 1);
    // One image pixel per logical pixel, whatever the ratio; drawing it scales it up. That is why
    // drawPartWith can use the same rectangle as source and target.
    background_ = QImage(w, h, QImage::Format_RGB32);
    if (!texture_.isNull()) {
        // Percent to a weight out of 256: 50 becomes 128, and 100 becomes 256, which leaves
        // nothing of the gradient. At 128 a texture value of 200 over 100 gives 150.
        const int a = design_.surface.opacity[side_] * 256 / 100;
        const int tw = texture_.width();
        for (int y = 0; y < h; ++y) {
            const Colorref bg = lineColor(y);
            // Rows repeat downward from the picture's top, so it stands upright.
            const auto* src = reinterpret_cast<const QRgb*>(texture_.constScanLine(y % texture_.height()));
            auto* dst = reinterpret_cast<QRgb*>(background_.scanLine(y));
            const auto mix = [a](int t, int b) { return (t * a + b * (256 - a)) / 256; };
            for (int x = 0; x < w; ++x) {
                const QRgb t = src[x % tw];
                dst[x] = qRgb(mix(qRed(t), redOf(bg)), mix(qGreen(t), greenOf(bg)), mix(qBlue(t), blueOf(bg)));
            }
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const Colorref c = lineColor(y - y % 2);  // bands 2 pixels high
            auto* dst = reinterpret_cast<QRgb*>(background_.scanLine(y));
            std::fill(dst, dst + w, qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
    }
    // The raised rim.
    const auto put = [this](int x, int y, Colorref c) {
        background_.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
    };
    for (int x = 0; x < w; ++x) {
        put(x, 0, lineLight(0));
        put(x, h - 1, lineDark(h - 1));
    }
    // Runs after the top and bottom rows and so decides the corners: the lower left one ends light
    // and the upper right one dark.
    for (int y = 0; y < h; ++y) {
        put(0, y, lineLight(y));
        put(w - 1, y, lineDark(y));
    }
}

// Repaints the whole picture with a single painter, as Qt allows only one active painter on an
// image.
void PlayerSkin::paintAll() {
    QPainter p(&picture_);
    p.drawImage(QRectF(0, 0, layout_.width, layout_.height), background_);
    // Forgets the number texts last drawn; each number drawn below stores its own again.
    drawn_ = {};
    for (int part = 0; part < kPartCount; ++part) drawPartWith(p, part, nullptr);
    dirty_ = QRect(0, 0, layout_.width, layout_.height);
}

// ---- drawing the parts ----

void PlayerSkin::sunken(QPainter& p, const QRect& r, Colorref fill) {
    if (r.width() < 2 || r.height() < 2) return;
    p.fillRect(r.adjusted(1, 1, -1, -1), toQColor(fill));
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), toQColor(lineDark(r.top())));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), toQColor(lineLight(r.bottom())));
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        fillPixel(p, r.left(), y, lineDark(y));
        fillPixel(p, r.right(), y, lineLight(y));
    }
}

// Draws edges only, so the background stays visible as the button's face. Pressing swaps the light
// and dark edges.
void PlayerSkin::raised(QPainter& p, const QRect& r, bool pressed) {
    if (r.width() < 2 || r.height() < 2) return;
    const auto topEdge = [&](int y) { return pressed ? lineDark(y) : lineLight(y); };
    const auto bottomEdge = [&](int y) { return pressed ? lineLight(y) : lineDark(y); };
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), toQColor(topEdge(r.top())));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), toQColor(bottomEdge(r.bottom())));
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        fillPixel(p, r.left(), y, topEdge(y));
        fillPixel(p, r.right(), y, bottomEdge(y));
    }
    if (pressed) {  // the dark inner edge of a pressed button
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), toQColor(lineDark(r.top() + 1)));
        for (int y = r.top() + 2; y < r.bottom(); ++y) fillPixel(p, r.left() + 1, y, lineDark(y));
    }
}

// While tick has a painter open it has to be used, since a second one on the same image would
// fail. Otherwise a painter is opened for this part alone.
void PlayerSkin::drawPart(int part, const std::string* number) {
    if (painter_) {
        drawPartWith(*painter_, part, number);
    } else if (!picture_.isNull()) {
        QPainter p(&picture_);
        drawPartWith(p, part, number);
    }
}

void PlayerSkin::drawPartWith(QPainter& p, int part, const std::string* number) {
    const QRect r = partRect(part);
    if (r.isEmpty() || picture_.isNull()) return;
    p.save();
    p.setClipRect(r);
    // The background goes first because text and meters do not cover everything drawn before; old
    // content would remain in the gaps.
    p.drawImage(QRectF(r), background_, QRectF(r));
    paintStatic(p, part);
    paintDynamic(p, part, number);
    p.restore();
    dirty_ |= r;
}

// What never changes while the face stands: frames, labels, the fixed logo line. The base
// holds it; drawing a part paints it first, then what the part shows now.
void PlayerSkin::paintStatic(QPainter& p, int part) {
    const QRect r = partRect(part);
    switch (partKind(part)) {
    case PartKind::Text:
    case PartKind::Title:
    case PartKind::Number:
        drawField(p, part);
        if (part == kTempo || part == kVolume) {
            const QRect box = gaugeBox(part);
            // drawGauge leaves boxes narrower than 4 empty as well, so there is never a frame
            // without a gauge or the reverse.
            if (box.width() >= 4) sunken(p, box, settings(part).backColor[side_]);
        }
        break;
    case PartKind::PositionBar: {
        const int mid = r.top() + r.height() / 2;
        // A groove 4 pixels high around the middle: a part 11 high at y 0 has mid 5 and a groove
        // in rows 3 to 6.
        sunken(p, QRect(r.left(), mid - 2, r.width(), 4), lineDark(mid));
        break;
    }
    case PartKind::LevelMeter: sunken(p, r, settings(kLevel).backColor[side_]); break;
    case PartKind::ChannelLevel: sunken(p, r, settings(kLevel2).backColor[side_]); break;
    case PartKind::Logo:
        // The second logo line is left out when the part is too low to hold both.
        if (r.height() >= 16)
            drawLogoLine(p, r.left(), r.top() + kLogoLineHeight, 1, toQColor(settings(kLogo).color2[side_]));
        break;
    default: break;
    }
}

// Draws what the part shows now on top of paintStatic. The number text, if given, is one the
// caller has already formatted, which saves doing it twice; other kinds of part ignore it.
void PlayerSkin::paintDynamic(QPainter& p, int part, const std::string* number) {
    const QRect r = partRect(part);
    switch (partKind(part)) {
    case PartKind::Text:
    case PartKind::Title:
    case PartKind::Number: drawTextPart(p, part, number); break;
    case PartKind::Button: drawButton(p, r, static_cast<int>(SkinButton::Power)); break;
    case PartKind::ButtonStrip:
        for (int b = 0; b < 5; ++b) drawButton(p, buttonRect(b), b);
        break;
    case PartKind::PositionBar: drawPositionBar(p, r); break;
    case PartKind::LevelMeter: drawLevel(p, r); break;
    case PartKind::ChannelLevel: drawLevel2(p, r); break;
    case PartKind::Logo: drawLogo(p, r); break;
    default: break;
    }
}

// ---- drawing without a painter (a whole pixel ratio; the picture and the base are RGB32) ----

QRect PlayerSkin::toDevice(const QRect& r) const {
    return QRect(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_) & picture_.rect();
}

// Copies the frames, labels and background of an area back from the base, wiping what was shown
// there. The direct drawing methods start with this.
void PlayerSkin::restore(const QRect& r) {
    const QRect device = toDevice(r);
    if (device.isEmpty()) return;
    const auto bytes = static_cast<size_t>(device.width()) * sizeof(QRgb);
    for (int y = device.top(); y <= device.bottom(); ++y)
        std::memcpy(reinterpret_cast<QRgb*>(picture_.scanLine(y)) + device.left(),
                    reinterpret_cast<const QRgb*>(base_.constScanLine(y)) + device.left(), bytes);
}

void PlayerSkin::fill(const QRect& r, Colorref c, const QRect& clip) {
    const QRect device = toDevice(r & clip);
    if (device.isEmpty()) return;
    const QRgb pixel = qRgb(redOf(c), greenOf(c), blueOf(c));
    for (int y = device.top(); y <= device.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        // QRect::right is the last column inside, while std::fill stops before its end, hence the
        // + 1.
        std::fill(line + device.left(), line + device.right() + 1, pixel);
    }
}

// Puts a number together from tiles. It returns false with the picture unchanged if the scale is
// not whole or a character has no tile, and tick then draws the part with a painter. Only the
// inside of the field is replaced; label and gauge stay as they are.
bool PlayerSkin::drawNumberDirect(int part, const std::string& text) {
    const Cells& c = cells_[static_cast<size_t>(part)];
    if (!scale_) return false;
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        // All characters are checked before the first pixel is written, so a number is never left
        // half drawn. The range test comes first because it guards the index.
        if (code >= 128 || c.tiles[code].isNull()) return false;  // a character drawn as text
    }
    const QRect inner = fields_[static_cast<size_t>(part)].adjusted(1, 1, -1, -1);
    restore(inner);
    // A text wider than the field is cut here, since copied rows know no painter clip.
    const QRect clip = toDevice(inner);
    int x = inner.left();
    for (const char ch : text) {
        const QImage& tile = c.tiles[static_cast<unsigned char>(ch)];
        const QRect target = QRect(x * scale_, inner.top() * scale_, tile.width(), tile.height()) & clip;
        if (!target.isEmpty()) {
            // Columns of the tile cut off at the left, so that the copy starts at the matching
            // source pixel.
            const int from = target.left() - x * scale_;
            const auto bytes = static_cast<size_t>(target.width()) * sizeof(QRgb);
            for (int y = target.top(); y <= target.bottom(); ++y)
                std::memcpy(reinterpret_cast<QRgb*>(picture_.scanLine(y)) + target.left(),
                            reinterpret_cast<const QRgb*>(tile.constScanLine(y - inner.top() * scale_)) + from, bytes);
        }
        x += cellWidth(part, ch);
    }
    // tick compares against this text, so leaving it out would redraw the number on every tick.
    drawn_[static_cast<size_t>(part)] = text;
    dirty_ |= inner;
    return true;
}

// Walks the lit segments of both rows and hands each to fill, so painter and direct drawing share
// one geometry. A segment is lit up to the level, and the peak is lit alone above it.
template <typename Fill>
void PlayerSkin::eachLevelSegment(const QRect& r, Fill&& fill) const {
    const PartSettings& s = settings(kLevel);
    // One pixel of each step is the gap: a meter 99 wide has steps of 96 / 16 = 6 and segments 5
    // wide, starting at 2, 8, 14 and so on.
    const int segW = std::max(1, (r.width() - 3) / 16 - 1);
    const int rowH = std::max(1, (r.height() - 3) / 2 - 1);
    for (int row = 0; row < 2; ++row) {
        const MeterPair& m = levels_.pairs()[static_cast<size_t>(row)];
        const int top = meterSegment(m.level, StereoLevels::kFull);
        const int peak = meterSegment(m.peak, StereoLevels::kFull);
        for (int k = 0; k < 16; ++k) {
            if (k > top && k != peak) continue;
            // Two color ramps: segments 0 to 10 run between color1 and color2, and 11 to 15
            // between color2 and color3. Segment 5 gets a weight of 116, segment 13 one of 102.
            const Colorref c = k <= 10 ? blend(s.color2[side_], s.color1[side_], k * 256 / 11)
                                       : blend(s.color3[side_], s.color2[side_], (k - 11) * 256 / 5);
            fill(QRect(r.left() + k * (r.width() - 3) / 16 + 2, r.top() + row * (r.height() - 3) / 2 + 2, segW, rowH),
                 c);
        }
    }
}

// The same for the channel columns, with segments stacked upward. Unlike eachLevelSegment it also
// records what was drawn, so it must be called only when the segments really go into the picture.
template <typename Fill>
void PlayerSkin::eachColumnSegment(const QRect& r, Fill&& fill) {
    const PartSettings& s = settings(kLevel2);
    const int columns = channels_.columns();
    const int colW = std::max(1, (r.width() - 3) / columns - 1);
    const int segH = std::max(1, (r.height() - 3) / 16 - 1);
    for (int i = 0; i < columns; ++i) {
        const MeterPair& m = channels_.column(i);
        const int top = meterSegment(m.level, ChannelLevels::kFull);
        const int peak = meterSegment(m.peak, ChannelLevels::kFull);
        for (int j = 0; j < 16; ++j) {  // j counted from the bottom
            if (j > top && j != peak) continue;
            // Screen rows count downward, so j 0 is the lowest row, k 15, with a blend weight of
            // 240; the topmost segment has weight 0.
            const int k = 15 - j;
            fill(QRect(r.left() + i * (r.width() - 3) / columns + 2, r.top() + k * (r.height() - 3) / 16 + 2, colW,
                       segH),
                 blend(s.color1[side_], s.color2[side_], k * 16));
        }
        drawnColumns_[static_cast<size_t>(i)] = {static_cast<int16_t>(top), static_cast<int16_t>(peak)};
    }
}

// Counterpart of the painter path for the four parts that change most often. It is meant only for
// those cases and a nonzero scale_. What it draws has to match drawPositionBar, drawLevel,
// drawLevel2 and drawLogo, because both paths paint the same picture.
void PlayerSkin::drawPartDirect(int part) {
    const QRect r = partRect(part);
    restore(r);
    switch (part) {
    case kPosBar: {
        const QRect knob(r.left() + bar_.knobLeft(), r.top() + 1, PositionBarState::kKnobWidth, r.height() - 2);
        fill(knob.adjusted(1, 1, -1, -1), rgb(192, 192, 192), r);
        fill(QRect(knob.left(), knob.top(), knob.width(), 1), rgb(255, 255, 255), r);
        fill(QRect(knob.left(), knob.top(), 1, knob.height()), rgb(255, 255, 255), r);
        fill(QRect(knob.left(), knob.bottom(), knob.width(), 1), rgb(64, 64, 64), r);
        fill(QRect(knob.right(), knob.top(), 1, knob.height()), rgb(64, 64, 64), r);
        // The grip line leaves 3 pixels free above and below, but is at least 1 pixel long on a
        // low bar.
        fill(QRect(knob.center().x(), knob.top() + 3, 1, std::max(knob.height() - 6, 1)), rgb(96, 96, 96), r);
        drawnKnob_ = bar_.knobLeft();
        break;
    }
    case kLevel:
        eachLevelSegment(r, [&](const QRect& segment, Colorref c) { fill(segment, c, r); });
        drawnLevels_ = shownLevels();
        break;
    case kLevel2: eachColumnSegment(r, [&](const QRect& segment, Colorref c) { fill(segment, c, r); }); break;
    case kLogo: {
        const Colorref c = blend(rgb(0, 0, 0), settings(kLogo).color1[side_], logoWeight_);
        for (const QRect& run : logoRuns_) fill(run, c, r);
        break;
    }
    default: break;
    }
    dirty_ |= r;
}

// The box sits at the right end of the part. In a part 100 wide with a box of 30 it covers columns
// 70 to 99, and fieldRect then ends the field at 68, leaving one column between them.
QRect PlayerSkin::gaugeBox(int part) const {
    const QRect r = partRect(part);
    if (r.isEmpty() || (part != kTempo && part != kVolume)) return {};
    const int box = gaugeWidths_[static_cast<size_t>(part)];
    return QRect(r.right() + 1 - box, r.top(), box, r.height());
}

// Shows a speed at once. When there is a status, the next tick takes its value over this one.
void PlayerSkin::showSpeed(int percent) {
    speed_ = percent;
    refresh(kTempo);
}

void PlayerSkin::showVolume(int percent) {
    volume_ = percent;
    refresh(kVolume);
}

// The part without its label and, for tempo and volume, without the gauge box. It is worked out
// from the current layout, while drawing uses the copy in fields_.
QRect PlayerSkin::fieldRect(int part) const {
    const PartSettings& s = settings(part);
    const QRect r = partRect(part);
    const int label = s.drawEx[side_] ? kLabelWidth : 0;
    QRect field(r.left() + label, r.top(), r.width() - label, r.height());
    if (!r.isEmpty() && (part == kTempo || part == kVolume))
        field.setWidth(field.width() - gaugeWidths_[static_cast<size_t>(part)] - 1);
    return field;
}

void PlayerSkin::drawField(QPainter& p, int part) {
    const PartSettings& s = settings(part);
    const QRect r = partRect(part);
    const int label = s.drawEx[side_] ? kLabelWidth : 0;
    const QRect field = fields_[static_cast<size_t>(part)];
    if (r.isEmpty()) return;
    sunken(p, field, s.backColor[side_]);
    if (label) {
        const std::string_view text = labelText(part);
        // Right-aligned, ending 2 pixels before the field: a label 15 wide starts 6 pixels into
        // the part.
        const int x = r.left() + kLabelWidth - 2 - pixelTextWidth(text);
        const int y = r.bottom() + 1 - 11;
        // The shadow goes first, one pixel down and right, so the label itself lies on top.
        drawPixelText(p, x + 1, y + 1, text, toQColor(s.exShadowColor[side_]));
        drawPixelText(p, x, y, text, toQColor(s.exForeColor[side_]));
    }
}

void PlayerSkin::drawTextPart(QPainter& p, int part, const std::string* number) {
    const PartSettings& s = settings(part);
    const QRect field = fields_[static_cast<size_t>(part)];
    const QFont& font = fonts_[static_cast<size_t>(part)];
    p.save();
    // Keeps long text off the frame and the label. The gauge lies outside this clip, which is why
    // it is drawn after the restore.
    p.setClipRect(field.adjusted(1, 1, -1, -1));
    p.setFont(font);
    p.setPen(toQColor(s.foreColor[side_]));
    if (isNumberPart(part)) {
        drawNumberText(p, part, field, number ? *number : numberText(part));
    } else {
        p.drawText(field.left() + 1, field.bottom() - cells_[static_cast<size_t>(part)].descent, displayText(part));
    }
    p.restore();
    if (part == kTempo || part == kVolume) {
        drawGauge(p, part, gaugeBox(part));
    }
}

// Draws a number through the painter, for ratios that are not whole or characters without a tile.
// Each character is centred in its fixed cell, whatever its own width.
void PlayerSkin::drawNumberText(QPainter& p, int part, const QRect& field, const std::string& text) {
    const Cells& c = cells_[static_cast<size_t>(part)];
    int x = field.left() + 1;
    const int baseline = field.bottom() - c.descent;
    // The characters the font has go out as one run, each centred in its cell; any other
    // character is drawn as text on its own.
    QList<quint32> indexes;
    QList<QPointF> positions;
    QRawFont raw;
    for (char ch : text) {
        const bool separator = ch == '/' || ch == ':' || (part == kTempo && ch == '.');
        const int cell = ch == '/' ? c.slash : separator ? c.colon : ch == '%' ? c.percent : c.digit;
        const auto code = static_cast<unsigned char>(ch);
        if (ch != ' ' && code < 128 && !c.glyphs[code].isEmpty()) {
            const QGlyphRun& glyph = c.glyphs[code];
            // All glyphs of a part were made from one raw font in measure, so the first one's font
            // serves the whole run.
            if (indexes.isEmpty()) raw = glyph.rawFont();
            indexes.append(glyph.glyphIndexes().constFirst());
            positions.append(QPointF(x + (cell - c.advance[code]) / 2, 0));
        } else if (ch != ' ') {
            const int glyph = QFontMetrics(p.font()).horizontalAdvance(QLatin1Char(ch));
            p.drawText(x + (cell - glyph) / 2, baseline, QString(QLatin1Char(ch)));
        }
        x += cell;
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        // Positions hold x only, and the baseline is added here once for the whole run.
        p.drawGlyphRun(QPointF(0, baseline), run);
    }
    drawn_[static_cast<size_t>(part)] = text;
}

// Draws the percent text and, under it, a scale with a marker. The box frame belongs to
// paintStatic and is spared by the clip.
void PlayerSkin::drawGauge(QPainter& p, int part, const QRect& box) {
    if (box.width() < 4) return;
    const PartSettings& s = settings(part);
    const int value = part == kTempo ? speed_ : volume_;
    const bool small = box.height() < 16;
    const int left = small ? 3 : part == kTempo ? 7 : 5;
    const int right = small ? 3 : part == kTempo ? 5 : 5;
    // For the tempo in a box 40 wide and 20 high the margins are 7 and 5, so the span is 28 and
    // the red end stands 35 pixels from the left edge.
    const int span = box.width() - left - right;
    const QFont font = gaugeFont(part);
    const QFontMetrics fm(font);
    p.save();
    p.setClipRect(box.adjusted(1, 1, -1, -1));
    p.setFont(font);
    p.setPen(toQColor(s.foreColor[side_]));
    const QString text = QString::fromStdString(formatPercent(value));
    p.drawText(box.left() + (box.width() - fm.horizontalAdvance(text)) / 2, box.top() + 1 + fm.ascent(), text);
    // The gauge under the text: silver line, cyan and red ends, yellow marker.
    const int lineY = box.bottom() - (small ? 2 : 3);
    p.fillRect(box.left() + left, lineY, std::max(span, 1), 1, QColor(192, 192, 192));
    p.fillRect(box.left() + left, lineY - 1, 1, 3, QColor(0, 255, 255));
    p.fillRect(box.left() + left + span, lineY - 1, 1, 3, QColor(255, 0, 0));
    // The marker functions are given the left margin, so their result counts from the edge of the
    // box, not from the start of the line.
    const int marker = part == kTempo ? speedMarkerX(left, span, value) : volumeMarkerX(left, span, value);
    p.fillRect(box.left() + marker, lineY - 2, 1, 4, QColor(255, 255, 0));
    p.restore();
}

// Splits the strip into five without losing pixels to rounding: a width of 102 gives starts at 0,
// 20, 40, 61 and 81. An unknown button, or a strip not in the layout, gives an empty rectangle.
QRect PlayerSkin::buttonRect(int button) const noexcept {
    if (button == static_cast<int>(SkinButton::Power)) return partRect(kPowerButton);
    const QRect r = partRect(kButtons);
    if (r.isEmpty() || button < 0 || button > 4) return {};
    const int left = r.left() + r.width() * button / 5;
    // The right edge is worked out like the next button's left edge, so the buttons neither
    // overlap nor leave gaps.
    const int right = button == 4 ? r.right() + 1 : r.left() + r.width() * (button + 1) / 5;
    return QRect(left, r.top(), right - left, r.height());
}

void PlayerSkin::drawButton(QPainter& p, const QRect& r, int button) {
    if (r.isEmpty()) return;
    const bool pressed = pressed_ == button;
    raised(p, r, pressed);
    const QColor color = button == static_cast<int>(SkinButton::Power) ? toQColor(kGlyphSilver)
                                                                       : toQColor(settings(kButtons).foreColor[side_]);
    // The symbol scales with the button: a face of 24 by 19 gets a box about 10.9 wide and 10
    // high, centred.
    const double gw = (4.0 * r.width() - 20) / 7;
    const double gh = 5.0 * (r.height() - 5) / 7;
    QRectF box(r.left() + (r.width() - gw) / 2, r.top() + (r.height() - gh) / 2, gw, gh);
    if (pressed) box.translate(2, 2);  // the pressed face is the same face shifted by 2 pixels
    // Indexed by button number, so the order has to follow the numbering used by buttonRect and
    // paintDynamic.
    static constexpr ButtonGlyph kGlyphs[] = {ButtonGlyph::Play,   ButtonGlyph::Stop,        ButtonGlyph::Pause,
                                              ButtonGlyph::Rewind, ButtonGlyph::FastForward, ButtonGlyph::Power};
    drawButtonGlyph(p, box, kGlyphs[std::clamp(button, 0, 5)], color);
}

void PlayerSkin::drawPositionBar(QPainter& p, const QRect& r) {
    const QRect knob(r.left() + bar_.knobLeft(), r.top() + 1, PositionBarState::kKnobWidth, r.height() - 2);
    p.fillRect(knob.adjusted(1, 1, -1, -1), QColor(192, 192, 192));
    p.fillRect(QRect(knob.left(), knob.top(), knob.width(), 1), Qt::white);
    p.fillRect(QRect(knob.left(), knob.top(), 1, knob.height()), Qt::white);
    p.fillRect(QRect(knob.left(), knob.bottom(), knob.width(), 1), QColor(64, 64, 64));
    p.fillRect(QRect(knob.right(), knob.top(), 1, knob.height()), QColor(64, 64, 64));
    p.fillRect(QRect(knob.center().x(), knob.top() + 3, 1, std::max(knob.height() - 6, 1)), QColor(96, 96, 96));
    // Lets tick skip the bar while the knob stays on the same pixel.
    drawnKnob_ = bar_.knobLeft();
}

void PlayerSkin::drawLevel(QPainter& p, const QRect& r) {
    eachLevelSegment(r, [&](const QRect& segment, Colorref c) { p.fillRect(segment, toQColor(c)); });
    drawnLevels_ = shownLevels();
}

void PlayerSkin::drawLevel2(QPainter& p, const QRect& r) {
    eachColumnSegment(r, [&](const QRect& segment, Colorref c) { p.fillRect(segment, toQColor(c)); });
}

void PlayerSkin::drawLogo(QPainter& p, const QRect& r) {
    const PartSettings& s = settings(kLogo);
    // The weight follows the playing time, set in tick, which makes the line pulse once a second.
    drawLogoLine(p, r.left(), r.top(), 0, toQColor(blend(rgb(0, 0, 0), s.color1[side_], logoWeight_)));
}

// ---- values ----

QString PlayerSkin::displayText(int part) const {
    switch (part) {
    case kFileName: return !progress_.isEmpty() && !shown(kTitle) ? progress_ : fileName_;
    case kTitle:
        if (!progress_.isEmpty()) return progress_;
        return title_.isEmpty() && settings(kTitle).showFileName[side_] ? fileName_ : title_;
    case kMode: return mode_;
    default: return isNumberPart(part) ? QString::fromStdString(numberText(part)) : QString();
    }
}

std::string PlayerSkin::numberText(int part) const {
    const PartSettings& s = settings(part);
    // The stored style may lie outside what this part offers, so it is clamped before it selects a
    // format.
    const int style = std::clamp(s.style[side_], 0, styleCount(part) - 1);
    const bool erase = s.eraseZero[side_] != 0;
    switch (part) {
    case kSongNumber: return formatSongNumber(style, erase, number_, count_);
    case kTime: return formatTime(style, erase, currentMs_, lengthMs_);
    case kPosition: return formatPosition(style, erase, position_, end_);
    case kTempo: return formatTempo(style, erase, tempoTenths_);
    // Time elapsed in the whole list: the songs before this one plus the seconds played of this
    // one.
    case kTotal: return formatTotal(erase, totalBase_ + totalElapsed_, totalAll_);
    case kVolume: return formatPercent(volume_);
    default: return {};
    }
}

void PlayerSkin::refresh(int part) {
    if (shown(part)) drawPart(part);
}

// Takes over the names and list numbers of a new song, or clears them without an entry. Length and
// end position are left for songLoaded, as they come from the status.
void PlayerSkin::songChanged(const SongDisplay& song) {
    if (song.hasEntry) {
        const std::string_view path = song.path;
        const size_t slash = path.find_last_of('/');
        // Keeps what follows the last slash, so "/music/a.mid" becomes "a.mid"; a path without a
        // slash is used whole.
        fileName_ = fromPathBytes(slash == std::string_view::npos ? path : path.substr(slash + 1));
        title_ = fromCp932(song.title);
        mode_ = fromCp932(song.modeName);
        number_ = song.number;
        count_ = song.count;
        totalBase_ = song.baseSeconds;
        totalAll_ = song.totalSeconds;
    } else {
        fileName_.clear();
        title_.clear();
        mode_.clear();
        number_ = count_ = totalBase_ = totalAll_ = 0;
    }
    totalElapsed_ = 0;
    for (int part : {kFileName, kTitle, kMode, kSongNumber, kTotal}) refresh(part);
}

// Call once the status describes the new song. Length and end position are read here and not in
// tick, which only follows the values that move.
void PlayerSkin::songLoaded(int64_t nowMs) {
    if (status_) {
        lengthMs_ = static_cast<long>(VOR_STATUS_GET(status_, SongLength));
        end_ = {VOR_STATUS_GET(status_, EndBar), VOR_STATUS_GET(status_, EndBeat), VOR_STATUS_GET(status_, EndTick)};
        bar_.setLength(lengthMs_);
    }
    refresh(kTime);
    refresh(kPosition);
    refresh(kPosBar);
    // Brings the current position, tempo and meters up to date at once, without waiting for the
    // next regular tick.
    tick(nowMs);
}

void PlayerSkin::playListChanged(long count, long totalSeconds) {
    count_ = count;
    totalAll_ = totalSeconds;
    refresh(kSongNumber);
    refresh(kTotal);
}

// Without a status the last known tempo stays.
long PlayerSkin::currentTempoTenths() const {
    return status_ ? tempoTenths(VOR_STATUS_GET(status_, Tempo), VOR_STATUS_GET(status_, Speed)) : tempoTenths_;
}

// One step of the display: reads the status, advances the meters and redraws what looks different
// from the last drawing. Returns whether this call painted anything.
bool PlayerSkin::tick(int64_t nowMs) {
    // Set aside so that the result covers this tick alone; the area is joined again at the end, so
    // nothing still waiting for takeDirty is lost.
    const QRect before = dirty_;
    dirty_ = QRect();
    // One painter for every part this tick draws, opened by the first.
    std::optional<QPainter> painter;
    const auto open = [&] {
        // Opened only on need, because many ticks draw nothing or get by with direct pixel copies.
        // painter_ makes drawPart use the same one.
        if (!painter && !painter_ && !picture_.isNull()) painter_ = &painter.emplace(&picture_);
    };
    const auto draw = [&](int part, const std::string* number = nullptr) {
        if (scale_ && (part == kPosBar || part == kLevel || part == kLevel2 || part == kLogo)) {
            drawPartDirect(part);
            return;
        }
        open();
        drawPart(part, number);
    };
    // A number whose text changed: its field only, from the tiles when it can.
    const auto redrawIfChanged = [&](int part) {
        if (!shown(part)) return;
        const std::string text = numberText(part);
        // The order of the tests matters: an unchanged text costs no drawing, and tiles are tried
        // before the slower painter.
        if (text == drawn_[static_cast<size_t>(part)] || drawNumberDirect(part, text)) return;
        draw(part, &text);
    };
    if (status_) {
        position_ = {VOR_STATUS_GET(status_, Bar), VOR_STATUS_GET(status_, Beat), VOR_STATUS_GET(status_, Tick)};
        currentMs_ = static_cast<long>(VOR_STATUS_GET(status_, CurrentTime));
        totalElapsed_ = currentMs_ / 1000;
        tempoTenths_ = currentTempoTenths();
    }
    redrawIfChanged(kPosition);
    redrawIfChanged(kTime);
    redrawIfChanged(kTotal);
    if (status_ && VOR_STATUS_GET(status_, Speed) != speed_) {
        speed_ = VOR_STATUS_GET(status_, Speed);
        // A new speed also moves the gauge marker, so the whole part is redrawn; in the other
        // branch only the tempo text can differ and its field is enough.
        if (shown(kTempo)) draw(kTempo);
    } else {
        redrawIfChanged(kTempo);
    }
    if (status_ && VOR_STATUS_GET(status_, Volume) != volume_) {
        volume_ = VOR_STATUS_GET(status_, Volume);
        if (shown(kVolume)) draw(kVolume);
    }
    bar_.setPosition(currentMs_);
    if (shown(kPosBar) && bar_.knobLeft() != drawnKnob_) draw(kPosBar);
    levels_.tick(nowMs);
    // A meter is drawn again when a lit segment changed, not on every step of its fall.
    if (shown(kLevel) && shownLevels() != drawnLevels_) draw(kLevel);
    channels_.tick(nowMs);
    const bool columnsChanged = channels_.setTwoPorts(status_ && VOR_STATUS_GET(status_, Port2Flag) != 0);
    if (shown(kLevel2)) {
        // Changed columns force a redraw, since the remembered segments belong to the old
        // arrangement.
        bool changed = columnsChanged;
        for (int i = 0; i < channels_.columns() && !changed; ++i)
            changed = shownSegments(channels_.column(i), ChannelLevels::kFull) != drawnColumns_[static_cast<size_t>(i)];
        if (changed) draw(kLevel2);
    }
    const long t = currentMs_ % 1000;
    // A triangle over each second, from 0 up to 250 and back: 250 ms gives 125, 500 ms gives 250
    // and 750 ms gives 125 again.
    const int weight = static_cast<int>((t < 500 ? t : 1000 - t) / 2);
    if (weight != logoWeight_) {
        logoWeight_ = weight;
        if (shown(kLogo)) draw(kLogo);
    }
    // The local painter ends with this call, so the member must not keep pointing at it. It is
    // cleared only if this call opened it.
    if (painter) painter_ = nullptr;
    const bool drew = !dirty_.isNull();
    dirty_ |= before;
    return drew;
}

// Reduces level and peak to segment numbers, so that values which light the same segments compare
// as equal.
MeterPair PlayerSkin::shownSegments(const MeterPair& m, int full) {
    return {static_cast<int16_t>(meterSegment(m.level, full)), static_cast<int16_t>(meterSegment(m.peak, full))};
}

std::array<MeterPair, 2> PlayerSkin::shownLevels() const {
    return {shownSegments(levels_.pairs()[0], StereoLevels::kFull),
            shownSegments(levels_.pairs()[1], StereoLevels::kFull)};
}

// Passes a note and the channel's current levels to both meters. Nothing is drawn here; the next
// tick shows it. Ports outside 0 to 3 and channels outside 0 to 15 are dropped, since they would
// lead to a wrong offset in the status.
void PlayerSkin::noteOn(int port, int channel, int velocity) {
    if (!status_ || port < 0 || port > 3 || channel < 0 || channel > 15) return;
    // The engine's timer thread writes these bytes while we read them.
    const auto byte = [this, port, channel](size_t field) {
        return statusLoad<uint8_t>(status_, channelOffset(port, channel, field));
    };
    levels_.noteOn(byte(offsetof(ChannelStatus, LeftLevel)), byte(offsetof(ChannelStatus, RightLevel)), velocity);
    channels_.noteOn(port, channel, byte(offsetof(ChannelStatus, Level)), velocity);
}

// Returns the song's values to their idle state, with the tempo at 1200 tenths, that is 120.0.
// Mode, speed and volume stay. With a status present, the next tick fills in position, time and
// tempo again.
void PlayerSkin::resetDisplay() {
    fileName_.clear();
    title_.clear();
    number_ = count_ = 0;
    currentMs_ = lengthMs_ = 0;
    position_ = end_ = {};
    tempoTenths_ = 1200;
    totalBase_ = totalElapsed_ = totalAll_ = 0;
    for (int part : {kFileName, kTitle, kSongNumber, kTime, kPosition, kTempo, kTotal}) refresh(part);
}

void PlayerSkin::showProgress(const QString& text) {
    progress_ = text;
    // Either field may be the one that shows the progress, depending on whether the title is on
    // the face, so both are refreshed.
    refresh(kTitle);
    refresh(kFileName);
}

void PlayerSkin::endProgress() {
    // Avoids two needless redraws when no progress was showing.
    if (progress_.isEmpty()) return;
    progress_.clear();
    refresh(kTitle);
    refresh(kFileName);
}

// Hands over the area painted since the last call, in logical pixels, and starts afresh. Each area
// is reported once, so the caller has to repaint all of it.
QRect PlayerSkin::takeDirty() noexcept {
    const QRect d = dirty_;
    dirty_ = QRect();
    return d;
}

int PlayerSkin::partAt(QPoint point) const noexcept {
    for (int part = 0; part < kPartCount; ++part)
        if (layout_.rects[static_cast<size_t>(part)].contains(point)) return part;
    return -1;
}

// Parts not on the face have empty rectangles, which contain no point, so hidden buttons cannot be
// hit. The result is -1 when no button is there.
int PlayerSkin::buttonAt(QPoint point) const noexcept {
    for (int b = 0; b <= 5; ++b)
        if (buttonRect(b).contains(point)) return b;
    return -1;
}

void PlayerSkin::setPressedButton(int button) {
    if (button == pressed_) return;
    const int before = pressed_;
    // Set before the refresh, so the old button is already drawn released and the new one pressed.
    pressed_ = button;
    // Both the old and the new button change their look. A negative number means no button and is
    // skipped; buttons of the strip are redrawn together, as the strip is one part.
    for (int b : {before, button}) {
        if (b == static_cast<int>(SkinButton::Power))
            refresh(kPowerButton);
        else if (b >= 0)
            refresh(kButtons);
    }
}

}  // namespace vorla
