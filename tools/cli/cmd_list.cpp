// vorla-cli list: the members of LZH archives, with what the probes find in the songs.
#include <cstdio>
#include <string>
#include <vector>

#include "shared/file_info.h"
#include "tools/cli/cli_archive.h"
#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli list [--json] PACK.LZH...\n"
    "Shows the members of LZH archives: name, size, and for each song its kind, title and\n"
    "length. Names are shown converted from CP932 to UTF-8; a member can be named on the\n"
    "command line either so (PACK.LZH/曲.MID, in any case) or by its raw bytes.\n"
    "\n"
    "  --json      one JSON object per line and member, with the keys archive, name, size\n"
    "              (bytes, -1 when unknown), song (true or false), and for songs result (0\n"
    "              not a song, 1 Standard MIDI File, 2 RCP, 3 G36), kind, title and length\n"
    "              (seconds, -1 when unknown); always UTF-8 (bytes that are neither UTF-8\n"
    "              nor CP932 are written as U+FFFD)\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 when every archive was read, 1 when one could not be, 2 for a bad command line.\n";

constexpr OptionDef kOptions[] = {{"json", 0, false}};

// What is known about one member. When problem is set, extraction failed and the other fields keep
// their defaults: result 0, empty texts, length -1.
struct Probe {
    int32_t result = 0;
    std::string kind, title;
    int32_t length = -1;
    std::string problem;  // why the song could not be probed
};

// Extracts the member to a path the engine can open, runs both probes on it and releases it again.
// The texts are copied into strings of the Probe, so the result does not depend on the extracted
// file.
Probe probeMember(Session& session, const std::string& archive, const ArchiveMember& member) {
    Probe p;
    std::string path;
    // The member is looked up by its raw name, not by the converted one that is shown. On failure
    // the reason goes into p.problem.
    if (!extractMemberForProbe(session, archive, member.rawName, path, p.problem)) return p;
    char title[256] = {};
    FileInformation info{};
    // The list shows no memo, so a null pointer is passed in its place.
    p.result = session.api().vorGetFileTitle(path.c_str(), title, nullptr, &info);
    p.length = session.api().vorGetFileLength(path.c_str());
    p.kind = fromCp932(info.Kind, sizeof info.Kind);
    p.title = fromCp932(title, sizeof title);
    releaseSongMember(path);
    return p;
}

}  // namespace

int runList(std::span<const std::string> args) {
    ParsedArgs parsed;
    if (auto done = readCommandLine("list", args, kOptions, kHelp, parsed)) return *done;
    if (parsed.files.empty()) return usageError("list", "no archive given");
    const bool json = parsed.flags.count("json") > 0;
    std::string error;
    Session session;
    if (!session.open(error)) {
        printError("list", error);
        return kExitFailed;
    }
    std::string temp;
    // The path is not used further here; asking for it now ends the command with a single error
    // before any archive is opened.
    if (!session.requireTempFolder(temp, error)) {
        printError("list", error);
        return kExitFailed;
    }
    int exitCode = kExitOk;
    bool first = true;
    for (const std::string& archive : parsed.files) {
        std::vector<ArchiveMember> members;
        std::string problem = fileProblem(archive, UINT64_MAX);
        // The archive is listed only if the file check found nothing. Either way problem then
        // holds the reason.
        if (!problem.empty() || !listArchiveMembers(archive, members, problem)) {
            std::fflush(stdout);
            // Searching at position 0 tests whether the message already starts with the archive's
            // name, so that the name is not printed twice.
            printError("list", problem.rfind(archive, 0) == 0 ? problem : archive + ": " + problem);
            exitCode = kExitFailed;
            continue;
        }
        if (!json) {
            if (!first) std::printf("\n");
            std::printf("%s\n", archive.c_str());
        }
        first = false;
        for (const ArchiveMember& m : members) {
            Probe p;
            // Other members are listed without being extracted; their Probe keeps its defaults and
            // is not printed.
            if (m.song) p = probeMember(session, archive, m);
            if (json) {
                // The object is left open so that the song keys can be appended; the closing brace
                // comes with the printf. A song that could not be extracted still gets these keys,
                // with result 0 and length -1.
                std::string line = "{\"archive\":" + jsonString(archive) + ",\"name\":" + jsonString(m.nameUtf8) +
                                   ",\"size\":" + std::to_string(m.size) + ",\"song\":" + (m.song ? "true" : "false");
                if (m.song) {
                    line += ",\"result\":" + std::to_string(p.result) + ",\"kind\":" + jsonString(p.kind) +
                            ",\"title\":" + jsonString(p.title) + ",\"length\":" + std::to_string(p.length);
                }
                std::printf("%s}\n", line.c_str());
                continue;
            }
            // A negative size means unknown, shown as "?" here and as the number itself in JSON.
            std::string size = m.size < 0 ? "?" : std::to_string(m.size);
            std::string what;
            // The order matters: a failed extraction also leaves result at 0, so problem must be
            // tested first or the member would be shown as a song that is not understood.
            if (!m.song) {
                what = "not a song";
            } else if (!p.problem.empty()) {
                what = "cannot be read (" + p.problem + ")";
            } else if (p.result == 0) {
                what = "not a song this player understands";
            } else {
                // An unknown length is passed on as -1, not -1000, and formatTime shows it as
                // "-:--". Two blanks separate the title, and an empty title adds none.
                what = p.kind + "  " + formatTime(p.length < 0 ? -1 : int64_t{p.length} * 1000) +
                       (p.title.empty() ? "" : "  " + p.title);
            }
            std::printf("  %s  %s bytes  %s\n", m.nameUtf8.c_str(), size.c_str(), what.c_str());
        }
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace vorla::cli
