// The library's archive access when the length worker and an add use the same archive at once
// (run under ThreadSanitizer too).
#include "app/library/files_song_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/library/song_item.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Members = std::map<std::string, std::string>;  // member name: its bytes

// The length worker measures the archive's songs over and over while the archive is added
// again and again: every pass of the add must get every member with its own bytes, and every
// one of the worker's extractions must succeed, whichever of the two writes a member first.
TEST(FilesSongArchive, AddingWhileTheWorkerExtractsTheSameArchiveLosesNoMember) {
    ScratchTemp scratch;
    archive::FixedTempFolder folder(scratch.temp());
    archive::ArchiveAccess access(folder);
    ASSERT_TRUE(access.load());
    FilesSongArchive songs(access);
    const std::string pack = fixture("songs.lzh");
    const Members expected = {{"song.mid", songBytes()},
                              {"A.MID", songBytes()},
                              {"sub/x.rcp", text("rcp in a folder", 40)},
                              {kKyoku + ".mid", songBytes()}};

    std::atomic<bool> adding{true};
    std::atomic<int> extractions{0};
    std::vector<std::string> workerFailures;  // the worker thread's until it is joined
    std::thread worker([&] {
        while (adding.load()) {
            for (const auto& [member, bytes] : expected) {
                std::optional<RealFile> file = getRealFile(joinArchivePath(pack, member), &songs);
                if (!file || readWholeFile(file->path()) != bytes) workerFailures.push_back(member);
                extractions.fetch_add(1);
            }
        }
    });
    // The passes start once the worker is at work, however slow the machine.
    while (extractions.load() == 0) std::this_thread::yield();

    constexpr int kPasses = 400;
    std::vector<std::string> lost;
    for (int pass = 0; pass < kPasses; ++pass) {
        Members got;
        const bool read = songs.extractEach(pack, [&](const std::string& member, const std::string& file) {
            got[member] = readWholeFile(file);
            return true;
        });
        if (!read) lost.push_back("pass " + std::to_string(pass) + ": archive not read");
        for (const auto& [member, bytes] : expected) {
            auto it = got.find(member);
            if (it == got.end() || it->second != bytes) lost.push_back("pass " + std::to_string(pass) + ": " + member);
        }
    }
    adding = false;
    worker.join();

    EXPECT_EQ(lost, std::vector<std::string>{});
    EXPECT_EQ(workerFailures, std::vector<std::string>{});
    // Neither side leaves a file behind.
    EXPECT_EQ(folderEntries(scratch.temp()), std::vector<std::string>{"EXT/"});
}

}  // namespace
}  // namespace vorla::test
