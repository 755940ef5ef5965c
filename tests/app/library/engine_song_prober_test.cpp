/*
 * Probes songs through EngineSongProber twice over: with the functions of the built engine
 * library, and with an empty ProbeFunctions table. A readable song must give a title and a length,
 * while unreadable text, a missing file or unbound functions must give an empty optional or -1.
 * The first call of engine() loads the library, and a failed load throws there.
 */
#include "app/library/engine_song_prober.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

// The engine bound by name from the built libvorla95.so, as the program binds it. It stays
// loaded for the life of the process, as in the program.
const EngineApi& engine() {
    // Initialised before api, whose initialiser reads this path. The object is never deleted; its
    // folder is left to removeAtExit().
    static ScratchFolder* runtime = [] {
        auto* made = new ScratchFolder;
        removeAtExit(made->path());
        return made;
    }();
    static EngineApi* api = [] {
        setenv("XDG_RUNTIME_DIR", runtime->path().c_str(), 1);
        auto* loaded = new EngineApi;
        if (!loaded->load(VORLA_ENGINE_SO)) throw std::runtime_error(loaded->error());
        return loaded;
    }();
    return *api;
}

TEST(EngineSongProber, ProbesThroughTheEnginesExports) {
    EngineSongProber prober(engine());
    const std::string song = fixture("song.mid");
    std::optional<TitleProbe> probe = prober.probeTitle(song);
    ASSERT_TRUE(probe.has_value());
    EXPECT_STREQ(probe->info.Kind, "SMF Format 0");
    EXPECT_EQ(prober.probeLength(song), 2);

    ScratchFolder folder;
    const std::string text = folder.write("notes.mid", "not a song at all");
    EXPECT_FALSE(prober.probeTitle(text).has_value());
    EXPECT_EQ(prober.probeLength(text), -1);
    EXPECT_FALSE(prober.probeTitle(folder.file("missing.mid")).has_value());
}

// The same song gives results in the test above, so the empty answers here come from the unbound
// functions and not from the file.
TEST(EngineSongProber, UnboundFunctionsReadNothing) {
    EngineSongProber prober(ProbeFunctions{});
    EXPECT_FALSE(prober.probeTitle(fixture("song.mid")).has_value());
    EXPECT_EQ(prober.probeLength(fixture("song.mid")), -1);
}

}  // namespace
}  // namespace vorla::test
