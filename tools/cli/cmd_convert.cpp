// vorla-cli convert: the loaded song image written as an ordinary format-0 Standard MIDI File.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "shared/file_io.h"
#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_load.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "tools/cli/smf_repair.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli convert FILE -o OUT.mid [--mode NAME]\n"
    "Loads a song as the player does (a Recomposer song is converted, a format-1 file merged\n"
    "into one track) and writes it as a format-0 Standard MIDI File: the header and the one\n"
    "track, nothing after it. A damaged song that still plays is written as a valid file (the\n"
    "header's length and track count set right, an end-of-track added where the track stops,\n"
    "events no file may hold left out); what was repaired is said on stderr.\n"
    "\n"
    "  -o, --output OUT.mid  the file to write: a file is replaced in one step when complete;\n"
    "                        a device or pipe is written to as it stands; - is standard output\n"
    "  --mode NAME           the mode to load with (its port rule decides how the tracks of a\n"
    "                        format-1 file are spread over the ports); default: chosen by the\n"
    "                        song's name, title and memo, as the player chooses it\n"
    "  -h, --help            this text\n";

constexpr OptionDef kOptions[] = {{"output", 'o', true}, {"mode", 0, true}};

// The engine's whole song block, as vorWriteToMidiFile wrote it into the private temp folder.
bool readWritten(const std::string& path, std::vector<uint8_t>& out) {
    off_t length = 0;
    OpenProblem problem = OpenProblem::None;
    // The block is at most the engine's largest image, far below the song size limit.
    int fd = openRegularForReading(path, kMaxSongFileBytes, length, problem, O_NOFOLLOW);
    if (fd < 0) return false;
    out.resize(static_cast<size_t>(length));
    bool ok = readAll(fd, out.data(), out.size());
    ::close(fd);
    return ok;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

}  // namespace

int runConvert(std::span<const std::string> args) {
    ParsedArgs parsed;
    if (auto done = readCommandLine("convert", args, kOptions, kHelp, parsed)) return *done;
    std::string error;
    if (parsed.files.size() != 1 || !parsed.has("output")) {
        return usageError("convert", "give one FILE and -o OUT.mid");
    }
    const std::string output = parsed.value("output");
    Session session;
    if (!session.open(error)) {
        printError("convert", error);
        return kExitFailed;
    }
    std::string temp;
    if (!session.requireTempFolder(temp, error)) {
        printError("convert", error);
        return kExitFailed;
    }
    loadUserModes(*session.modeTable());
    if (!checkModeName(*session.modeTable(), parsed.value("mode"), error)) return usageError("convert", error);
    SongFile song;
    // Nothing is played: no device is opened.
    if (!loadSongWithPortsOff(session, song, parsed.files.front(), parsed.value("mode"), error)) {
        printError("convert", error);
        return kExitFailed;
    }
    // The engine writes its whole song block (padded) into the process's own folder; the
    // image is read out of that copy and written as a valid file.
    std::string whole = temp + "/cli-convert-" + std::to_string(::getpid()) + ".mid";
    int32_t written = session.api().vorWriteToMidiFile(whole.c_str());
    std::vector<uint8_t> image;
    bool read = written == 0 && readWritten(whole, image);
    ::unlink(whole.c_str());
    std::optional<RepairedSong> repaired;
    if (read) repaired = repairFormat0(image.data(), image.size());
    if (!repaired) {
        printError("convert", song.name() + ": the engine wrote no complete song image");
        return kExitFailed;
    }
    const std::vector<uint8_t>& bytes = repaired->bytes;
    FileReplacement file;
    const bool toStdout = output == "-";
    bool ok = toStdout ? file.beginStandardOutput(error) : file.begin(output, 0666, error);
    if (ok && !writeAll(file.fd(), bytes.data(), bytes.size())) {
        error = (toStdout ? std::string("standard output") : output) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok || !file.commit(error)) {
        printError("convert", error);
        return kExitFailed;
    }
    const size_t length = bytes.size();
    if (!repaired->repairs.empty()) printError("convert", song.name() + ": repaired: " + joined(repaired->repairs));
    // With the song on standard output, what was written is said on stderr.
    std::fprintf(toStdout ? stderr : stdout, "%s: format 0, %zu bytes\n", toStdout ? "standard output" : output.c_str(),
                 length);
    return kExitOk;
}

}  // namespace vorla::cli
