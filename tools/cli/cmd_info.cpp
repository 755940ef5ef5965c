// vorla-cli info: what the probes find in songs, as text or as one JSON object per line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shared/file_info.h"
#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli info [--json] FILE...\n"
    "Shows each song's kind, number of tracks, title, memo, the system reset found at its\n"
    "start (GM, GS, XG) and its length, without loading it for play.\n"
    "\n"
    "  --json      one JSON object per line and file, with the keys path, result (0 not a\n"
    "              song, 1 Standard MIDI File, 2 RCP, 3 G36), kind, tracks, title, memo,\n"
    "              reset (0 none, 1 GM, 2 GS, 3 XG) and length (seconds, -1 when unknown);\n"
    "              the memo's lines are joined by \\n without their padding blanks;\n"
    "              always UTF-8: a path that is not UTF-8 is read as CP932, and a byte that\n"
    "              is neither is written as U+FFFD\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 when every file was read, 1 when one could not be, 2 for a bad command line.\n";

constexpr OptionDef kOptions[] = {{"json", 0, false}};

// What the two engine probes report for one file. The texts start zeroed and the length at -1, so
// a field that a probe leaves alone prints as empty or unknown.
struct Probe {
    int32_t result = 0;
    char title[256] = {};
    char memo[361] = {};
    FileInformation info{};
    int32_t length = -1;
};

// A Recomposer memo is lines of fixed width (28 bytes, 30 in the newer kind) padded with blanks;
// it is given line by line without the padding, trailing blank lines left out.
std::vector<std::string> memoLines(const Probe& p) {
    // Any result other than 2 or 3 takes the whole buffer as one line. With result 2 and 60 bytes
    // used, the lines start at 0, 28 and 56, and the last one has 4 bytes.
    const size_t width = p.result == 2 ? 28 : p.result == 3 ? 30 : sizeof p.memo;
    // Bounded by the buffer, so a memo that fills it without a NUL is not read past its end.
    const size_t used = strnlen(p.memo, sizeof p.memo);
    std::vector<std::string> lines;
    for (size_t at = 0; at < used; at += width) {
        // The memo is cut before it is converted because the widths count CP932 bytes; in UTF-8 a
        // two-byte kanji takes three bytes, and the offsets would no longer match.
        std::string line = fromCp932(p.memo + at, std::min(width, used - at));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A blank line is kept here as an empty string, so that gaps between lines survive; only
        // those at the end are removed afterwards.
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

void printText(const std::string& name, const Probe& p) {
    std::printf("%s\n", name.c_str());
    if (p.result == 0) {
        std::printf("  kind    not a song this player understands\n");
        return;
    }
    // Widened to 64 bits before multiplying, since more than 2147483 seconds would overflow 32
    // bits as milliseconds.
    std::string length = p.length < 0 ? "unknown" : formatTime(int64_t{p.length} * 1000);
    std::printf("  kind    %s\n", fromCp932(p.info.Kind, sizeof p.info.Kind).c_str());
    std::printf("  tracks  %d\n", p.info.Tracks);
    std::printf("  title   %s\n", fromCp932(p.title, sizeof p.title).c_str());
    const std::vector<std::string> lines = memoLines(p);
    // The first memo line stands beside the label; the others are indented to the same column.
    std::printf("  memo    %s\n", lines.empty() ? "" : lines.front().c_str());
    for (size_t i = 1; i < lines.size(); ++i) std::printf("          %s\n", lines[i].c_str());
    std::printf("  reset   %s\n", resetName(p.info.Reset));
    std::printf("  length  %s\n", length.c_str());
}

void printJson(const std::string& name, const Probe& p) {
    std::string memo;
    for (const std::string& line : memoLines(p)) memo += (memo.empty() ? "" : "\n") + line;
    // jsonString supplies the quotes, so the format has none around its %s. It also escapes line
    // breaks in the memo, which keeps each object on one line.
    std::printf(
        "{\"path\":%s,\"result\":%d,\"kind\":%s,\"tracks\":%d,\"title\":%s,\"memo\":%s,"
        "\"reset\":%d,\"length\":%d}\n",
        jsonString(name).c_str(), p.result, jsonString(fromCp932(p.info.Kind, sizeof p.info.Kind)).c_str(),
        p.info.Tracks, jsonString(fromCp932(p.title, sizeof p.title)).c_str(), jsonString(memo).c_str(), p.info.Reset,
        p.length);
}

}  // namespace

int runInfo(std::span<const std::string> args) {
    ParsedArgs parsed;
    if (auto done = readCommandLine("info", args, kOptions, kHelp, parsed)) return *done;
    std::string error;
    if (parsed.files.empty()) {
        return usageError("info", "no file given");
    }
    Session session;
    if (!session.open(error)) {
        printError("info", error);
        return kExitFailed;
    }
    const bool json = parsed.flags.count("json") > 0;
    int exitCode = kExitOk;
    bool first = true;
    for (const std::string& name : parsed.files) {
        SongFile song;
        if (!song.open(session, name, error)) {
            // Empties the buffered output first, so that the error appears after the songs already
            // printed when both streams go to the same place.
            std::fflush(stdout);
            printError("info", error);
            // One bad file does not end the run, but the failed status stays even if later files
            // are read.
            exitCode = kExitFailed;
            continue;
        }
        // The probes answer "not a song" for a file they cannot open; say why instead.
        if (std::string problem = fileProblem(song.path()); !problem.empty()) {
            std::fflush(stdout);
            printError("info", name + ": " + problem);
            exitCode = kExitFailed;
            continue;
        }
        // Made anew for each file, so no title or memo is left over from the file before.
        Probe p;
        // The engine reads song.path(), while the output shows the name as it was given on the
        // command line.
        p.result = session.api().vorGetFileTitle(song.path().c_str(), p.title, p.memo, &p.info);
        p.length = session.api().vorGetFileLength(song.path().c_str());
        if (json) {
            printJson(name, p);
        } else {
            if (!first) std::printf("\n");
            printText(name, p);
        }
        // Cleared only once a song has been printed, so files that failed before it cause no blank
        // line on stdout.
        first = false;
        // Flushed per file, so that a program reading through a pipe gets each result as soon as
        // it is ready.
        std::fflush(stdout);
    }
    return exitCode;
}

}  // namespace vorla::cli
