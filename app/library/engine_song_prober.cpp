/*
 * Adapts the engine's two probe functions to the SongProber interface, turning fixed character
 * buffers into strings and a missing title function or an answer of 0 into nullopt.
 */
#include "app/library/engine_song_prober.h"

#include <cstring>

namespace vorla {
namespace {

constexpr size_t kTitleBuffer = 257;  // 255 characters, the zero, one spare
constexpr size_t kMemoBuffer = 361;   // 360 characters and the zero

}  // namespace

EngineSongProber::EngineSongProber(const EngineApi& api) : functions_{api.vorGetFileTitle, api.vorGetFileLength} {}

std::optional<TitleProbe> EngineSongProber::probeTitle(const std::string& file) {
    if (!functions_.title) return std::nullopt;
    // Zeroed, so a text the engine leaves unwritten comes out empty.
    char title[kTitleBuffer] = {};
    char memo[kMemoBuffer] = {};
    TitleProbe probe;
    const int32_t kind = functions_.title(file.c_str(), title, memo, &probe.info);
    if (kind == 0) return std::nullopt;
    // strnlen stops at the buffer's end even when no zero was written.
    probe.title.assign(title, strnlen(title, sizeof title));
    probe.memo.assign(memo, strnlen(memo, sizeof memo));
    return probe;
}

int32_t EngineSongProber::probeLength(const std::string& file) {
    // A negative length makes the length worker leave the song's time unknown.
    if (!functions_.length) return -1;
    return functions_.length(file.c_str());
}

}  // namespace vorla
