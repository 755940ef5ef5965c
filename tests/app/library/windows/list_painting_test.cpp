// The rows as painted: CP932 titles, the selected row's colours, text clipped two pixels short of
// the column's edge, times and volumes; with colours read from the settings as decimal text.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "app/library/vorla_doc.h"
#include "app/library/windows/list_fonts.h"
#include "app/settings/memory_settings_store.h"
#include "shared/cp932.h"
#include "tests/app/library/windows/support/list_windows_fixture.h"

namespace vorla {
namespace {

using test::ListWindowsFixture;

// Pixels of a rectangle of the image within tolerance of this colour in every channel (glyphs are
// antialiased, so only their cores take the pen's colour fully).
int count(const QImage& image, const QRect& area, QRgb colour, int tolerance = 0) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}
constexpr int kGlyph = 60;

QImage render(ListWindow* list, qreal ratio) {
    QImage image(list->viewport()->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    list->viewport()->render(&image);
    return image;
}

TEST(ListPainting, Cp932TitlesSelectedRowAndClippedText) {
    MemorySettingsStore store;
    store.writeText(kFileListSection, "FileList_ForeColor", std::to_string(128 * 65536 + 255 * 256 + 128));
    store.writeText(kFileListSection, "FileList_SelBackColor", std::to_string(100 * 65536 + 50 * 256 + 50));
    store.writeText(kFileListSection, "FileList_BackColor", "oops");  // falls back to black
    ListWindowsFixture f(0, 1 | 2 | 8 | 16);
    const char* titles[] = {"ドラゴン序曲　～オープニング～", "ファイナル・バトル",
                            "夜想曲第２番 変ホ長調 作品９の２ 長い長い題名がここまで続く"};
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<SongItem>("/m/曲" + std::to_string(i) + ".MID", *cp932::fromUtf8(titles[i]));
        item->setTime(i == 0 ? 4000 : -1);
        item->setVolume(i == 0 ? 7 : 100);
        f.lib.files().addItem(std::move(item));
    }
    f.lib.library.stopLengthWorker();
    f.files->setAppearance(readListAppearance(store, "FileList", defaultAppearance(false)));
    f.files->rowsChanged();
    f.files->selection().selectOnly(1);
    f.fileFrame->layoutFrame();

    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = render(f.files, ratio);
        if (const char* dir = std::getenv("VORLA_LIST_PNG"))
            f.top->grab().save(QString::fromUtf8(dir) + QStringLiteral("/lists_%1x.png").arg(ratio));
        const int h = f.files->rowHeight();
        const std::vector<int> widths = f.files->columnWidths();
        const int titleLeft = widths[0], titleRight = widths[0] + widths[1];
        auto band = [&](int row, int left, int right) {  // in device pixels
            return QRect(QPoint(int(left * ratio), int(row * h * ratio)),
                         QPoint(int(right * ratio) - 1, int((row + 1) * h * ratio) - 1));
        };
        const QRgb text = qRgb(128, 255, 128), background = qRgb(0, 0, 0);
        const QRgb selectedBackground = qRgb(50, 50, 100), selectedText = qRgb(255, 255, 255);
        // The selected row is filled with the selected background and written in the selected
        // text colour; the others in the list's colours.
        EXPECT_EQ(image.pixel(image.width() - 2, int((h + h / 2) * ratio)) & 0xFFFFFF, selectedBackground & 0xFFFFFF);
        EXPECT_GT(count(image, band(1, titleLeft, titleRight), selectedText, kGlyph), 10) << ratio;
        EXPECT_EQ(count(image, band(1, titleLeft, titleRight), text, kGlyph), 0) << ratio;
        for (const int row : {0, 2}) {
            EXPECT_GT(count(image, band(row, titleLeft, titleRight), text, kGlyph), 10) << row << " " << ratio;
            EXPECT_EQ(count(image, band(row, titleLeft, titleRight), selectedBackground), 0) << row;
        }
        // The long title stops two pixels short of its column's edge; the empty time cell shows
        // nothing.
        EXPECT_EQ(count(image, band(2, titleRight - 2, titleRight + widths[2]), background),
                  band(2, titleRight - 2, titleRight + widths[2]).width() * band(2, 0, 1).height())
            << ratio;
        // 4000 s is "60:00" and volume 7 "  7%": both cells hold text.
        EXPECT_GT(count(image, band(0, titleRight, titleRight + widths[2]), text, kGlyph), 5);
        const int volumeLeft = titleRight + widths[2];
        EXPECT_GT(count(image, band(0, volumeLeft, volumeLeft + widths[3]), text, kGlyph), 3);
        // Below the rows: the background colour.
        EXPECT_EQ(image.pixel(5, image.height() - 2) & 0xFFFFFF, background & 0xFFFFFF);
    }
}

TEST(ListPainting, FixedWidthDigitsLineUpTimes) {
    ListWindowsFixture f(0, 8);
    for (const int seconds : {61, 3599}) {
        auto item = std::make_unique<SongItem>("/m/" + std::to_string(seconds) + ".MID", "t");
        item->setTime(seconds);
        f.lib.files().addItem(std::move(item));
    }
    f.lib.library.stopLengthWorker();
    f.files->rowsChanged();
    const QImage image = render(f.files, 1.0);
    const int h = f.files->rowHeight();
    // The colon sits at the same x in " 1:01" and "59:59": the columns of pixels that hold text in
    // the middle of each row's colon differ by nothing.
    auto colonColumns = [&](int row) {
        std::vector<int> xs;
        const QFontMetrics metrics(f.files->listFont());
        const int colonLeft = 1 + 2 * metrics.horizontalAdvance(QLatin1Char('0'));
        for (int x = colonLeft; x < colonLeft + metrics.horizontalAdvance(QLatin1Char(':')); ++x)
            for (int y = row * h; y < (row + 1) * h; ++y)
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    EXPECT_FALSE(colonColumns(0).empty());
    EXPECT_EQ(colonColumns(0), colonColumns(1));
}

}  // namespace
}  // namespace vorla
