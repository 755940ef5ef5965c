/*
 * Takes a song and an optional mode name to a song loaded in the engine. chooseModeRecord copies a
 * record from the session's mode table, by name or by detection, the caller may redirect its
 * devices with setAllPorts, and loadSong passes it on as a private mode. loadSongWithPortsOff runs
 * the whole chain. The session must be open and its mode table filled beforehand.
 */
#include "tools/cli/cli_load.h"

#include <cstring>

#include "shared/cp932.h"
#include "shared/file_info.h"
#include "tools/cli/cli_devices.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {
constexpr const char kCustomMode[] = "<CUSTOM>";
}

namespace {

int namedMode(const ModeTable& table, const std::string& modeName, std::string& error) {
    // A name with no CP932 form is looked up by its UTF-8 bytes, so it goes through the same
    // search and the same error message.
    int slot = findMode(table, cp932::fromUtf8(modeName).value_or(modeName));
    if (slot < 0) error = "no mode named '" + modeName + "'; the modes are: " + modeNames(table);
    return slot;
}

}  // namespace

bool checkModeName(const ModeTable& table, const std::string& modeName, std::string& error) {
    return modeName.empty() || namedMode(table, modeName, error) >= 0;
}

bool chooseModeRecord(Session& session, const SongFile& song, const std::string& modeName, ModeRecord& out,
                      std::string& error) {
    const ModeTable& table = *session.modeTable();
    int slot = 0;
    if (!modeName.empty()) {
        slot = namedMode(table, modeName, error);
        if (slot < 0) return false;
    } else {
        // Zeroed, so detection gets empty texts if the probe writes nothing.
        char title[256] = {};
        char memo[361] = {};
        FileInformation info{};
        session.api().vorGetFileTitle(song.path().c_str(), title, memo, &info);
        // Detection looks at the name as the user gave it (an archive member's full name).
        slot = detectMode(table, song.name(), title, memo, info);
    }
    // A copy, so that changing its ports later leaves the table's own mode as it was.
    out = table.Modes[slot];
    return true;
}

void setAllPorts(ModeRecord& record, uint16_t device) {
    for (PortSettings& port : record.Ports) port.DeviceID = device;
}

std::string engineHint(uint32_t errorNumber) {
    switch (errorNumber) {
    case 1: return "the engine could not hold the song (too large, or too little memory)";
    case 2: return "not a song this player reads (a Standard MIDI File, or a Recomposer .rcp .r36 .g36 .g18 song)";
    case 3:
        return "the built-in synth found no audio output; use 'vorla-cli render', or pick a port with --device "
               "(see 'vorla-cli devices')";
    case 12: return "the engine has no temp folder; set TMPDIR to a writable folder";
    case 13: return "the SMF converter plug-in failed; try a mode that does not use it (--mode)";
    default: return {};
    }
}

bool loadSong(Session& session, const SongFile& song, const ModeRecord& record, std::string& error) {
    int32_t result = session.api().vorSetMidiData(song.path().c_str(), kCustomMode, &record);
    if (result == 0) return true;
    // Read before errorText calls into the engine again, so that the hint below belongs to this
    // failed load.
    const uint32_t number = session.api().vorGetLastError();
    std::string text = session.errorText();
    if (text.empty()) text = "the song cannot be loaded (result " + std::to_string(result) + ")";
    // On true, error already holds the complete line about the SoundFont; the song's name and the
    // general hint would only mislead, as the song is not at fault.
    if (soundFontFailure(session, number, text, error)) return false;
    error = song.name() + ": " + text;
    // For an archive member path() is a temporary copy the user never named, so the system's
    // reason is added for plain files only: "a.mid: TEXT (No such file or directory); HINT".
    if (!song.fromArchive()) {
        if (std::string problem = fileProblem(song.path()); !problem.empty()) error += " (" + problem + ")";
    }
    if (std::string hint = engineHint(number); !hint.empty()) error += "; " + hint;
    return false;
}

SongTexts probeTexts(Session& session, const SongFile& song) {
    SongTexts texts;
    char title[256] = {};
    session.api().vorGetFileTitle(song.path().c_str(), title, nullptr, nullptr);
    texts.titleUtf8 = fromCp932(title, sizeof title);
    texts.lengthSeconds = session.api().vorGetFileLength(song.path().c_str());
    return texts;
}

bool loadSongWithPortsOff(Session& session, SongFile& song, const std::string& path, const std::string& modeName,
                          std::string& error) {
    ModeRecord record{};
    // The order matters: detection reads song.path(), which for an archive member exists only once
    // open has extracted it. The caller owns song, so the extracted copy outlasts this call.
    if (!song.open(session, path, error) || !chooseModeRecord(session, song, modeName, record, error)) return false;
    setAllPorts(record, kDeviceOff);
    return loadSong(session, song, record, error);
}

}  // namespace vorla::cli
