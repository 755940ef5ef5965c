// LZH archive members for vorla-cli, through the program's archive operations.
#pragma once

#include <string>

#include "tools/cli/cli_engine.h"

namespace vorla::cli {

// Splits "PACK.LZH/SONG.RCP" at the first ".lzh/" (any case); false when the path names no
// archive member.
bool splitArchivePath(const std::string& path, std::string& archive, std::string& member);

// Extracts member (with the companions a song needs) into the engine's temp folder; out is the
// extracted song. false with error set.
bool extractSongMember(Session& session, const std::string& archive, const std::string& member,
                       std::string& out, std::string& error);
// Deletes an extracted copy (only inside the engine's temp folder).
void releaseSongMember(const std::string& path) noexcept;

}  // namespace vorla::cli
