/*
 * Checks the player's face by what it paints and says: tests build a PlayerSkin from a design or a
 * settings store, feed it, and compare pixels, part rectangles and display texts. Data comes in
 * three ways: a status block the skin reads through a pointer, a SongDisplay given to songChanged,
 * and note-ons. Changes in the status block reach the face at the next tick, whose argument is the
 * time in milliseconds that the meters fall by. takeDirty hands out the area drawn since it was
 * last called, which shows whether a tick drew more than it had to.
 */
#include "app/player/player_skin.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>

#include "app/player/skin_fonts.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "shared/cp932.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

// Takes device pixels; at a pixel ratio of 2 the caller has to double logical coordinates first.
Colorref pixelAt(const QImage& image, int x, int y) { return fromQColor(image.pixelColor(x, y)); }

// Uses the fonts really installed, since these tests paint text.
PlayerDesign defaults() { return defaultPlayerDesign(installedDefaultFontTable()); }

class FaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        status.State = kStatePlaying;
        status.Tempo = 500000;
        status.Speed = 100;
        status.Volume = 100;
        status.Bar = 1;
        status.Beat = 1;
    }
    // The skin is given the address of this block and keeps reading it, so a test changes fields
    // here and then ticks. GoogleTest builds a new fixture for each test, so the changes don't
    // carry over.
    StatusBlock status{};
};

TEST_F(FaceTest, RimAndGradient) {
    for (double dpr : {1.0, 2.0}) {
        PlayerSkin skin;
        skin.createFrom(defaults(), kSideA, 0, dpr);
        const QImage& face = skin.picture();
        const int w = skin.size().width();
        const int h = skin.size().height();
        // size() is in logical pixels, the picture in device pixels.
        ASSERT_EQ(face.width(), static_cast<int>(w * dpr));
        const auto at = [&](int x, int y) {
            return pixelAt(face, static_cast<int>(x * dpr), static_cast<int>(y * dpr));
        };
        EXPECT_EQ(skin.lineColor(0), rgb(127, 127, 127));
        EXPECT_EQ(skin.lineLight(0), shade(rgb(127, 127, 127), 130));
        // One pixel away from each end, because the corners belong to two edges with different
        // shades.
        for (int x : {1, w / 2, w - 2}) {
            EXPECT_EQ(at(x, 0), skin.lineLight(0)) << x;
            EXPECT_EQ(at(x, h - 1), skin.lineDark(h - 1)) << x;
        }
        for (int y : {1, h / 2, h - 2}) {
            EXPECT_EQ(at(0, y), skin.lineLight(y)) << y;
            EXPECT_EQ(at(w - 1, y), skin.lineDark(y)) << y;
            // Between the margin and the first part: the gradient in 2-pixel bands.
            EXPECT_EQ(at(2, y), skin.lineColor(y - y % 2)) << y;
        }
        if (dpr == 2.0) {
            EXPECT_EQ(pixelAt(face, 1, 1), skin.lineLight(0));  // a logical pixel is 2x2
        }
    }
}

TEST_F(FaceTest, LevelAtSilenceLightsItsFirstSegments) {
    PlayerSkin skin;
    skin.setStatusBlock(&status);
    skin.createFrom(defaults(), kSideA);
    skin.tick(1000);
    const QRect r = skin.partRect(kLevel);
    ASSERT_FALSE(r.isEmpty());
    const PlayerDesign design = defaults();
    const PartSettings& level = design.parts[kLevel];
    // The meter has two rows, left channel over right. The 3 taken off the size and the 2 added to
    // the position keep the sample inside the frame and off the segment's edge.
    for (int row = 0; row < 2; ++row) {
        const int y = r.top() + row * (r.height() - 3) / 2 + 2;
        EXPECT_EQ(pixelAt(skin.picture(), r.left() + 2, y), level.color1[kSideA]) << row;
        // Silence is segment 0, not nothing, so the first segment is lit and the second shows the
        // back colour.
        EXPECT_EQ(pixelAt(skin.picture(), r.left() + (r.width() - 3) / 16 + 2, y), level.backColor[kSideA]) << row;
    }
    // A loud note lights the row up to its segment, and the peak stays after the level fell.
    status.Ports[0].Channels[0].LeftLevel = 127;
    status.Ports[0].Channels[0].RightLevel = 0;
    skin.noteOn(0, 0, 127);
    // The same time as the tick before: nothing has elapsed, so the hit is drawn before it falls.
    skin.tick(1000);
    const auto segment = [&](int k) {
        return pixelAt(skin.picture(), r.left() + k * (r.width() - 3) / 16 + 2, r.top() + 2);
    };
    // 127 x 127 = 16129 of 22000: segment 11, coloured on its way from Color2 to Color3.
    EXPECT_EQ(segment(11), level.color2[kSideA]);
    EXPECT_EQ(segment(12), level.backColor[kSideA]);
    // The level falls by 40 a millisecond and the peak by 6: after 500 ms the level, 16129, has
    // reached 0, while the peak is still at 13129.
    skin.tick(1500);
    EXPECT_EQ(skin.levels().left().level, 0);
    EXPECT_GT(skin.levels().left().peak, 0);
}

// A segment is 22000 / 16 = 1375 wide, so segment 7 runs from 9625 to 10999. The peak's fall from
// 10129 to 10069 stays inside it and draws nothing; 9529 is below it and must be drawn.
TEST_F(FaceTest, AFallingMeterIsDrawnAgainOnlyWhenItsSegmentsChange) {
    PlayerSkin skin;
    skin.setStatusBlock(&status);
    skin.createFrom(defaults(), kSideA);
    status.Ports[0].Channels[0].LeftLevel = 127;
    skin.noteOn(0, 0, 127);  // left 16129: level and peak at segment 11
    skin.tick(1000);
    skin.tick(2000);  // the level is down; the peak at 10129, segment 7
    // Empties the dirty area, so that the next calls report only what the ticks below have drawn.
    skin.takeDirty();
    EXPECT_FALSE(skin.tick(2010)) << "the peak fell to 10069, still segment 7";
    EXPECT_TRUE(skin.takeDirty().isNull());
    EXPECT_TRUE(skin.tick(2100)) << "9529: segment 6";
    // Only the meter may be dirty: the status block hasn't changed, so redrawing the time or
    // another part would be wasted work.
    EXPECT_EQ(skin.takeDirty(), skin.partRect(kLevel));
}

TEST_F(FaceTest, LongTitleIsClippedToItsField) {
    PlayerSkin skin;
    skin.createFrom(defaults(), kSideA);
    SongDisplay song;
    song.hasEntry = true;
    song.path = "/songs/a.mid";
    // Far wider than the title's field, so an unclipped text would paint over the field's right
    // edge and the gap behind it.
    song.title = std::string(200, 'W');
    skin.songChanged(song);
    const QRect title = skin.partRect(kTitle);
    const Colorref fore = defaults().parts[kTitle].foreColor[kSideA];
    const QImage& face = skin.picture();
    int foreInside = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
        // The field's frame is sunken: its top line is dark up to and including the right corner,
        // the rest of the right edge is light. Text running over the edge would break this column.
        EXPECT_EQ(pixelAt(face, title.right(), y), y == title.top() ? skin.lineDark(y) : skin.lineLight(y)) << y;
        EXPECT_EQ(pixelAt(face, title.right() + 2, y), skin.lineColor(y - y % 2)) << y;  // the gap after it
        for (int x = title.left(); x < title.right(); ++x) foreInside += pixelAt(face, x, y) == fore;
    }
    // Some text must have been painted inside, or an empty field would pass the test.
    EXPECT_GT(foreInside, 50);
}

TEST_F(FaceTest, TextureMixedByOpacity) {
    const test::ScratchFolder dir("vorla-skin");
    const auto inDir = [&dir](const char* name) { return QString::fromStdString(dir.file(name)); };
    const QString bmp = inDir("cloth.bmp");
    QImage texture(4, 4, QImage::Format_RGB32);
    texture.fill(QColor(200, 40, 0));
    // One odd pixel in the texture's first row shows where the tiles begin.
    texture.setPixelColor(1, 0, QColor(0, 0, 255));
    ASSERT_TRUE(texture.save(bmp, "BMP"));
    const struct {
        const char* what;
        QString file;
        int opacity;
        bool loaded;
    } cases[] = {
        {"opacity 100: the texture unmixed", bmp, 100, true},
        {"opacity 0: the gradient only", bmp, 0, true},
        {"opacity 50: half and half", bmp, 50, true},
        {"missing file: the gradient", inDir("none.bmp"), 100, false},
        {"not a picture: the gradient", inDir("junk.bmp"), 100, false},
    };
    // The file starts with the two letters of a bitmap but holds no picture, so it is the decoder
    // that must refuse it, not a missing file.
    QFile junk(inDir("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BMnot really a bitmap");
    junk.close();
    for (const auto& c : cases) {
        PlayerDesign d = defaults();
        d.surface.texture[kSideA] = c.file.toStdString();
        d.surface.opacity[kSideA] = c.opacity;
        PlayerSkin skin;
        skin.createFrom(d, kSideA);
        EXPECT_EQ(skin.textureLoaded(), c.loaded) << c.what;
        const int y = 6;  // a line whose texture row is 6 % 4 = 2; x = 2 lies in the left margin
        const Colorref bg = skin.lineColor(y);
        Colorref expected = skin.lineColor(y - y % 2);
        if (c.loaded) {
            // The weight is in 256ths, so opacity 50 gives 128, an even mix, and 100 gives 256,
            // where the gradient's share is 0 and the texture's colour comes out exact.
            const int a = c.opacity * 256 / 100;
            const auto mix = [a](int t, int b) { return (t * a + b * (256 - a)) / 256; };
            expected = rgb(mix(200, redOf(bg)), mix(40, greenOf(bg)), mix(0, blueOf(bg)));
        }
        EXPECT_EQ(pixelAt(skin.picture(), 2, y), expected) << c.what;
        if (c.loaded && c.opacity == 100) {
            EXPECT_EQ(pixelAt(skin.picture(), 1, 4), rgb(0, 0, 255)) << c.what;
        }
    }
}

// A face created from the store must equal, pixel for pixel, the preview made straight from the
// design.
TEST_F(FaceTest, StoredDesignGivesTheSameFaceOnBothSides) {
    PlayerDesign d = defaults();
    d.surface.topColor = {rgb(10, 80, 20), rgb(90, 10, 10)};
    d.parts[kTitle].foreColor = {rgb(255, 0, 0), rgb(0, 255, 0)};
    d.parts[kTime].style = {3, 1};
    d.parts[kTime].show[kSideB] = 1000;  // side B gets a lower row
    d.parts[kLogo].show[kSideA] = -1;
    for (int side : {kSideA, kSideB}) {
        MemorySettingsStore store;
        // Without a version number the upgrade takes a stored design for an old one and drops it.
        writeNumberSetting(store, kSettingCurrentVersion, 2511);
        savePlayerDesign(store, d);
        writeNumberSetting(store, kSettingDispMode, side);
        writeNumberSetting(store, kSettingWidth, 0);
        PlayerSkin stored;
        stored.create(store);
        EXPECT_EQ(stored.side(), side);
        EXPECT_EQ(stored.design(), d);
        EXPECT_EQ(stored.picture(), PlayerSkin::preview(d, side)) << side;
        // Guards against a false match: if both pictures ignored the design, they would be equal
        // to each other and to the default face.
        EXPECT_NE(stored.picture(), PlayerSkin::preview(defaults(), side)) << side;
    }
}

// Only a stored 0 means side B; 1, a larger number or nothing at all gives side A. The stored
// width is a wish: the face is never narrower than its natural width here, so 300 is raised and
// 1500 is kept.
TEST_F(FaceTest, SideAndWidthFromTheStore) {
    const struct {
        const char* what;
        std::optional<int64_t> dispMode;
        int64_t width;
        int side;
        bool natural;  // else the stored width
    } cases[] = {
        {"nothing stored: side A, natural width over 300", std::nullopt, 300, kSideA, true},
        {"side B", 0, 300, kSideB, true},
        {"above 1 reads as side A", 7, 300, kSideA, true},
        {"a wider stored width is kept", 1, 1500, kSideA, false},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        writeNumberSetting(store, kSettingCurrentVersion, 2511);
        if (c.dispMode) writeNumberSetting(store, kSettingDispMode, *c.dispMode);
        writeNumberSetting(store, kSettingWidth, c.width);
        PlayerSkin skin;
        skin.create(store);
        EXPECT_EQ(skin.side(), c.side) << c.what;
        EXPECT_EQ(skin.size().width(), c.natural ? skin.naturalWidth() : c.width) << c.what;
        EXPECT_EQ(readNumberSetting(store, kSettingCurrentVersion), 2511) << c.what;
        skin.switchSide();
        // Takes no store: the skin writes to the one given to create, which therefore has to
        // outlive it.
        skin.saveWidthAndSide();
        EXPECT_EQ(readNumberSetting(store, kSettingDispMode), 1 - c.side) << c.what;
    }
}

// A row is as high as its font plus 2, here 15 and 14. The frame and gaps take 6 on side B with
// its one row and 9 on side A with two, giving 21 and 38.
TEST_F(FaceTest, FaceHeightsFromTheFonts) {
    PlayerSkin a;
    a.createFrom(defaults(), kSideA);
    EXPECT_EQ(a.size().height(), 15 + 14 + 9);  // -13 over -12 pixel fonts
    PlayerSkin b;
    b.createFrom(defaults(), kSideB);
    EXPECT_EQ(b.size().height(), 15 + 6);
    const int natural = b.naturalWidth();
    b.resizeToWidth(natural + 40);
    EXPECT_EQ(b.size().width(), natural + 40);
    EXPECT_EQ(b.picture().width(), natural + 40);
    // The title takes all of the added width; the extra 40 pixels go nowhere else.
    EXPECT_EQ(b.partRect(kTitle).width(), b.layout().baseWidth[kTitle] + 40);
}

TEST_F(FaceTest, LiveStatusFeedsTheNumbers) {
    PlayerDesign d = defaults();
    d.parts[kTempo].style[kSideA] = 1;
    d.parts[kPosition].style[kSideA] = 1;
    // The default lower row fills slots 1000 to 1006, so the two added parts have to follow at
    // 1007 and 1008; a gap would end the row before them.
    d.parts[kVolume].show[kSideA] = 1007;
    d.parts[kTotal].show[kSideA] = 1008;
    PlayerSkin skin;
    skin.setStatusBlock(&status);
    skin.createFrom(d, kSideA);
    status.SongLength = 180000;
    status.EndBar = 90;
    status.EndBeat = 4;
    status.EndTick = 0;
    SongDisplay song;
    song.hasEntry = true;
    song.path = "/lists/SET1.LZH/SONG07.MID";
    song.title = *cp932::fromUtf8("夏の歌");
    song.modeName = "GS";
    // The -1 is an unknown length and adds nothing: the list lasts 100 + 200 + 300 = 600 s, shown
    // as 0:10:00. The song at index 2 starts after 100 s, shown as 0:01:40.
    const long times[] = {100, -1, 200, 300};
    setPlayListNumbers(song, true, 2, times, 0);
    skin.songChanged(song);
    skin.songLoaded(0);
    EXPECT_EQ(skin.displayText(kFileName), "SONG07.MID");
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("夏の歌"));
    EXPECT_EQ(skin.displayText(kSongNumber), "  3/  4");
    EXPECT_EQ(skin.displayText(kTotal), " 0:01:40/ 0:10:00");

    status.CurrentTime = 65000;
    status.Bar = 23;
    status.Beat = 2;
    status.Tick = 96;
    status.Speed = 50;
    status.Volume = 80;
    EXPECT_TRUE(skin.tick(100));
    EXPECT_EQ(skin.displayText(kTime), " 1:05/ 3:00");
    EXPECT_EQ(skin.displayText(kPosition), "  23: 2:  96/  90: 4:   0");
    // 500000 microseconds a quarter note are 120 beats a minute; at speed 50 that makes 60.0.
    EXPECT_EQ(skin.displayText(kTempo), " 60.0");
    EXPECT_EQ(skin.displayText(kVolume), "080%");
    // The 100 s before this song plus its own 65 s are 165 s, or 0:02:45.
    EXPECT_EQ(skin.displayText(kTotal), " 0:02:45/ 0:10:00");
    // The knob is 12 pixels wide, so its left edge travels over the bar's width less 12.
    EXPECT_EQ(skin.positionBar().knobLeft(), (skin.partRect(kPosBar).width() - 12) * 65000 / 180000);
    skin.takeDirty();
    EXPECT_FALSE(skin.tick(200)) << "nothing changed, nothing drawn";
    EXPECT_TRUE(skin.takeDirty().isNull());

    // The status block still holds the song's times here, so the zeros below come from the reset
    // alone, without a tick.
    skin.resetDisplay();
    EXPECT_EQ(skin.displayText(kTitle), "");
    EXPECT_EQ(skin.displayText(kSongNumber), "  0/  0");
    EXPECT_EQ(skin.displayText(kTime), " 0:00/ 0:00");
}

TEST_F(FaceTest, TitleFallbackAndProgress) {
    SongDisplay song;
    song.hasEntry = true;
    song.path = "/songs/untitled.mid";
    // Without a play list the song counts as number 1 of 1, and the total is the last argument, 95
    // s.
    setPlayListNumbers(song, false, 0, {}, 95);
    EXPECT_EQ(song.number, 1);
    EXPECT_EQ(song.count, 1);
    EXPECT_EQ(song.totalSeconds, 95);
    for (int side : {kSideA, kSideB}) {
        PlayerSkin skin;
        skin.createFrom(defaults(), side);
        skin.songChanged(song);
        // Side B shows the file name of a song without a title.
        EXPECT_EQ(skin.displayText(kTitle), side == kSideB ? "untitled.mid" : "") << side;
        // The progress text only covers the title: endProgress brings back what was there, the
        // file name used in place of a title included.
        skin.showProgress(QString::fromUtf8("読み込み中..."));
        EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("読み込み中...")) << side;
        skin.endProgress();
        EXPECT_EQ(skin.displayText(kTitle), side == kSideB ? "untitled.mid" : "") << side;
    }
}

TEST_F(FaceTest, ButtonsSplitTheStripInFifths) {
    PlayerSkin skin;
    skin.createFrom(defaults(), kSideA);
    const QRect strip = skin.partRect(kButtons);
    int x = strip.left();
    for (int b = 0; b < 5; ++b) {
        const QRect r = skin.buttonRect(b);
        EXPECT_EQ(r.left(), x) << b;
        // Each edge is computed from the whole width instead of adding up a rounded fifth, so a
        // strip of 52 pixels would have its buttons at 0, 10, 20, 31 and 41 and no pixel left over
        // at the end.
        EXPECT_EQ(r.left(), strip.left() + strip.width() * b / 5) << b;
        x = r.right() + 1;
        EXPECT_EQ(skin.buttonAt(r.center()), b);
    }
    EXPECT_EQ(x, strip.right() + 1);
    EXPECT_EQ(skin.buttonAt(skin.partRect(kPowerButton).center()), static_cast<int>(SkinButton::Power));
    const QImage before = skin.picture();
    skin.setPressedButton(0);
    EXPECT_NE(skin.picture(), before);
    skin.setPressedButton(-1);
    // Releasing must restore each pixel. The saved image is safe to compare with, since QImage
    // shares its data only until one of the copies is painted on.
    EXPECT_EQ(skin.picture(), before);
}

// Where the glyph of a button is: the bounds of its colour inside the bevel.
QRect glyphBounds(const PlayerSkin& skin, int button, QColor colour) {
    // Three pixels are left out on each side for the bevel. A glyph moved into that margin would
    // be measured too small.
    const QRect inside = skin.buttonRect(button).adjusted(3, 3, -3, -3);
    // Starts null, so uniting it with the first hit gives just that pixel; it stays null if the
    // colour isn't found.
    QRect bounds;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (skin.picture().pixelColor(x, y) == colour) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST_F(FaceTest, APressedButtonsGlyphMovesTwoPixelsRightAndDown) {
    PlayerDesign design = defaults();
    const uint32_t colour = 0x0000FF00;  // a green no bevel shade has
    design.parts[kButtons].foreColor[kSideA] = colour;
    PlayerSkin skin;
    skin.createFrom(design, kSideA);
    const QColor glyph(0, 0xFF, 0);
    for (int button = 0; button < 5; ++button) {
        skin.setPressedButton(-1);
        const QRect up = glyphBounds(skin, button, glyph);
        ASSERT_FALSE(up.isEmpty()) << button;
        skin.setPressedButton(button);
        // The whole bounds must move, not just one edge, so a glyph that was cut off or stretched
        // when pressed would fail too.
        EXPECT_EQ(glyphBounds(skin, button, glyph), up.translated(2, 2)) << button;
    }
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// Both sides of the default design while a song plays, at twice the pixel ratio as on a HiDPI
// screen; written as PNGs when VORLA_SCREENSHOT_DIR names a folder.
TEST_F(FaceTest, DefaultDesignWhilePlaying) {
    // Null when the variable isn't set: the faces are still built and checked, but no file is
    // written.
    const char* folder = std::getenv("VORLA_SCREENSHOT_DIR");
    status.SongLength = 185000;
    status.CurrentTime = 65000;
    status.Bar = 34;
    status.Beat = 2;
    status.Tick = 120;
    status.EndBar = 98;
    status.EndBeat = 4;
    status.Volume = 80;
    // Left falls from 127 to 67 over the channels while right rises from 60 to 120, so the two
    // rows of the meter are not alike.
    for (int c = 0; c < 16; ++c) {
        status.Ports[0].Channels[c].Level = 127;
        status.Ports[0].Channels[c].LeftLevel = static_cast<uint8_t>(127 - c * 4);
        status.Ports[0].Channels[c].RightLevel = static_cast<uint8_t>(60 + c * 4);
    }
    for (int side : {kSideA, kSideB}) {
        PlayerSkin skin;
        skin.setStatusBlock(&status);
        skin.createFrom(defaults(), side, 0, 2.0);
        SongDisplay song;
        song.hasEntry = true;
        song.path = "/music/SUMMER.LZH/NATSU02.MID";
        song.title = *cp932::fromUtf8("夏の終わり　～ Summer End");
        song.modeName = "GS";
        const long times[] = {185, 240, 200};
        setPlayListNumbers(song, true, 1, times, 0);
        skin.songChanged(song);
        skin.songLoaded(1000);
        // The velocities are spread over 60 to 126, which gives the channel columns uneven
        // heights.
        for (int c = 0; c < 16; ++c) skin.noteOn(0, c, 60 + (c * 37) % 67);
        skin.tick(1040);
        EXPECT_EQ(skin.picture().size(), skin.size() * 2);
        EXPECT_EQ(skin.displayText(kSongNumber), "  2/  3");
        if (folder) {
            const QString name = QString("%1/player_side_%2.png").arg(folder, side == kSideA ? "a" : "b");
            EXPECT_TRUE(skin.picture().save(name)) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// Each tick draws only the parts that changed over what the face showed: the picture must be the
// one a whole repaint of the same values gives, at every pixel ratio and on both sides.
TEST_F(FaceTest, TicksDrawWhatAWholeRepaintDraws) {
    struct Case {
        int side;
        double dpr;
        bool italic;  // big italic numbers: characters that reach into their neighbours' cells
    };
    // At ratio 1.5 a logical edge can fall between two device pixels, where drawing a part alone
    // and drawing the whole face could round differently.
    for (const Case c : {Case{kSideA, 1.0, false}, Case{kSideB, 1.0, false}, Case{kSideA, 2.0, false},
                         Case{kSideB, 1.5, false}, Case{kSideA, 1.0, true}, Case{kSideB, 2.0, true}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " dpr " << c.dpr << " italic " << c.italic);
        PlayerDesign design = defaults();
        if (c.italic) {
            for (int part : {kTime, kPosition, kTempo, kSongNumber}) {
                FontSpec& font = design.parts[static_cast<size_t>(part)].font[c.side];
                font.italic = 1;
                font.weight = 700;
                font.height = -22;
            }
        }
        // A copy for each case, so the values of one run don't reach the next. It is declared
        // before the skin, which holds its address.
        StatusBlock s = status;
        s.SongLength = 185000;
        s.EndBar = 98;
        s.EndBeat = 4;
        s.Port2Flag = 1;
        for (int ch = 0; ch < 16; ++ch) {
            s.Ports[0].Channels[ch].Level = static_cast<uint8_t>(40 + ch * 5);
            s.Ports[0].Channels[ch].LeftLevel = static_cast<uint8_t>(127 - ch * 4);
            s.Ports[0].Channels[ch].RightLevel = static_cast<uint8_t>(60 + ch * 4);
            s.Ports[1].Channels[ch].Level = 127;
        }
        PlayerSkin skin;
        skin.setStatusBlock(&s);
        skin.createFrom(design, c.side, 0, c.dpr);
        SongDisplay song;
        song.hasEntry = true;
        song.path = "/music/NATSU02.MID";
        song.title = *cp932::fromUtf8("夏の終わり");
        song.number = 2;
        song.count = 3;
        song.totalSeconds = 600;
        skin.songChanged(song);
        skin.songLoaded(0);
        for (int t = 1; t <= 12; ++t) {
            s.CurrentTime = static_cast<uint32_t>(t * 5555);
            s.Bar = static_cast<uint16_t>(1 + t / 3);
            s.Beat = static_cast<uint16_t>(1 + t % 4);
            s.Tick = static_cast<uint16_t>(t * 37 % 480);
            // Tempo, speed and volume change at different ticks, 6, 8 and 10, so the set of parts
            // to redraw varies from tick to tick.
            s.Tempo = t < 6 ? 500000 : 451000;
            s.Speed = t < 8 ? 100 : 90;
            s.Volume = t < 10 ? 100 : 70;
            // Notes come at ticks 1, 5 and 9 only; on the ticks between, the meters are falling.
            if (t % 4 == 1)
                for (int ch = 0; ch < 16; ++ch) skin.noteOn(t % 2, ch, 30 + (ch * 37 + t * 11) % 97);
            skin.tick(t * 55);
            // Copied before the resize repaints the picture. That repaint also means each tick
            // draws over a wholly painted face, so a difference belongs to the tick named in the
            // message.
            const QImage ticked = skin.picture().copy();
            skin.resizeToWidth(skin.size().width());  // the same face painted whole
            ASSERT_EQ(ticked, skin.picture()) << "tick " << t;
        }
    }
}

TEST_F(FaceTest, NewPixelRatioKeepsTheLayout) {
    PlayerSkin skin;
    skin.createFrom(defaults(), kSideB);
    const QSize size = skin.size();
    const QImage once = skin.picture();
    skin.setDevicePixelRatio(2.0);
    // The layout is in logical pixels and must not move with the ratio; only the picture grows, to
    // twice the size each way.
    EXPECT_EQ(skin.size(), size);
    EXPECT_EQ(skin.picture().size(), size * 2);
    EXPECT_EQ(pixelAt(skin.picture(), 1, 1), pixelAt(once, 0, 0));  // the rim's corner, now 2x2
}

}  // namespace
}  // namespace vorla
