// The player face: one side of a PlayerDesign laid out and drawn into one off-screen picture
// at a device pixel ratio, and the values its parts show. The window only copies the picture
// and routes the mouse; previews draw a face without any window.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/player/display_formats.h"
#include "app/player/level_meters.h"
#include "app/player/player_design.h"
#include "app/player/position_bar.h"
#include "app/player/skin_layout.h"
#include "app/settings/settings_store.h"
#include "shared/status_block.h"

namespace vorla {

// What the face shows of the current song (song changed). Title and mode are CP932 bytes, the
// path the OS's bytes.
struct SongDisplay {
    bool hasEntry = false;
    std::string path;
    std::string title;
    std::string modeName;
    long number = 0;  // Song number: n of count
    long count = 0;
    long baseSeconds = 0;   // Total: the play list's time before this song
    long totalSeconds = 0;  // Total: the whole play list's time
};

// The numbers of a song started from the play list at position index (from 0) whose entries
// have the given times in seconds (-1 unknown, counted 0); else 1/1 and the song's own time.
void setPlayListNumbers(SongDisplay& song, bool fromPlayList, int index, std::span<const long> times, long ownSeconds);

// The five buttons of the strip, left to right.
enum class SkinButton { Play = 0, Stop = 1, Pause = 2, Rewind = 3, FastForward = 4, Power = 5 };

class PlayerSkin {
public:
    PlayerSkin();

    // Creates the face from the store: the version upgrade, the side and stored width, the
    // default design and the stored one over it, then lays out and paints. dpr: the screen's
    // device pixel ratio.
    void create(SettingsStore& store, double dpr = 1.0);
    // A face of the design's given side without any store (previews, tests).
    void createFrom(const PlayerDesign& design, int side, int width = 0, double dpr = 1.0);
    static QImage preview(const PlayerDesign& design, int side, int width = 0, double dpr = 1.0);

    const PlayerDesign& design() const noexcept { return design_; }
    // Takes a new design (the design dialog confirmed) and rebuilds.
    void setDesign(const PlayerDesign& design);
    const PlayerDesign& defaults() const noexcept { return defaults_; }
    void loadSettings();
    void saveSettings() const;
    // The player view's own values: MIDI Player\Width and \DispMode.
    // width: the width to store (the floating one while docked); below 1 the face's own.
    void saveWidthAndSide(int width = 0) const;

    int side() const noexcept { return side_; }
    void setSide(int side);
    void switchSide() { setSide(1 - side_); }
    // The player frame is docked: the face width follows the frame.
    void setDocked(bool docked);
    bool docked() const noexcept { return docked_; }

    // Measure, lay out, new picture and colour tables, texture, repaint. Keeps the width when
    // it may change, else takes the natural width. True when the face size changed.
    bool rebuild();
    // The user or the dock resized the face: stretch the rows to width (at least the natural).
    void resizeToWidth(int width);

    QSize size() const noexcept { return {layout_.width, layout_.height}; }
    int naturalWidth() const noexcept { return layout_.naturalWidth(); }
    bool canChangeWidth() const noexcept { return docked_ || layout_.stretchable; }
    bool stretchable() const noexcept { return layout_.stretchable; }
    const SkinLayout& layout() const noexcept { return layout_; }
    QRect partRect(int part) const noexcept { return layout_.rects[static_cast<size_t>(part)]; }
    bool shown(int part) const noexcept { return layout_.shown(part); }
    const QImage& picture() const noexcept { return picture_; }
    double devicePixelRatio() const noexcept { return dpr_; }
    // The window moved to a screen of another pixel ratio: the picture is made again for it.
    void setDevicePixelRatio(double dpr);
    bool textureLoaded() const noexcept { return !texture_.isNull(); }

    // The colour tables, one entry per pixel line.
    Colorref lineColor(int y) const;
    Colorref lineLight(int y) const;
    Colorref lineDark(int y) const;

    // ---- what the parts show (the controller's update entry points) ----
    // The engine's status block (the caller's). The engine's timer thread writes it while the
    // face reads it, so every field is read as a relaxed atomic.
    void setStatusBlock(const StatusBlock* status) noexcept { status_ = status; }
    void songChanged(const SongDisplay& song);
    void songLoaded(int64_t nowMs);
    void playListChanged(long count, long totalSeconds);
    // One display refresh; true when anything was drawn (then dirtyRect() says where).
    bool tick(int64_t nowMs);
    void noteOn(int port, int channel, int velocity);
    void resetDisplay();
    // A loading step's text (UTF-8) in the part that shows the title (or else the file name).
    void showProgress(const QString& text);
    void endProgress();

    // The area drawn since the last call, then forgotten.
    QRect takeDirty() noexcept;

    // ---- mouse (routed by the window) ----
    // The part under a point of the face, or -1.
    int partAt(QPoint p) const noexcept;
    // The button of the strip or the POWER button under a point, or -1.
    int buttonAt(QPoint p) const noexcept;
    QRect buttonRect(int button) const noexcept;
    void setPressedButton(int button);
    int pressedButton() const noexcept { return pressed_; }
    // The speed box of Tempo and the volume box of Volume; empty when the part is hidden.
    QRect gaugeBox(int part) const;
    // Shows a speed or volume set by the user before the engine's status says so.
    void showSpeed(int percent);
    void showVolume(int percent);
    int shownSpeed() const noexcept { return speed_; }
    int shownVolume() const noexcept { return volume_; }
    const StatusBlock* statusBlock() const noexcept { return status_; }
    PositionBarState& positionBar() noexcept { return bar_; }
    void redrawPositionBar() { drawPart(kPosBar); }

    // ---- read back for tests and the window ----
    QString displayText(int part) const;
    const StereoLevels& levels() const noexcept { return levels_; }
    const ChannelLevels& channelLevels() const noexcept { return channels_; }

private:
    struct Line {
        Colorref color;
        Colorref light;
        Colorref dark;
    };
    struct Cells {
        int digit = 0;
        int slash = 0;
        int colon = 0;
        int percent = 0;
        int descent = 0;  // looked up once: a QFontMetrics per draw finds the font engine again
        // The characters of the numbers, shaped once when the font is set: the display redraws
        // a number every tick, and shaping each character again cost more than drawing it.
        std::array<QGlyphRun, 128> glyphs;
        std::array<int, 128> advance{};
        // Each character drawn in its cell on the field's colour, one field high, at the
        // picture's pixel ratio: the tick copies these instead of drawing text. None for a
        // character whose ink leaves its cell (it would overlap its neighbours) or when the
        // ratio is not whole.
        std::array<QImage, 128> tiles;
    };

    const Line& line(int y) const;  // y kept within the face
    const PartSettings& settings(int part) const { return design_.parts[static_cast<size_t>(part)]; }
    void measure();
    int gaugeBoxWidth(int part, int rowHeight) const;
    QFont gaugeFont(int part) const;
    void makePicture();
    void buildLines();
    void loadTexture();
    void paintBackground();
    void paintAll();
    // Draws a part with the painter of the running tick (one painter for every part a tick
    // draws: opening one costs more than drawing a number), or with its own. number: the text
    // of a number part when the caller has it already.
    void drawPart(int part, const std::string* number = nullptr);
    void drawPartWith(QPainter& p, int part, const std::string* number);
    void drawField(QPainter& p, int part);
    QRect fieldRect(int part) const;  // the sunken field of a text part (its label left of it)
    void paintBase();
    void makeTiles();
    void paintStatic(QPainter& p, int part);
    void paintDynamic(QPainter& p, int part, const std::string* number);
    int cellWidth(int part, char ch) const;
    // Without a painter, at a whole pixel ratio: the part's value drawn again over the base.
    bool drawNumberDirect(int part, const std::string& text);
    void drawPartDirect(int part);
    QRect toDevice(const QRect& r) const;  // logical to picture pixels, within the picture
    void restore(const QRect& r);          // from the base
    void fill(const QRect& r, Colorref c, const QRect& clip);
    void drawTextPart(QPainter& p, int part, const std::string* number = nullptr);
    void drawNumberText(QPainter& p, int part, const QRect& field, const std::string& text);
    void drawGauge(QPainter& p, int part, const QRect& box);
    void drawButton(QPainter& p, const QRect& r, int button);
    void drawPositionBar(QPainter& p, const QRect& r);
    void drawLevel(QPainter& p, const QRect& r);
    void drawLevel2(QPainter& p, const QRect& r);
    // The lit segments of the level meter / the channel columns in r, each given to fill with its
    // rectangle and colour: the tick fills them into the picture, a repaint through a painter.
    template <typename Fill>
    void eachLevelSegment(const QRect& r, Fill&& fill) const;
    template <typename Fill>
    void eachColumnSegment(const QRect& r, Fill&& fill);  // notes the columns drawn
    void drawLogo(QPainter& p, const QRect& r);
    void sunken(QPainter& p, const QRect& r, Colorref fill);
    void raised(QPainter& p, const QRect& r, bool pressed);
    std::string numberText(int part) const;
    void refresh(int part);  // draw again when shown
    long currentTempoTenths() const;
    static MeterPair shownSegments(const MeterPair& m, int full);
    std::array<MeterPair, 2> shownLevels() const;

    SettingsStore* store_ = nullptr;
    PlayerDesign defaults_;
    PlayerDesign design_;
    RowTable rows_{};
    int side_ = kSideA;
    int width_ = 300;
    bool docked_ = false;
    double dpr_ = 1.0;
    SkinLayout layout_;
    QImage background_;  // the gradient or texture with its rim, one pixel per logical pixel
    QImage picture_;     // the face at the device pixel ratio
    QImage texture_;
    // The background with every part's frame, labels and fixed lines, at the pixel ratio: what a
    // part is drawn over.
    QImage base_;
    int scale_ = 0;  // the pixel ratio when whole (parts drawn without a painter), else 0
    std::array<QRect, kPartCount> fields_{};
    std::array<int, kPartCount> gaugeWidths_{};
    std::vector<QRect> logoRuns_;  // the lit pixels of the pulsing logo line
    std::vector<Line> lines_;
    std::array<QFont, kPartCount> fonts_{};
    std::array<Cells, kPartCount> cells_{};
    std::array<std::string, kPartCount> drawn_{};  // what each number part shows now
    QRect dirty_;
    QPainter* painter_ = nullptr;  // open while a tick or a whole repaint draws

    const StatusBlock* status_ = nullptr;
    QString fileName_, title_, mode_, progress_;
    long number_ = 0, count_ = 0;
    long currentMs_ = 0, lengthMs_ = 0;
    long totalBase_ = 0, totalElapsed_ = 0, totalAll_ = 0;
    BarBeatTick position_{}, end_{};
    long tempoTenths_ = 1200;
    int speed_ = 100;
    int volume_ = 100;
    int logoWeight_ = 0;
    StereoLevels levels_;
    ChannelLevels channels_;
    // The segments (level, peak) each meter row and column lights now.
    std::array<MeterPair, 2> drawnLevels_{};
    std::array<MeterPair, 32> drawnColumns_{};
    PositionBarState bar_;
    int drawnKnob_ = -1;
    int pressed_ = -1;
};

}  // namespace vorla
