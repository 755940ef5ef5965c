#include "tools/cli/cli_load.h"

#include <cstring>

#include "shared/cp932.h"
#include "shared/file_info.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {
constexpr const char kCustomMode[] = "<CUSTOM>";
}

bool chooseModeRecord(Session& session, const SongFile& song, const std::string& modeName, ModeRecord& out,
                      std::string& error) {
    const ModeTable& table = *session.modeTable();
    int slot = 0;
    if (!modeName.empty()) {
        std::string name = cp932::fromUtf8(modeName).value_or(modeName);
        slot = findMode(table, name);
        if (slot < 0) {
            error = "no mode named '" + modeName + "' (the modes are: " + modeNames(table) + ")";
            return false;
        }
    } else {
        char title[256] = {};
        char memo[361] = {};
        FileInformation info{};
        session.api().vorGetFileTitle(song.path().c_str(), title, memo, &info);
        // Detection looks at the name as the user gave it (an archive member's full name).
        slot = detectMode(table, song.name(), title, memo, info);
    }
    out = table.Modes[slot];
    return true;
}

void setAllPorts(ModeRecord& record, uint16_t device) {
    for (PortSettings& port : record.Ports) port.DeviceID = device;
}

bool loadSong(Session& session, const SongFile& song, const ModeRecord& record, std::string& error) {
    int32_t result = session.api().vorSetMidiData(song.path().c_str(), kCustomMode, &record);
    if (result == 0) return true;
    std::string text = session.errorText();
    if (text.empty()) text = "the song cannot be loaded (result " + std::to_string(result) + ")";
    error = song.name() + ": " + text;
    if (!song.fromArchive()) {
        if (std::string problem = fileProblem(song.path()); !problem.empty()) error += " (" + problem + ")";
    }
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
    if (!song.open(session, path, error) || !chooseModeRecord(session, song, modeName, record, error)) return false;
    setAllPorts(record, kDeviceOff);
    return loadSong(session, song, record, error);
}

}  // namespace vorla::cli
