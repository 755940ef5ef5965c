// The GUI thread, the song-preparation thread and the length worker use one ArchiveAccess at
// the same time (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/archive/archive_access.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla::archive {
namespace {

using test::fixture;

// Two probers, one player and one lister share a single ArchiveAccess for 20 rounds each. Workers
// only record failures as text; the assertions run on the test thread after the joins, when the
// vector can be read without the lock.
TEST(ArchiveThreads, ExtractionsFromSeveralThreadsAllSucceed) {
    test::ScratchTemp scratch;
    FixedTempFolder folder(scratch.temp());
    ArchiveAccess access(folder);
    ASSERT_TRUE(access.load());
    // What failed, for the message: which call, on what, with which status.
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto fail = [&](std::string what, Status status) {
        std::lock_guard hold(failuresLock);
        what += ": ";
        what += statusText(status);
        failures.push_back(std::move(what));
    };
    const std::string songBytes = test::songBytes();
    // The bytes are compared before releaseSong, while the extracted file is still held. The
    // release runs in every round, after a failed extraction too, so releaseSong must cope with
    // the path of such a result.
    auto prober = [&](const std::string& member) {
        for (int i = 0; i < 20; ++i) {
            Extracted song = access.extractSong(fixture("songs.lzh"), member);
            if (!song.ok()) fail("extractSong " + member, song.status);
            if (song.ok() && test::readFile(song.path) != songBytes)
                fail("extractSong " + member + " bytes", song.status);
            access.releaseSong(song.path);
        }
    };
    auto player = [&] {
        for (int i = 0; i < 20; ++i) {
            // Even rounds take gsd.lzh and odd rounds wrd.lzh, so each call asks for a different
            // archive than the one before it.
            const std::string item = fixture(i % 2 ? "wrd.lzh" : "gsd.lzh") + "/song.mid";
            Extracted song = access.prepareForPlay(item);
            if (!song.ok()) fail("prepareForPlay " + item, song.status);
        }
    };
    auto lister = [&] {
        for (int i = 0; i < 20; ++i) {
            std::vector<std::string> names;
            const Status status = access.listSongs(fixture("songs.lzh"), names);
            if (status != Status::ok || names.size() != 4) {
                std::string what = "listSongs, names found ";
                what += std::to_string(names.size());
                fail(std::move(what), status);
            }
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(prober, "A.MID");
    threads.emplace_back(prober, "song.mid");
    threads.emplace_back(player);
    threads.emplace_back(lister);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    // The listing does not descend into folders, so what the player extracted into EXT does not
    // matter here. An unreleased probe file directly in the temp folder would appear as an extra
    // entry.
    EXPECT_EQ(test::folderEntries(scratch.temp()), std::vector<std::string>{"EXT/"});
}

}  // namespace
}  // namespace vorla::archive
