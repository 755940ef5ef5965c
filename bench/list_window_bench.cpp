// The list windows with 10,000 songs: painting one screen of rows, scrolling by a page, the
// select-all command that fills the play list, and sorting by a click on the title strip.
// Goals: under 2 ms, 2 ms, 20 ms and 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "app/library/song_library.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "bench/support/widget_bench_main.h"
#include "shared/cp932.h"
#include "tests/app/library/support/quiet_library_host.h"

namespace {

using namespace vorla;

constexpr int kSongs = 10000;

struct Lists {
    test::QuietHost host;
    test::NoProber prober;
    ModeTable modes{};
    SongLibrary library{host, prober, nullptr, modes};
    QWidget top;
    FileListWindow* files;
    PlayListWindow* plays;
    ListFrame* fileFrame;
    ListFrame* playFrame;
    QImage image;

    Lists() {
        std::mt19937 random(7);
        library.files().beginBulk();
        for (int i = 0; i < kSongs; ++i) {
            const std::string title = *cp932::fromUtf8("夜想曲 第" + std::to_string(random() % 100000) + "番");
            auto item = std::make_unique<SongItem>("/music/collection/SONG" + std::to_string(i) + ".MID", title);
            item->setTime(static_cast<int32_t>(random() % 400));
            library.files().addItem(std::move(item));
        }
        library.files().endBulk();
        library.stopLengthWorker();
        files = new FileListWindow(library);
        plays = new PlayListWindow(library);
        files->setPartner(plays);
        plays->setPartner(files);
        fileFrame = new ListFrame(files, true, false, &top);
        playFrame = new ListFrame(plays, false, true, &top);
        fileFrame->setPlayListFrame(playFrame);
        playFrame->setFileListFrame(fileFrame);
        top.resize(640, 860);
        fileFrame->setGeometry(4, 4, 620, 420);
        playFrame->setGeometry(4, 428, 620, 420);
        top.show();
        files->rowsChanged();
        image = QImage(files->viewport()->size(), QImage::Format_RGB32);
    }
    void paintFiles() { files->viewport()->render(&image); }
    void shuffle(std::mt19937& random) {
        std::vector<SongItem*> order;
        for (int i = 0; i < library.files().count(); ++i) order.push_back(library.files().getItem(i));
        std::shuffle(order.begin(), order.end(), random);
        library.files().reorder(order);
    }
};

Lists& lists() {
    static Lists* instance = new Lists;  // lives until the process ends, with the application
    return *instance;
}

void BM_PaintOneScreenOfRows(benchmark::State& state) {
    Lists& l = lists();
    for (auto _ : state) l.paintFiles();
    state.counters["rows"] = l.files->viewport()->height() / l.files->rowHeight();
}
BENCHMARK(BM_PaintOneScreenOfRows)->Unit(benchmark::kMillisecond);

void BM_ScrollByAPage(benchmark::State& state) {
    Lists& l = lists();
    QScrollBar* bar = l.files->verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        if (bar->value() == bar->maximum()) bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        l.paintFiles();
    }
}
BENCHMARK(BM_ScrollByAPage)->Unit(benchmark::kMillisecond);

// "全選択": every song into the play list (the old one cleared after the question), the play
// list repainted.
void BM_SelectAll(benchmark::State& state) {
    Lists& l = lists();
    QImage playImage(l.plays->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        l.library.selectAll();
        l.plays->rowsChanged();
        l.plays->viewport()->render(&playImage);
    }
    state.counters["entries"] = l.library.plays().count();
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// A press and release on the title "タイトル" of a shuffled file list, with a full play list
// that is rebuilt to name the same songs, and the first screen repainted.
void BM_SortByTitleThroughTheStrip(benchmark::State& state) {
    Lists& l = lists();
    l.library.selectAll();
    std::mt19937 random(11);
    const std::vector<int> widths = l.files->columnWidths();
    const QPoint title(l.fileFrame->contentsRect().left() + widths[0] + widths[1] / 2,
                       l.fileFrame->contentsRect().top() + l.fileFrame->stripHeight() / 2);
    for (auto _ : state) {
        state.PauseTiming();
        l.shuffle(random);
        state.ResumeTiming();
        QTest::mousePress(l.fileFrame, Qt::LeftButton, {}, title);
        QTest::mouseRelease(l.fileFrame, Qt::LeftButton, {}, title);
        l.paintFiles();
    }
}
BENCHMARK(BM_SortByTitleThroughTheStrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorla::bench::runWidgetBenchmarks(argc, argv); }
