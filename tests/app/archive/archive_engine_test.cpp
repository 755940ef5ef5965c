// Archive songs through the real engine library: its temp folder (vorGetTmpDir) receives the
// extracted copies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/archive/archive_access.h"
#include "app/archive/archive_names.h"
#include "shared/engine_api.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla::archive {
namespace {

using test::fixture;

TEST(ArchiveWithEngine, SongsAreExtractedIntoTheEnginesTempFolder) {
    test::ScratchTemp runtime;
    setenv("XDG_RUNTIME_DIR", runtime.root().c_str(), 1);
    // A program keeps its engine mapped until it exits; so does this test, or the libraries the
    // engine pulls in would leave their allocations behind an unmapped module.
    ASSERT_NE(dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    EngineApi api;
    ASSERT_TRUE(api.load(VORLA_ENGINE_SO)) << api.error();
    EngineTempFolder folder(api);
    const std::string temp = folder.tempFolder();
    // The engine's folder of this process, below the runtime folder.
    ASSERT_EQ(temp.rfind(runtime.root() + "/", 0), 0u) << temp;
    ASSERT_EQ(temp.substr(temp.size() - 9), "/~VORTMP~") << temp;
    ArchiveAccess access(folder);
    ASSERT_TRUE(access.load());

    struct Case {
        std::string item, file;
    };
    const Case cases[] = {
        {fixture("songs.lzh") + "/" + test::kKyoku + ".mid", temp + "/" + test::kKyoku + ".mid"},
        {fixture("level0.lzh") + "/sub/" + test::kKyoku + ".mid", temp + "/" + test::kKyoku + ".mid"},
    };
    for (const Case& c : cases) {
        std::optional<MemberPath> split = splitItemPath(c.item);
        ASSERT_TRUE(split);
        Extracted song = access.extractSong(split->archive, split->member);
        ASSERT_TRUE(song.ok()) << statusText(song.status);
        EXPECT_EQ(song.path, c.file);
        EXPECT_EQ(test::readFile(song.path), test::songBytes());
        access.releaseSong(song.path);
        EXPECT_FALSE(test::exists(song.path));
    }
    Extracted played = access.prepareForPlay(fixture("wrd.lzh") + "/song.mid");
    ASSERT_TRUE(played.ok());
    EXPECT_EQ(played.path, temp + "/EXT/song.mid");
    EXPECT_TRUE(test::exists(temp + "/EXT/song.wrd"));
    EXPECT_EQ(test::readFile(played.path), test::songBytes());
}

}  // namespace
}  // namespace vorla::archive
