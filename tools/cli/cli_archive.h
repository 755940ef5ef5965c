// LZH archive members for vorla-cli, through the program's archive operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cli/cli_engine.h"

namespace vorla::cli {

// Splits "PACK.LZH/SONG.RCP" at the first ".lzh/" (any case); false when the path names no
// archive member.
bool splitArchivePath(const std::string& path, std::string& archive, std::string& member);

// Extracts member (with the companions a song needs) into the engine's temp folder; out is the
// extracted song. false with error set.
bool extractSongMember(Session& session, const std::string& archive, const std::string& member, std::string& out,
                       std::string& error);
// A member of an archive as the user sees it: the name converted from CP932 to UTF-8.
struct ArchiveMember {
    std::string rawName;  // the archive's bytes
    std::string nameUtf8;
    int64_t size = -1;  // -1 when the header gives none
    bool song = false;  // a name the player takes for a song
};

// The file members of an archive, in the archive's order. false with error set.
bool listArchiveMembers(const std::string& archive, std::vector<ArchiveMember>& out, std::string& error);

// The member's name in the archive for a name typed by the user: its raw bytes, or as shown in
// UTF-8, either without regard to case. The name itself when nothing matches (the extraction
// then reports it as not found).
std::string memberNameInArchive(const std::string& archive, const std::string& typed);

// Extracts a song member alone (no companions) for probing; out is the copy. false with error.
bool extractMemberForProbe(Session& session, const std::string& archive, const std::string& member, std::string& out,
                           std::string& error);

// Deletes an extracted copy (only inside the engine's temp folder).
void releaseSongMember(const std::string& path) noexcept;

}  // namespace vorla::cli
