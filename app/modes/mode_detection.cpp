/*
 * Picks a mode by text search: detectModeSlot normalises the path, title and memo once, then tries
 * the table's search strings through matchSearchString and returns at the first hit, so a lower
 * slot wins within a pass. pathBelowHome cuts the home folder off the path first, so that a user's
 * name cannot select a mode. Nothing is kept between calls; HOME is read anew each time.
 */
#include "app/modes/mode_detection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/modes/normalise_text.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// Any other type gives an empty name, which matchSearchString treats as no system type: "#gs" is
// then only looked for as text.
std::string_view systemName(int32_t type) noexcept {
    switch (type) {
    case kResetGM: return "#GM";
    case kResetGS: return "#GS";
    case kResetXG: return "#XG";
    default: return {};
    }
}

// A search string field of a record: up to its first zero byte, never past the field.
std::string_view field(const char (&text)[64]) noexcept { return std::string_view(text, strnlen(text, sizeof text)); }

// Whether path lies in folder (the folder itself or below it): the length to cut, or 0.
size_t folderPrefix(std::string_view path, std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (folder.size() <= 1 || !path.starts_with(folder)) return 0;
    // The prefix must end at a path boundary: with folder "/home/al", "/home/al/x" gives 8 but
    // "/home/alan/x" gives 0.
    return path.size() == folder.size() || path[folder.size()] == '/' ? folder.size() : 0;
}

}  // namespace

std::string_view pathBelowHome(std::string_view path, std::string_view home) {
    if (const size_t cut = folderPrefix(path, home)) return path.substr(cut);
    constexpr std::string_view kHomes = "/home/";
    if (!path.starts_with(kHomes) || path.size() == kHomes.size() || path[kHomes.size()] == '/') return path;
    const size_t end = path.find('/', kHomes.size());
    // "/home/ann/midi/a.mid" leaves "/midi/a.mid"; "/home/ann" alone leaves nothing to search.
    return end == std::string_view::npos ? std::string_view() : path.substr(end);
}

bool matchSearchString(std::string_view searchString, std::string_view text, std::optional<int32_t> systemType) {
    std::string_view name = systemType ? systemName(*systemType) : std::string_view();
    size_t start = 0;
    // start may equal the size once, after a trailing comma or for an empty string; that entry is
    // empty and start then passes the end.
    while (start <= searchString.size()) {
        size_t comma = searchString.find(',', start);
        if (comma == std::string_view::npos) comma = searchString.size();
        std::string_view entry = searchString.substr(start, comma - start);
        start = comma + 1;
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) continue;
        if (!name.empty() && namesEqualIgnoringCase(entry, name)) return true;
        if (findNormalised(text, entry)) return true;
    }
    return false;
}

int detectModeSlot(const ModeTable& table, std::string_view path, std::string_view title, std::string_view memo,
                   const FileInformation* info) {
    const int count = std::clamp<int>(table.ModeCount, 1, kMaxModes);
    const char* home = std::getenv("HOME");
    const std::string normalisedPath = normaliseText(pathAsCp932(pathBelowHome(path, home ? home : "")));
    const std::string normalisedTitle = normaliseText(title);
    const std::string normalisedMemo = normaliseText(memo);
    const std::optional<int32_t> systemType = info ? std::optional<int32_t>(info->Reset) : std::nullopt;

    // The passes are the outer loop, so a SearchString1 hit in slot 5 beats a SearchString2 hit in
    // slot 0.
    for (int pass = 0; pass < 2; ++pass) {
        for (int slot = 0; slot < count; ++slot) {
            const ModeRecord& mode = table.Modes[slot];
            std::string_view raw = field(pass == 0 ? mode.SearchString1 : mode.SearchString2);
            if (raw.empty()) continue;
            const std::string search = normaliseText(raw);
            // The system type goes with one text only, since its test does not depend on the text.
            if (matchSearchString(search, normalisedPath, systemType) ||
                matchSearchString(search, normalisedTitle, std::nullopt) ||
                matchSearchString(search, normalisedMemo, std::nullopt)) {
                return slot;
            }
        }
    }
    return 0;
}

}  // namespace vorla
