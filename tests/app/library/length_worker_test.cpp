/*
 * Runs the thread that measures song lengths in the background, and pins down which songs it
 * measures, how it copes with a list that changes under it, and what it hands over when it ends or
 * is stopped. Some tests work on a whole library through LibraryFixture; the batch tests connect a
 * LengthWorker directly to a BatchRecorder. The fake prober's onLength hook runs on the worker
 * thread during a measurement, so a test can hold the worker there while it changes the list.
 * Times are compared after waitUntilDone() or stop(), when the worker has handed over its lengths.
 */
#include "app/library/length_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/app/library/support/library_fakes.h"
#include "tests/support/numbered_name.h"

namespace vorla::test {
namespace {

TEST(LengthWorker, MeasuresUnknownTimesOnlyAndRepaintsAtTheEnd) {
    ScratchFolder folder;
    LibraryFixture f;
    const std::string a = folder.write("a.mid", fakeSong("a", 185));
    const std::string b = folder.write("b.mid", fakeSong("b", 20));
    // The worker starts at endBulk(), so the time of the second song is set before the worker can
    // look at it.
    f.files().beginBulk();
    f.files().addSong(a, a);
    f.files().addSong(b, b);
    f.files().getItem(1)->setTime(5);  // known: not measured again
    f.files().addItem(std::make_unique<SongItem>(folder.file("gone.mid"), ""));
    f.files().endBulk();
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.files().getItem(0)->time(), 185);
    EXPECT_EQ(f.files().getItem(1)->time(), 5);
    EXPECT_EQ(f.files().getItem(2)->time(), kUnknownTime);
    // One call for a.mid and one for gone.mid. A failed measurement leaves the time unknown and is
    // not repeated in the same run.
    EXPECT_EQ(f.fakeProber.lengthCalls.load(), 2);
    EXPECT_GE(f.host.repaints.load(), 1);
}

TEST(LengthWorker, ArchiveMembersWithoutArchiveSupportStayUnknown) {
    LibraryFixture f;
    // The path leads through an archive. Without archive access there is no real file to measure,
    // so the prober is not even called.
    f.files().addItem(std::make_unique<SongItem>("/m/pack.lzh/a.mid", ""));
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.files().getItem(0)->time(), kUnknownTime);
    EXPECT_EQ(f.fakeProber.lengthCalls.load(), 0);
}

TEST(LengthWorker, StartsOverFromTheTopWhenSongsComeInWhileItRuns) {
    ScratchFolder folder;
    LibraryFixture f;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(folder.write(numberedName("s", i, ".mid"), fakeSong("s", 10 + i)));
    std::mutex m;
    std::condition_variable cv;
    bool measuring = false, proceed = false;
    // Only the first song blocks, and it does so on the worker thread. The two flags under the
    // mutex make the handshake independent of timing: a notification sent before the other side
    // waits is not lost.
    f.fakeProber.onLength = [&](const std::string& path) {
        if (path != paths[0]) return;
        std::unique_lock lock(m);
        measuring = true;
        cv.notify_all();
        cv.wait(lock, [&] { return proceed; });
    };
    f.files().addSong(paths[0], paths[0]);
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return measuring; });
    }
    // Read while the worker is held inside a song, so the number belongs to the run that must also
    // pick up the inserted song.
    const uint64_t started = f.library.lengthWorker().threadsStarted();
    // The new song goes to index 0, which the worker has already reached. Going on to the next
    // index would miss it.
    f.files().insertItem(0, std::make_unique<SongItem>(paths[1], "top"));
    {
        std::lock_guard lock(m);
        proceed = true;
    }
    cv.notify_all();
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.library.lengthWorker().threadsStarted(), started);  // the same run
    // The lengths are 10 plus the file's number. The held song moved from index 0 to 1 during its
    // measurement, and its 10 must follow it there instead of landing on the new song.
    EXPECT_EQ(f.files().getItem(0)->time(), 11);
    EXPECT_EQ(f.files().getItem(1)->time(), 10);
}

// A song that moves to a place the worker has passed while it measures another (one above it
// deleted, the list sorted) is measured all the same.
TEST(LengthWorker, SongsMovedAboveTheWorkerAreMeasured) {
    const struct {
        const char* name;
        std::function<void(LibraryFixture&)> change;
    } cases[] = {
        {"a song above deleted", [](LibraryFixture& f) { f.files().deleteItem(0); }},
        {"the list sorted",
         [](LibraryFixture& f) { f.library.sort(ListKind::Files, static_cast<int>(SortKey::Title)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        // Lets the fake prober give a length for paths that have no file behind them.
        f.fakeProber.anyLength = 42;
        std::mutex m;
        std::condition_variable cv;
        bool measuring = false, proceed = false;
        // The worker is held inside the second song: it has passed the first.
        f.fakeProber.onLength = [&](const std::string& path) {
            if (path != "/s/1") return;
            std::unique_lock lock(m);
            measuring = true;
            cv.notify_all();
            cv.wait(lock, [&] { return proceed; });
        };
        f.files().beginBulk();
        for (const char* title : {"b", "c", "a"})
            f.files().addItem(std::make_unique<SongItem>(numberedName("/s/", f.files().count(), ""), title));
        f.files().endBulk();
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return measuring; });
        }
        // Deleting "/s/0" puts "/s/2" at index 1, where the worker is; sorting gives a, b, c and
        // puts it at index 0. A worker that simply went on to index 2 would miss it both times.
        c.change(f);  // "/s/2" (title "a") moves to a place above the worker
        {
            std::lock_guard lock(m);
            proceed = true;
        }
        cv.notify_all();
        f.library.lengthWorker().waitUntilDone();
        for (int i = 0; i < f.files().count(); ++i)
            EXPECT_EQ(f.files().getItem(i)->time(), 42) << f.files().getItem(i)->path();
    }
}

TEST(LengthWorker, StopWaitsForTheThread) {
    ScratchFolder folder;
    LibraryFixture f;
    std::atomic<int> measured{0};
    f.fakeProber.onLength = [&](const std::string&) { measured.fetch_add(1); };
    f.files().beginBulk();
    for (int i = 0; i < 50; ++i) f.files().addItem(std::make_unique<SongItem>("/none/" + std::to_string(i), ""));
    f.files().endBulk();
    f.library.stopLengthWorker();
    EXPECT_FALSE(f.library.lengthWorker().running());
    // How many songs were measured before the stop is left open. What counts is that the number
    // stands still for the next 20 ms: a thread outliving the stop could still raise it.
    const int after = measured.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(measured.load(), after);
}

// Items are added and deleted while the worker measures them: it must never write into an item
// that is gone (ThreadSanitizer and AddressSanitizer watch this test).
TEST(LengthWorker, NeverTouchesDeletedItemsWhileTheListChanges) {
    LibraryFixture f;
    f.fakeProber.anyLength = 42;
    // Yielding inside a measurement gives the list a chance to change between the reading of an
    // entry and the storing of its length.
    f.fakeProber.onLength = [](const std::string&) { std::this_thread::yield(); };
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 5; ++i) {
            f.files().addItem(std::make_unique<SongItem>("/s/" + std::to_string(round) + "-" + std::to_string(i), ""));
            // Even rounds delete the first song, odd rounds the last but one, so songs vanish on
            // both sides of the worker's position. With four songs the latter is index 2; the song
            // just added always stays.
            if (f.files().count() > 3) f.files().deleteItem(round % 2 == 0 ? 0 : f.files().count() - 2);
        }
        if (round % 10 == 0) f.library.sort(ListKind::Files, static_cast<int>(SortKey::Time));
        // Runs in rounds 0, 20 and 40. The rounds after 40 fill the list again, so three songs are
        // left for the loop at the end.
        if (round % 20 == 0) f.files().deleteAllItems();
    }
    f.library.lengthWorker().waitUntilDone();
    for (int i = 0; i < f.files().count(); ++i) EXPECT_EQ(f.files().getItem(i)->time(), 42) << i;
    EXPECT_GT(f.fakeProber.lengthCalls.load(), 0);
}

// A list of n unknown songs that notes how their lengths arrive.
class BatchRecorder : public LengthSource {
public:
    explicit BatchRecorder(size_t n) : times_(n, kUnknownTime) {}
    std::optional<Entry> lengthEntry(size_t index) override {
        std::lock_guard lock(mutex_);
        if (index >= times_.size()) return std::nullopt;
        // The serial is the index plus one, which storeLengths() undoes to find the slot. The list
        // never changes its order, so the two stay in step.
        return Entry{index + 1, "/s/" + std::to_string(index), times_[index]};
    }
    size_t lengthEntryCount() override {
        std::lock_guard lock(mutex_);
        return times_.size();
    }
    // Runs on the worker thread. Each call counts as one batch, and its serials must be ones given
    // out by lengthEntry(), since they index times_ without a range check.
    void storeLengths(const std::vector<Length>& lengths) override {
        std::lock_guard lock(mutex_);
        batches_.push_back(lengths.size());
        for (const Length& l : lengths) times_[l.serial - 1] = l.seconds;
    }
    // Returns a copy made under the lock, so the test can compare it without holding the mutex.
    std::vector<size_t> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    std::vector<int32_t> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }

private:
    // Guards both vectors, which the worker thread fills and the test thread reads.
    std::mutex mutex_;
    std::vector<int32_t> times_;
    std::vector<size_t> batches_;
};

TEST(LengthWorker, LengthsReachTheListInBatches) {
    // A batch ends by size or by the age of its first length. An hour's delay leaves only the
    // size: 600 songs give 256, 256 and the remaining 88. With no delay each length is old enough
    // at once and goes alone.
    struct Case {
        const char* name;
        size_t songs;
        size_t batchSize;
        std::chrono::milliseconds delay;
        std::vector<size_t> batches;
    } cases[] = {
        {"full batches, then the rest at the end", 600, 256, std::chrono::hours(1), {256, 256, 88}},
        {"a batch is handed over once its first length is old enough", 3, 256, std::chrono::milliseconds(0), {1, 1, 1}},
        {"fewer songs than a batch: one hand-over at the end", 5, 256, std::chrono::hours(1), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchRecorder list(c.songs);
        FakeProber prober;
        prober.anyLength = 7;
        RecordingHost host;
        LengthWorkerOptions options;
        options.idlePriority = false;
        options.batchSize = c.batchSize;
        options.batchDelay = c.delay;
        LengthWorker worker(list, prober, nullptr, host, options);
        worker.start();
        worker.waitUntilDone();
        EXPECT_EQ(list.batches(), c.batches);
        EXPECT_EQ(list.times(), std::vector<int32_t>(c.songs, 7));
        // One call for each song: handing over a batch must not make the worker measure anything
        // again.
        EXPECT_EQ(prober.lengthCalls.load(), static_cast<int>(c.songs));
    }
}

// A stop while a song is measured hands over every length measured so far, that one too.
TEST(LengthWorker, AStopKeepsWhatWasMeasured) {
    BatchRecorder list(10);
    FakeProber prober;
    prober.anyLength = 9;
    RecordingHost host;
    LengthWorkerOptions options;
    options.idlePriority = false;
    // No batch comes due by age within the test, so the single batch expected below has to come
    // from the stop.
    options.batchDelay = std::chrono::hours(1);
    LengthWorker worker(list, prober, nullptr, host, options);
    std::atomic<bool> third{false};
    // Runs on the worker thread and lets the first two songs pass. In the third it spins until
    // running() turns false, which must happen when the stop is requested and not when the thread
    // ends, or neither side could go on.
    prober.onLength = [&](const std::string& path) {
        if (path != "/s/2") return;
        third = true;
        while (worker.running()) std::this_thread::yield();
    };
    worker.start();
    while (!third) std::this_thread::yield();
    worker.stop();
    // Songs 0 to 2 carry the measured 9; the other seven were not reached and stay unknown.
    std::vector<int32_t> expected(10, kUnknownTime);
    for (size_t i = 0; i < 3; ++i) expected[i] = 9;
    EXPECT_EQ(list.times(), expected);
    EXPECT_EQ(list.batches(), std::vector<size_t>{3});
}

}  // namespace
}  // namespace vorla::test
