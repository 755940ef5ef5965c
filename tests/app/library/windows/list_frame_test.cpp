// The list frames on the real widgets: sorting by a title press, resizing a column with the line
// in both frames, the shared horizontal scroll bar, heights and widths.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <numeric>

#include "app/library/list_columns.h"
#include "app/library/vorla_doc.h"
#include "app/settings/memory_settings_store.h"
#include "tests/app/library/windows/support/list_windows_fixture.h"
#include "tests/support/numbered_name.h"

namespace vorla {
namespace {

using test::ListWindowsFixture;

// Cuts the first three characters, so "/m/S0.MID" becomes "S0.MID". A path shorter than that would
// make substr throw std::out_of_range.
std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) out.push_back(path.substr(3));  // "/m/"
    return out;
}

TEST(ListFrameTitles, TimeTitleSortsUnknownLengthsFirstAndThePlayListKeepsItsSongs) {
    ListWindowsFixture f;
    // Songs 1 and 3 have no known length and share the key -1. The rest sort as 100, 200, 300,
    // which is S2, S4, S0.
    const int seconds[] = {300, -1, 100, -1, 200};
    for (int i = 0; i < 5; ++i) f.lib.files().getItem(i)->setTime(seconds[i]);
    // Song 0 is entered twice by index. The sort moves it from first place to last, so the same
    // three paths come out afterwards only if the entries follow their songs.
    for (const int index : {0, 2, 0}) f.lib.plays().addIndex(index);
    const QPoint time = f.titlePoint(3);
    // Press and release are sent apart so that the pressed look can be checked in between.
    QTest::mousePress(f.fileFrame, Qt::LeftButton, {}, time);
    EXPECT_TRUE(f.fileFrame->titleDrawnPressed());
    QTest::mouseRelease(f.fileFrame, Qt::LeftButton, {}, time);
    std::vector<std::string> order = names(f.lib.filePaths());
    std::sort(order.begin(), order.begin() + 2);  // equal keys may come in any order
    EXPECT_EQ(order, (std::vector<std::string>{"S1.MID", "S3.MID", "S2.MID", "S4.MID", "S0.MID"}));
    EXPECT_EQ(names(f.lib.playPaths()), (std::vector<std::string>{"S0.MID", "S2.MID", "S0.MID"}));
    EXPECT_FALSE(f.fileFrame->titleDrawnPressed());
}

TEST(ListFrameTitles, OnlyAReleaseOnThePressedTitleSorts) {
    const struct {
        const char* name;
        int pressed;
        int releasedOn;  // a title, or -1 for a point in the rows below the strip
        bool sorts;
    } cases[] = {
        {"release on the same title", 1, 1, true},
        {"release on another title", 1, 0, false},
        {"release in the rows", 1, -1, false},
    };
    for (const auto& c : cases) {
        ListWindowsFixture f(4);
        // Titles run down while paths run up, so a sort by title turns the order round and no sort
        // leaves it. The two outcomes cannot be mistaken for each other.
        for (int i = 0; i < 4; ++i) f.lib.files().getItem(i)->setTitle(test::numberedName("T", 3 - i));
        const QPoint release =
            c.releasedOn >= 0 ? f.titlePoint(c.releasedOn) : QPoint(30, f.fileFrame->stripHeight() + 30);
        QTest::mousePress(f.fileFrame, Qt::LeftButton, {}, f.titlePoint(c.pressed));
        QTest::mouseMove(f.fileFrame, release);
        // The pressed look depends on where the pointer is now: it goes as soon as the pointer
        // leaves the pressed title, before the button is released.
        EXPECT_EQ(f.fileFrame->titleDrawnPressed(), c.releasedOn == c.pressed) << c.name;
        QTest::mouseRelease(f.fileFrame, Qt::LeftButton, {}, release);
        const std::vector<std::string> expected =
            c.sorts ? std::vector<std::string>{"S3.MID", "S2.MID", "S1.MID", "S0.MID"}
                    : std::vector<std::string>{"S0.MID", "S1.MID", "S2.MID", "S3.MID"};
        EXPECT_EQ(names(f.lib.filePaths()), expected) << c.name;
        // The press is forgotten after every kind of release, including those that sort nothing.
        EXPECT_EQ(f.fileFrame->pressedTitle(), -1) << c.name;
    }
}

TEST(ListFrameColumns, ResizeLineInBothFramesStaysLeftOfTheColumnEdge) {
    ListWindowsFixture f;
    const int before = f.files->columnWidths()[2];  // "モード"
    const QPoint border = f.borderPoint(2);
    // The column's left edge, from which the new width is measured: a line at left + 12 means a
    // width of 12.
    const int left = border.x() - before;
    // Two pixels beside the border still take hold of it, and the line starts on the border itself
    // and not under the pointer.
    QTest::mousePress(f.fileFrame, Qt::LeftButton, {}, border + QPoint(2, 0));
    EXPECT_EQ(f.fileFrame->resizeLine(), border.x());
    EXPECT_EQ(f.playFrame->resizeLine(), border.x());
    QTest::mouseMove(f.fileFrame, QPoint(left + 12, border.y()));
    EXPECT_EQ(f.playFrame->resizeLine(), left + 12);
    QTest::mouseMove(f.fileFrame, QPoint(left - 30, border.y()));  // left of the column: the line stays
    EXPECT_EQ(f.fileFrame->resizeLine(), left + 12);
    // The release is 30 pixels left of the column, yet the width becomes 12: it comes from where
    // the line last stood, so it cannot turn negative.
    QTest::mouseRelease(f.fileFrame, Qt::LeftButton, {}, QPoint(left - 30, border.y()));
    EXPECT_EQ(f.fileFrame->resizeLine(), -1);
    EXPECT_EQ(f.playFrame->resizeLine(), -1);
    EXPECT_EQ(f.files->columnWidths()[2], 12);
    EXPECT_EQ(f.plays->columnWidths(), f.files->columnWidths());
}

TEST(ListFrameColumns, ResizeLineIsDrawnByInvertingThePixels) {
    ListWindowsFixture f;
    const QPoint border = f.borderPoint(0);
    // A point below the title strip shows that the line runs on over the rows. There has been no
    // drag, so the line is still at the border's x.
    const QPoint inRows(border.x(), f.fileFrame->stripHeight() + 40);
    // Taken before the press, as the line changes this very pixel.
    const QRgb plain = f.fileFrame->grab().toImage().pixel(inRows);
    QTest::mousePress(f.fileFrame, Qt::LeftButton, {}, border);
    const QRgb drawn = f.fileFrame->grab().toImage().pixel(inRows);
    // Only the colour bits are compared, since inverting leaves alpha out: black 000000 has to
    // become FFFFFF.
    EXPECT_EQ(drawn & 0xFFFFFF, ~plain & 0xFFFFFF);
    QTest::mouseRelease(f.fileFrame, Qt::LeftButton, {}, border);
}

TEST(ListFrameScrolling, BarShownWithWideColumnsScrollsBothLists) {
    ListWindowsFixture f(5, 1 | 4 | 8);  // no growing title: widths stay as set
    QScrollBar* bar = f.playFrame->scrollBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());  // the default widths fit
    EXPECT_EQ(f.files->horizontalOffset(), 0);
    std::vector<int> wide = f.files->columnWidths();
    wide[0] += 600;
    f.files->setColumnWidths(wide);
    // Laying out the file frame alone has to bring up the bar, although the bar belongs to the
    // play frame.
    f.fileFrame->layoutFrame();
    ASSERT_TRUE(bar->isVisible());
    const int largest = f.playFrame->scrollState().largest();
    EXPECT_EQ(largest, std::accumulate(wide.begin(), wide.end(), 0) - f.playFrame->scrollState().visible());
    // A scroll bar clamps its value to its range, so the largest offset has to be at least 60 for
    // this step to hold.
    bar->setValue(60);
    EXPECT_EQ(f.plays->horizontalOffset(), 60);
    EXPECT_EQ(f.files->horizontalOffset(), 60);
    EXPECT_EQ(f.fileFrame->horizontalOffset(), 60);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(f.files->horizontalOffset(), largest);
    // Narrower at the right end keeps the offset; wider takes it down to the new largest offset.
    for (ListFrame* frame : {f.fileFrame, f.playFrame}) frame->resize(400, 200);
    QCoreApplication::processEvents();
    // The smaller frames raise the largest offset, but the lists stay where they were and do not
    // follow it to the new end.
    EXPECT_EQ(f.files->horizontalOffset(), largest);
    for (ListFrame* frame : {f.fileFrame, f.playFrame}) frame->resize(600, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.files->horizontalOffset(), f.playFrame->scrollState().largest());
    // The strict comparison proves that the wider frame lowered the limit and that the offset was
    // really taken down with it.
    EXPECT_LT(f.files->horizontalOffset(), largest);
    wide[0] -= 600;
    f.files->setColumnWidths(wide);
    f.fileFrame->layoutFrame();
    EXPECT_FALSE(bar->isVisible());
    // Once everything fits again the offset returns to zero; otherwise the left columns would stay
    // out of view with no bar to bring them back.
    EXPECT_EQ(f.files->horizontalOffset(), 0);
    EXPECT_EQ(f.plays->horizontalOffset(), 0);
}

TEST(ListFrameLayout, HeightsFollowTheFontAndTheBar) {
    ListWindowsFixture f;
    ListAppearance big = f.files->appearance();
    big.font.height = -24;
    // No layoutFrame call follows: a change of appearance has to move the strip and the list by
    // itself.
    f.files->setAppearance(big);
    EXPECT_EQ(f.fileFrame->stripHeight(), f.files->fontHeight() + 5);
    EXPECT_EQ(f.files->rowHeight(), QFontMetrics(f.files->listFont()).height() + 2);
    EXPECT_EQ(f.fileFrame->minimumFrameHeight(), f.fileFrame->stripHeight() + 24);
    EXPECT_EQ(f.files->geometry().top(), f.fileFrame->contentsRect().top() + f.fileFrame->stripHeight());
    EXPECT_EQ(f.playFrame->stripHeight(), 0);
    // Both minimum heights add 24 to the frame's own part, which is the strip above and the bar
    // here. The size hint is there even while the bar is hidden.
    EXPECT_EQ(f.playFrame->minimumFrameHeight(), f.playFrame->scrollBar()->sizeHint().height() + 24);
}

TEST(ListFrameLayout, FileListWidthsFromTheSettingsAndBack) {
    MemorySettingsStore store;
    // A stored width of 3 is too small and comes back as 10, while 77 is taken as it is. wTime is
    // left out of the store, so that column keeps its computed width.
    store.writeNumber(kFileListSection, "wFilename", 3);
    store.writeNumber(kFileListSection, "wMode", 77);
    ListWindowsFixture f;
    const std::vector<int> computed = f.files->columnWidths();
    f.files->takeWidths(store);
    EXPECT_EQ(f.files->columnWidths()[0], 10);
    EXPECT_EQ(f.files->columnWidths()[2], 77);
    EXPECT_EQ(f.files->columnWidths()[3], computed[3]);
    EXPECT_EQ(f.plays->columnWidths(), f.files->columnWidths());  // the play list takes them on layout
    MemorySettingsStore out;
    f.files->storeWidths(out);
    EXPECT_EQ(out.readNumber(kFileListSection, "wMode", 0), 77);
    EXPECT_EQ(out.readNumber(kFileListSection, "wTime", 0), computed[3]);
    // contains is needed here, because readNumber would answer with its default and hide a missing
    // key.
    EXPECT_FALSE(out.contains(kFileListSection, "wVolume"));
    f.files->setColumnWidth(0, 55);
    // The list keeps the store given to takeWidths and writes to it when destroyed, so the store
    // is declared before the fixture and outlives it. After this line f.files and f.fileFrame must
    // not be used.
    delete f.fileFrame;  // the file list goes with its frame and stores its widths
    EXPECT_EQ(store.readNumber(kFileListSection, "wFilename", 0), 55);
}

TEST(ListFrameLayout, TitleColumnGrowsWithTheWindow) {
    ListWindowsFixture f;
    const std::vector<int> before = f.files->columnWidths();
    f.fileFrame->resize(f.fileFrame->width() + 40, f.fileFrame->height());
    QCoreApplication::processEvents();
    const std::vector<int> after = f.files->columnWidths();
    // The whole 40 pixels go to the title column.
    EXPECT_EQ(after[1], before[1] + 40);
    EXPECT_EQ(after[0], before[0]);
    // With so little room the title column stops shrinking at its minimum.
    f.fileFrame->resize(60, f.fileFrame->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.files->columnWidths()[1], kMinimumGrownWidth);
    EXPECT_EQ(f.plays->columnWidths(), f.files->columnWidths());
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// A list of the add-files dialog's kind: its own songs, sorted by its own key.
class SongsOfADialog final : public ListSource {
public:
    std::vector<std::unique_ptr<SongItem>> songs;
    // The kinds asked for, in order of the calls.
    std::vector<int> sortedBy;
    int rowCount() const override { return static_cast<int>(songs.size()); }
    // Rows outside the list give null, so a caller may ask for a row below the last song.
    const SongItem* rowItem(int row) const override {
        return row >= 0 && row < rowCount() ? songs[static_cast<size_t>(row)].get() : nullptr;
    }
    // Reversing stands in for sorting and is enough to show that the call arrived. A second call
    // would restore the order, which is why the calls are recorded as well.
    void sortByColumn(int kind) override {
        sortedBy.push_back(kind);
        std::reverse(songs.begin(), songs.end());
    }
};

TEST(ListFrameTitles, AFrameOverAnyListSortsThatList) {
    // Declared before the top widget so that it outlives the list, which reads its songs through a
    // plain pointer.
    SongsOfADialog source;
    for (const char* path : {"/d/A.MID", "/d/B.MID"}) source.songs.push_back(std::make_unique<SongItem>(path, "t"));
    QWidget top;
    auto* list = new ListWindow(&source, 1 | 8);
    auto* frame = new ListFrame(list, true, false, &top);
    frame->setGeometry(0, 0, 300, 150);
    top.show();
    const std::vector<int> widths = list->columnWidths();
    const QPoint time(frame->contentsRect().left() + widths[0] + widths[1] / 2,
                      frame->contentsRect().top() + frame->stripHeight() / 2);
    QTest::mouseClick(frame, Qt::LeftButton, {}, time);
    // The click is on the second column, yet 4 arrives: the frame passes on the column's kind, not
    // its position.
    EXPECT_EQ(source.sortedBy, (std::vector<int>{4}));
    EXPECT_EQ(list->rowItem(0)->path(), "/d/B.MID");
    EXPECT_FALSE(frame->scrollBar());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->rowHeight() / 2));
    EXPECT_EQ(list->selection().selectedRows(), (std::vector<int>{0}));
}

}  // namespace
}  // namespace vorla
