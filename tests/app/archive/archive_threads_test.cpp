// The GUI thread, the song-preparation thread and the length worker use one ArchiveAccess at
// the same time (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/archive/archive_access.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla::archive {
namespace {

using test::fixture;

TEST(ArchiveThreads, ExtractionsFromSeveralThreadsAllSucceed) {
    test::ScratchTemp scratch;
    FixedTempFolder folder(scratch.temp());
    ArchiveAccess access(folder);
    ASSERT_TRUE(access.load());
    std::atomic<int> failures{0};
    const std::string songBytes = test::songBytes();
    auto prober = [&](const std::string& member) {
        for (int i = 0; i < 20; ++i) {
            Extracted song = access.extractSong(fixture("songs.lzh"), member);
            if (!song.ok() || test::readFile(song.path) != songBytes) ++failures;
            access.releaseSong(song.path);
        }
    };
    auto player = [&] {
        for (int i = 0; i < 20; ++i) {
            Extracted song = access.prepareForPlay(fixture(i % 2 ? "wrd.lzh" : "gsd.lzh") + "/song.mid");
            if (!song.ok()) ++failures;
        }
    };
    auto lister = [&] {
        for (int i = 0; i < 20; ++i) {
            std::vector<std::string> names;
            if (access.listSongs(fixture("songs.lzh"), names) != Status::ok || names.size() != 4) ++failures;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(prober, "A.MID");
    threads.emplace_back(prober, "song.mid");
    threads.emplace_back(player);
    threads.emplace_back(lister);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(test::folderEntries(scratch.temp()), std::vector<std::string>{"EXT/"});
}

}  // namespace
}  // namespace vorla::archive
