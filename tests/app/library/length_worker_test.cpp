/*
 * Runs the background measuring of song lengths against a fake prober, which counts its calls and
 * can run a hook on the measuring thread. Each test fills the file list through a library fixture,
 * then waits for the worker or stops it before reading the results, because times are written from
 * another thread. Hooks and atomics steer the timing, so that insertions, deletions and sorting
 * can meet a measurement in progress.
 */
#include "app/library/length_worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

TEST(LengthWorker, MeasuresUnknownTimesOnlyAndRepaintsAtTheEnd) {
    ScratchFolder folder;
    LibraryFixture f;
    const std::string a = folder.write("a.mid", fakeSong("a", 185));
    const std::string b = folder.write("b.mid", fakeSong("b", 20));
    f.files().beginBulk();
    f.files().addSong(a, a);
    f.files().addSong(b, b);
    // This has to happen before measuring begins, hence the bulk bracket: otherwise b.mid could
    // come out as 20 and add a third call.
    f.files().getItem(1)->setTime(5);  // known: not measured again
    f.files().addItem(std::make_unique<SongItem>(folder.file("gone.mid"), ""));
    f.files().endBulk();
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.files().getItem(0)->time(), 185);
    EXPECT_EQ(f.files().getItem(1)->time(), 5);
    EXPECT_EQ(f.files().getItem(2)->time(), kUnknownTime);
    // The calls are for a.mid and gone.mid; a file that can't be measured still costs a call and
    // keeps its unknown time.
    EXPECT_EQ(f.fakeProber.lengthCalls.load(), 2);
    EXPECT_GE(f.host.repaints.load(), 1);
}

TEST(LengthWorker, ArchiveMembersWithoutArchiveSupportStayUnknown) {
    LibraryFixture f;
    f.files().addItem(std::make_unique<SongItem>("/m/pack.lzh/a.mid", ""));
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.files().getItem(0)->time(), kUnknownTime);
    EXPECT_EQ(f.fakeProber.lengthCalls.load(), 0);
}

TEST(LengthWorker, StartsOverFromTheTopWhenSongsComeInWhileItRuns) {
    ScratchFolder folder;
    LibraryFixture f;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(folder.write("s" + std::to_string(i) + ".mid", fakeSong("s", 10 + i)));
    std::mutex m;
    std::condition_variable cv;
    bool measuring = false, proceed = false;
    // Holds the worker inside the measurement of the first song. Waiting on cv releases m, so the
    // test thread can take the lock and set proceed.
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
    const uint64_t started = f.library.lengthWorker().threadsStarted();
    // Inserting at index 0 moves the song being measured to index 1. Its 10 seconds must follow
    // the item there, while the new top song, written with 10 + 1, gets 11.
    f.files().insertItem(0, std::make_unique<SongItem>(paths[1], "top"));
    {
        std::lock_guard lock(m);
        proceed = true;
    }
    cv.notify_all();
    f.library.lengthWorker().waitUntilDone();
    EXPECT_EQ(f.library.lengthWorker().threadsStarted(), started);  // the same run
    EXPECT_EQ(f.files().getItem(0)->time(), 11);
    EXPECT_EQ(f.files().getItem(1)->time(), 10);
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
    const int after = measured.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(measured.load(), after);
}

// Items are added and deleted while the worker measures them: it must never write into an item
// that is gone (ThreadSanitizer and AddressSanitizer watch this test).
TEST(LengthWorker, NeverTouchesDeletedItemsWhileTheListChanges) {
    LibraryFixture f;
    f.fakeProber.anyLength = 42;
    f.fakeProber.onLength = [](const std::string&) { std::this_thread::yield(); };
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 5; ++i) {
            f.files().addItem(std::make_unique<SongItem>("/s/" + std::to_string(round) + "-" + std::to_string(i), ""));
            // Keeps the list at three items: even rounds drop the first, odd rounds the second
            // last, so with four items index 0 or 2 goes.
            if (f.files().count() > 3) f.files().deleteItem(round % 2 == 0 ? 0 : f.files().count() - 2);
        }
        if (round % 10 == 0) f.library.sort(ListKind::Files, static_cast<int>(SortKey::Time));
        // The last clearing is in round 40; later rounds refill the list, so the final loop has
        // items to check.
        if (round % 20 == 0) f.files().deleteAllItems();
    }
    f.library.lengthWorker().waitUntilDone();
    for (int i = 0; i < f.files().count(); ++i) EXPECT_EQ(f.files().getItem(i)->time(), 42) << i;
    EXPECT_GT(f.fakeProber.lengthCalls.load(), 0);
}

}  // namespace
}  // namespace vorla::test
