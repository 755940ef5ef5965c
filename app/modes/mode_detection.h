// Choosing a song's mode from the search strings of the mode table.
#pragma once

#include <optional>
#include <string_view>

#include "shared/file_info.h"
#include "shared/mode_table.h"

namespace vorla {

// One search string (entries separated by ',') against one text, both already normalised.
// Blanks (0x20) around an entry are removed and an empty entry is skipped. With a system type of
// 1..3 the entry "#gm", "#gs" or "#xg" of that type (any case) matches; any other entry matches
// when it occurs in the text at a character start. An empty search string never matches.
bool matchSearchString(std::string_view searchString, std::string_view text, std::optional<int32_t> systemType);

// The part of path searched for a mode: the path without the user's home folder (home, when the
// path lies in it) or without "/home/NAME" (any user's), which name the user, not the song. The
// rest, from the '/' after that folder, is kept.
std::string_view pathBelowHome(std::string_view path, std::string_view home);

// The slot (0 .. count - 1) of the mode for a song. First every mode's SearchString1 is tried, from
// slot 0 down, against the path (with the system type), the title and the memo; then, only when
// none matched, every SearchString2 in the same way; else slot 0. path is the item's path as the
// OS has it (converted to CP932 when it can be; searched below the home folder of $HOME, see
// pathBelowHome), title and memo CP932; info may be null (no system type). A mode count outside 1..16 is taken as the
// nearest limit.
int detectModeSlot(const ModeTable& table, std::string_view path, std::string_view title, std::string_view memo,
                   const FileInformation* info);

}  // namespace vorla
