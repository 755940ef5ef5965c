// vorla-cli convert: the loaded song image written as an ordinary format-0 Standard MIDI File.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_load.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "shared/file_io.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli convert FILE -o OUT.mid [--mode NAME]\n"
    "Loads a song as the player does (a Recomposer song is converted, a format-1 file merged\n"
    "into one track) and writes it as a format-0 Standard MIDI File: the header and the one\n"
    "track, nothing after it.\n"
    "\n"
    "  -o, --output OUT.mid  the file to write (replaced when it exists)\n"
    "  --mode NAME           the mode to load with (its port rule decides how the tracks of a\n"
    "                        format-1 file are spread over the ports); default: chosen by the\n"
    "                        song's name, title and memo, as the player chooses it\n"
    "  -h, --help            this text\n";

constexpr OptionDef kOptions[] = {{"output", 'o', true}, {"mode", 0, true}};

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The header chunk and the first track chunk of what the engine wrote; false when the bytes do
// not hold them whole.
bool cutImage(const std::vector<uint8_t>& image, size_t& length) {
    if (image.size() < 22 || std::memcmp(image.data(), "MThd", 4) != 0 ||
        std::memcmp(image.data() + 14, "MTrk", 4) != 0) {
        return false;
    }
    uint64_t total = 22 + uint64_t{bigEndian32(image.data() + 18)};
    if (total > image.size()) return false;
    length = static_cast<size_t>(total);
    return true;
}

// Writes bytes to path through a temporary file beside it, so a failure leaves no half file.
bool writeWhole(const std::string& path, const uint8_t* bytes, size_t count, std::string& error) {
    std::string temporary = path + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes, count);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = path + ": " + std::strerror(savedErrno);
    }
    return ok;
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
    loadUserModes(*session.modeTable());
    SongFile song;
    // Nothing is played: no device is opened.
    if (!loadSongWithPortsOff(session, song, parsed.files.front(), parsed.value("mode"), error)) {
        printError("convert", error);
        return kExitFailed;
    }
    // The engine writes its whole song block (padded); the image is cut out of that copy.
    std::string whole = session.tempFolder() + "/cli-convert-" + std::to_string(::getpid()) + ".mid";
    int32_t written = session.api().vorWriteToMidiFile(whole.c_str());
    std::vector<uint8_t> image;
    {
        std::ifstream in(whole, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ::unlink(whole.c_str());
    size_t length = 0;
    if (written != 0 || !cutImage(image, length)) {
        printError("convert", song.name() + ": the engine wrote no complete song image");
        return kExitFailed;
    }
    if (!writeWhole(output, image.data(), length, error)) {
        printError("convert", error);
        return kExitFailed;
    }
    std::printf("%s: format 0, %zu bytes\n", output.c_str(), length);
    return kExitOk;
}

}  // namespace vorla::cli
