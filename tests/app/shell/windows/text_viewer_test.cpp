// The text viewer and the version box on real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/commands/command_ids.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/settings_groups.h"
#include "app/shell/viewer_text.h"
#include "app/shell/windows/text_viewer_window.h"
#include "app/shell/windows/version_box.h"
#include "app/widgets/command_menus.h"

namespace vorla {
namespace {

// Binary mode keeps the CR LF pairs and the CP932 bytes as given. The stream is a temporary that
// is destroyed, and so flushed and closed, at the end of its statement, before the path is
// returned. A file of the same name is overwritten.
std::string writeTemp(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(TextViewerTest, ShowsCp932ReadOnlyAndClosesOnEscape) {
    MemorySettingsStore settings;
    SettingsGroups groups(settings);
    const std::string path = writeTemp("vorla-viewer-test.txt", "\x95\xb6\x8f\x91 memo\r\nline 2\r\n");  // 文書
    // The QPointer turns null when the window is destroyed, which is how the last line of this
    // test sees the deletion. The test does not delete the window itself.
    QPointer<TextViewerWindow> viewer = new TextViewerWindow(groups.viewerFont);
    ASSERT_TRUE(viewer->openFile(path));
    // The file is removed before the text is checked, so the viewer must have read it fully inside
    // openFile.
    std::filesystem::remove(path);
    EXPECT_TRUE(viewer->textBox()->isReadOnly());
    // The bytes 95 B6 8F 91 decode to the two characters 文書, and each CR LF shows up as a single
    // \n in the plain text. startsWith leaves the final line end out of the comparison.
    EXPECT_TRUE(viewer->textBox()->toPlainText().startsWith(QStringLiteral("文書 memo\nline 2")));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("vorla-viewer-test.txt"));

    // 81 average characters plus the scroll bar wide, 30 lines high.
    const QFontMetrics metrics(viewer->textBox()->font());
    EXPECT_GE(viewer->width(),
              81 * metrics.averageCharWidth() + viewer->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_GE(viewer->height(), 30 * metrics.lineSpacing());
    // Allows less than two line heights of frame and margin on top of the 30 text lines.
    EXPECT_LT(viewer->height(), 32 * metrics.lineSpacing());

    bool told = false;
    viewer->onClosed = [&] { told = true; };
    viewer->show();
    // The key goes to the text box, not to the window, so Escape must work from the child widget a
    // user would be typing in.
    QTest::keyClick(viewer->textBox(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(told);
    // processEvents called outside a running event loop does not deliver deferred deletions, so
    // they are sent by hand; the null receiver means those of every object.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

TEST(TextViewerTest, MissingFileLeavesNoViewer) {
    MemorySettingsStore settings;
    SettingsGroups groups(settings);
    TextViewerWindow viewer(groups.viewerFont);
    EXPECT_FALSE(viewer.openFile("/nonexistent/vorla/readme.doc"));
    // A folder exists but is no text file, so a check for existence alone would wrongly accept
    // this path.
    EXPECT_FALSE(viewer.openFile(std::filesystem::temp_directory_path().string()));
}

TEST(TextViewerTest, MenuCopyAndFontStored) {
    MemorySettingsStore settings;
    SettingsGroups groups(settings);
    TextViewerWindow viewer(groups.viewerFont);
    TextViewerWindow other(groups.viewerFont);
    // 50 characters over the limit must be cut off. The text is plain ASCII, so bytes and
    // characters count the same.
    viewer.openText(std::string(kViewerTextLimit + 50, 'x'), QStringLiteral("memo"));
    EXPECT_EQ(viewer.textBox()->toPlainText().size(), static_cast<qsizetype>(kViewerTextLimit));
    QMenu* menu = viewer.menu();
    ASSERT_TRUE(commandAction(menu, kCmdCopy) && commandAction(menu, kCmdViewerFont));
    EXPECT_EQ(commandAction(menu, kCmdCopy)->text(), QStringLiteral("ｺﾋﾟｰ"));
    EXPECT_EQ(commandAction(menu, kCmdViewerFont)->text(), QStringLiteral("ﾌｫﾝﾄの変更"));
    // "ｺﾋﾟｰ" is grey without a selection; with one it copies it.
    emit menu->aboutToShow();
    EXPECT_FALSE(commandAction(menu, kCmdCopy)->isEnabled());
    viewer.textBox()->selectAll();
    // Emitting the signal by hand refreshes the menu's state as opening it would, without a popup.
    // It has to be emitted again after the selection changes.
    emit menu->aboutToShow();
    // A disabled QAction ignores trigger(), so going on without this check would only show up as a
    // confusing clipboard mismatch.
    ASSERT_TRUE(commandAction(menu, kCmdCopy)->isEnabled());
    commandAction(menu, kCmdCopy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().size(), static_cast<qsizetype>(kViewerTextLimit));

    // The chooser cancelled: nothing stored. Chosen: applied and stored, the other open viewer
    // follows, and the next viewer of a new start has it.
    viewer.chooseFont = [](QFont&) { return false; };
    viewer.changeFont();
    EXPECT_FALSE(settings.contains("Settings", "ViewerFont_Name"));
    // The chooser writes its choice into the font it is handed, and true means accepted.
    viewer.chooseFont = [](QFont& font) {
        font = QFont(QStringLiteral("IPAGothic"));
        font.setPixelSize(15);
        return true;
    };
    viewer.changeFont();
    // The pixel size is stored with its sign turned: 15 pixels become -15.
    EXPECT_EQ(settings.readNumber("Settings", "ViewerFont_Height", 0), -15);
    EXPECT_EQ(viewer.textBox()->font().pixelSize(), 15);
    // family() gives the family that was asked for, not the one the system matched, so the check
    // holds even where this font is not installed. This viewer shares groups.viewerFont with the
    // first and had no changeFont call of its own.
    EXPECT_EQ(other.textBox()->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(other.textBox()->font().pixelSize(), 15);
    // A second SettingsGroups over the same store plays the part of a new program start: it can
    // know the font only from what was stored.
    SettingsGroups restarted(settings);
    TextViewerWindow next(restarted.viewerFont);
    EXPECT_EQ(next.textBox()->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(next.textBox()->font().pixelSize(), 15);
}

TEST(VersionBoxTest, LinesAndTintedPicture) {
    struct Case {
        const char* name;
        VersionLines lines;
        QStringList expected;
    };
    // 0x030B reads as 3.11, the high byte 3 before the point and the low byte 0x0B = 11 after it,
    // with the suffix joined on. 150 reads as 1.50. 0xFFFF leaves the last line empty instead of
    // dropping it, so there are six lines in both cases.
    const Case cases[] = {
        {"everything there",
         {"3.11", 0x030B, "-F", "2.3.1", "5.0.0", "libarchive: Version 3.6.2", 150},
         {"vorla95: Version 3.11", "libvorla95.so: Version 3.11-F", "FluidSynth: Version 2.3.1",
          "RtMidi: Version 5.0.0", "libarchive: Version 3.6.2", "libsmfk32.so: Version 1.50"}},
        {"nothing optional",
         {"3.11", 0x030B, "", "", "", "libarchive: Not loaded", 0xFFFF},
         {"vorla95: Version 3.11", "libvorla95.so: Version 3.11", "FluidSynth: Not loaded", "RtMidi: Not loaded",
          "libarchive: Not loaded", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(versionBoxLines(c.lines), c.expected) << c.name;

    // A fixed answer, n - 1, makes the tint factors the same in each run, so the colours below can
    // be worked out beforehand.
    VersionBox box(cases[0].lines, [](int n) { return n - 1; });
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.picture().size(), QSize(307, 50));
    EXPECT_EQ(box.picture().colorCount(), 16);
    auto* picture = box.findChild<QLabel*>(QStringLiteral("picture"));
    ASSERT_NE(picture, nullptr);
    box.show();
    // The layout places the label when the box is shown, so its position is read after the events
    // are handled.
    QApplication::processEvents();
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(8, 8));
    // Factors (108, 108, 128): blue and green x 108/64, red x 2, each at most 255.
    EXPECT_EQ(box.factors(), (std::array<int, 3>{108, 108, 128}));
    // Worked through for the sky: red 10 x 128/64 = 20, green 20 x 108/64 = 33.75, cut to 33, blue
    // 70 x 108/64 = 118.1, cut to 118. White would reach 430 and 510 and is held at 255.
    const QList<QRgb> table = box.picture().colorTable();
    EXPECT_TRUE(table.contains(qRgb(20, 33, 118)));    // the sky's (10, 20, 70)
    EXPECT_TRUE(table.contains(qRgb(255, 255, 255)));  // white stays white
    EXPECT_FALSE(table.contains(qRgb(10, 20, 70)));
}

}  // namespace
}  // namespace vorla
