// The modes vorla-cli plays with: the user's modes from the program's settings file (built-in
// modes when none are stored; the file is never written), chosen by name or by the song.
#pragma once

#include <string>

#include "shared/file_info.h"
#include "shared/mode_table.h"
#include "tools/cli/cli_engine.h"

namespace vorla::cli {

// Fills the engine's mode table from the settings file.
void loadUserModes(ModeTable& table);

// Blanks before and after each song (milliseconds), from the program's settings.
struct Margins {
    int startMs = 700;
    int endMs = 700;
};
Margins loadMargins();

// The slot of the mode named name (ASCII letters without regard to case); -1 when none.
int findMode(const ModeTable& table, const std::string& nameCp932);

// The mode a song gets from its path, title, memo and reset kind, as the library judges it.
int detectMode(const ModeTable& table, const std::string& path, const char* titleCp932, const char* memoCp932,
               const FileInformation& info);

// The names of the table's modes as UTF-8, joined with ", " (for error messages).
std::string modeNames(const ModeTable& table);

}  // namespace vorla::cli
