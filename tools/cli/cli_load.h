// Loading a song the way every vorla-cli command does: the mode chosen by --mode or by the
// song, the mode's devices replaced where the command says, the engine's answer as one line.
#pragma once

#include <optional>
#include <string>

#include "shared/mode_table.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_songs.h"

namespace vorla::cli {

struct SongTexts {
    std::string titleUtf8;  // "" when the song has none
    int32_t lengthSeconds = -1;
};

// The mode record for a song: the named mode (modeName not empty, UTF-8) or the one detected
// from the song. false with error set when no mode has that name.
bool chooseModeRecord(Session& session, const SongFile& song, const std::string& modeName, ModeRecord& out,
                      std::string& error);

// A --mode name (UTF-8) checked against the table before any song is opened, so that a bad
// name is a usage error. false with error set to what the modes are.
bool checkModeName(const ModeTable& table, const std::string& modeName, std::string& error);

// Every port of the record plays on device (0xFFFF mapper, 0xFFFE off, else a device number).
void setAllPorts(ModeRecord& record, uint16_t device);

// vorSetMidiData with the record as the song's private mode. false with error set to
// "NAME: the engine's text" (and the system's reason when the file could not be read).
bool loadSong(Session& session, const SongFile& song, const ModeRecord& record, std::string& error);

// For the commands that play nothing (convert, render): opens the song, chooses its mode and
// loads it with every port off, so no device is opened. false with error set.
bool loadSongWithPortsOff(Session& session, SongFile& song, const std::string& path, const std::string& modeName,
                          std::string& error);

// What to try when the built-in synth cannot load a SoundFont, followed by the way to name one.
inline constexpr const char kSoundFontHint[] =
    "the built-in synth cannot load this SoundFont (not an .sf2/.sf3 file, or damaged); name another with ";

// A short English hint on what went wrong and what to try, for the engine's error number; ""
// when the engine's text (and the system's reason beside it) says enough.
std::string engineHint(uint32_t errorNumber);

// The title (UTF-8) the probe finds.
SongTexts probeTexts(Session& session, const SongFile& song);

}  // namespace vorla::cli
