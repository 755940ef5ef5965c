// The add-files search over folders and archives made by the test, probed by the real engine and
// read through the real LZH library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/archive/archive_access.h"
#include "app/files/add_files.h"
#include "shared/engine_api.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/files/add_files_test_support.h"
#include "tests/support/numbered_name.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// The progress window's side: the times it was shown at, the counts, a cancel button that is
// pressed once the window is shown when cancelOnShow is set.
class RecordedProgress final : public SearchProgress {
public:
    void processPendingMessages() override { ++processed; }
    void showProgress() override { ++shown; }
    void setProgressCount(unsigned found) override { counts.push_back(found); }
    bool cancelled() override { return cancelOnShow; }
    void closeProgress() override { ++closed; }
    void tellAborted() override { ++aborted; }
    int processed = 0, shown = 0, closed = 0, aborted = 0;
    bool cancelOnShow = false;
    std::vector<unsigned> counts;
};

class AddFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Kept mapped to the end, as the program keeps its engine.
        ASSERT_NE(dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    }
    void SetUp() override {
        ASSERT_TRUE(api_.load(VORLA_ENGINE_SO)) << api_.error();
        ASSERT_TRUE(access_.load());
        root_ = scratch_.root() + "/songs";
        fs::create_directories(root_);
    }
    // Writes a file under the root: a song, an archive fixture or some text.
    void song(const std::string& name) { put(name, test::songBytes()); }
    void archive(const std::string& name, const std::string& fixtureName) {
        put(name, test::readFile(test::fixture(fixtureName)));
    }
    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(root_ + "/" + name).parent_path());
        test::writeFile(root_ + "/" + name, bytes);
    }
    AddFilesSearch search(AddFilesSearch::Clock clock = &std::chrono::steady_clock::now) {
        return AddFilesSearch(prober_, &songs_, detect_, progress_, std::move(clock));
    }
    // The listed paths below the root.
    std::vector<std::string> listed(const std::vector<FoundSong>& found) const {
        std::vector<std::string> paths;
        for (const FoundSong& song : found) paths.push_back(song.path.substr(root_.size() + 1));
        return paths;
    }

    test::ScratchTemp scratch_;
    archive::FixedTempFolder temp_{scratch_.temp()};
    archive::ArchiveAccess access_{temp_};
    EngineApi api_;
    test::EngineTitles prober_{api_};
    test::LzhSongs songs_{access_};
    std::vector<std::string> detected_;  // the paths mode detection was asked about
    std::mutex detecting_;               // the search detects on several threads
    ModeDetector detect_ = [this](std::string_view path, std::string_view, std::string_view,
                                  const FileInformation* info) {
        const std::lock_guard lock(detecting_);
        detected_.emplace_back(path);
        return std::string(info ? "GM" : "");
    };
    RecordedProgress progress_;
    std::string root_;
};

TEST_F(AddFilesTest, OnlySongsTheEngineRecognisesAreListed) {
    song("a.mid");
    put("b.txt", "text");
    archive("c.lzh", "plain.lzh");
    song("D.RCP.MID");
    put("bad.mid", "not a song at all");
    song("a.mi");
    fs::create_directories(root_ + "/x.mid");
    song("x.mid/inner.mid");  // in a sub-folder: not listed by the folder's own search
    auto found = search();
    found.openFolder(root_);
    EXPECT_EQ(listed(found.songs()), (std::vector<std::string>{"D.RCP.MID", "a.mid", "c.lzh/song.mid"}));
    EXPECT_EQ(found.songs()[2].title, "?");
    EXPECT_EQ(found.songs()[2].modeName, "");
    EXPECT_EQ(found.songs()[1].modeName, "GM");
}

TEST_F(AddFilesTest, ProbingMembersListsOnlyTheSongsInsideAnArchive) {
    archive("c.lzh", "songs.lzh");  // song.mid, A.MID, 曲.mid, and a text named sub/x.rcp
    auto found = search();
    found.setProbeArchiveMembers(true);
    found.openFolder(root_);
    EXPECT_EQ(listed(found.songs()),
              (std::vector<std::string>{"c.lzh/song.mid", "c.lzh/A.MID", "c.lzh/" + test::kKyoku + ".mid"}));
    for (const FoundSong& song : found.songs()) EXPECT_EQ(song.modeName, "GM") << song.path;
    EXPECT_EQ(test::folderEntries(scratch_.temp()), std::vector<std::string>{"EXT/"});  // copies released
}

TEST_F(AddFilesTest, SubfoldersAreSearchedOncePerFolder) {
    song("a.mid");
    song("sub/b.mid");
    song("sub/deep/c.mid");
    archive("sub2/d.lzh", "plain.lzh");
    fs::create_directory_symlink(root_, root_ + "/sub/loop");  // a link back up is not followed
    auto found = search();
    found.openFolder(root_);
    EXPECT_EQ(found.songs().size(), 1u);
    EXPECT_TRUE(found.searchSubfolders());
    EXPECT_EQ(listed(found.songs()),
              (std::vector<std::string>{"a.mid", "sub/b.mid", "sub/deep/c.mid", "sub2/d.lzh/song.mid"}));
    const int probes = prober_.calls;
    EXPECT_FALSE(found.searchSubfolders());
    EXPECT_EQ(found.songs().size(), 4u);
    EXPECT_EQ(prober_.calls, probes);

    found.openFolder(root_ + "/sub");  // another folder: its sub-folders may be searched again
    EXPECT_EQ(listed(found.songs()), std::vector<std::string>{"sub/b.mid"});
    EXPECT_TRUE(found.searchSubfolders());
    EXPECT_EQ(listed(found.songs()), (std::vector<std::string>{"sub/b.mid", "sub/deep/c.mid"}));
}

TEST_F(AddFilesTest, OkTakesTheSelectionOrEverythingAndDropsUnreadableMembers) {
    song("a.mid");
    song("b.mid");
    archive("c.lzh", "damaged.lzh");  // song.mid, and broken.mid whose data fails its check
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool all;
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {"add from folder, nothing selected", {}, true, {"a.mid", "b.mid", "c.lzh/song.mid"}},
        {"add files, the selection", {1}, false, {"b.mid"}},
        {"add files, nothing selected", {}, false, {}},
        {"an unreadable member", {3, 0}, false, {"a.mid"}},
        {"rows out of range", {-1, 9, 2}, false, {"c.lzh/song.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = search();
        found.openFolder(root_);
        ASSERT_EQ(listed(found.songs()),
                  (std::vector<std::string>{"a.mid", "b.mid", "c.lzh/song.mid", "c.lzh/broken.mid"}));
        detected_.clear();
        const std::vector<FoundSong> taken = found.takeSongs(c.selected, c.all);
        EXPECT_EQ(listed(taken), c.taken);
        for (const FoundSong& song : taken) EXPECT_EQ(song.modeName, "GM") << song.path;
        // Mode detection at OK only for the members that were listed unprobed and read now.
        for (const std::string& path : detected_) EXPECT_NE(path.find(".lzh/"), std::string::npos) << path;
    }
}

TEST_F(AddFilesTest, TheProgressShowsAfterASecondAndCancelKeepsWhatWasFound) {
    // Enough songs for the search to probe them ahead on several threads.
    constexpr int kSongs = 80;
    for (int i = 0; i < kSongs; ++i) song(test::numberedName("s", 100 + i, ".mid"));
    // Each look at the clock is 100 ms later.
    auto ticking = [start = std::chrono::steady_clock::time_point{}]() mutable {
        start += std::chrono::milliseconds(100);
        return start;
    };
    {
        auto found = search(ticking);
        found.openFolder(root_);
        EXPECT_EQ(progress_.shown, 1);
        EXPECT_EQ(progress_.closed, 1);
        EXPECT_EQ(progress_.processed, kSongs / 8);
        ASSERT_FALSE(progress_.counts.empty());
        EXPECT_EQ(progress_.counts.front(), 9u);  // shown at the tenth file, a second in
        EXPECT_EQ(found.songs().size(), size_t(kSongs));
        EXPECT_FALSE(found.aborted());
    }
    progress_ = {};
    progress_.cancelOnShow = true;
    {
        auto found = search(ticking);
        found.openFolder(root_);
        EXPECT_TRUE(found.aborted());
        EXPECT_EQ(progress_.aborted, 1);
        EXPECT_EQ(progress_.closed, 1);
        EXPECT_EQ(found.songs().size(), 10u);  // kept: the songs before the cancel was seen
        EXPECT_FALSE(found.searching());
    }
    progress_ = {};
    {
        auto found = search([] { return std::chrono::steady_clock::time_point{}; });  // a quick search
        found.openFolder(root_);
        EXPECT_EQ(progress_.shown, 0);
        EXPECT_EQ(found.songs().size(), size_t(kSongs));
    }
}

}  // namespace
}  // namespace vorla
