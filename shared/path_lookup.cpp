/*
 * Compares file names with ASCII case ignored and uses that to find a path whose last component
 * differs only in case. The lookup tries the exact path first and lists the folder only when that
 * fails, passing each entry to the name comparison, which picks a UTF-8 or CP932 byte walk.
 */
#include "shared/path_lookup.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <memory>

#include "shared/cp932.h"

namespace vorla {
namespace {

// In UTF-8 every byte of a multi-byte character is 0x80 or above, so folding each byte is safe.
bool equalUtf8(std::string_view a, std::string_view b) noexcept {
    // Indexes b by a's length, so the caller must have checked that the sizes match.
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// CP932: a trail byte may look like an ASCII letter ("ソ" is 83 5C, "ア" 83 41) and is not folded.
bool equalCp932(std::string_view a, std::string_view b) noexcept {
    for (size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (cp932::isLeadByte(ca)) {
            // Lead bytes must be identical, which keeps both names in step: 83 41 against 83 61
            // fails on the trail byte, though 41 and 61 alone would fold together.
            if (ca != cb) return false;
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i]) return false;
            }
            continue;
        }
        if (foldAscii(ca) != foldAscii(cb)) return false;
    }
    return true;
}

}  // namespace

bool namesEqualIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    // One name that is invalid as UTF-8 makes both be compared as CP932.
    if (cp932::isValidUtf8(a) && cp932::isValidUtf8(b)) return equalUtf8(a, b);
    return equalCp932(a, b);
}

bool hasExtension(std::string_view name, std::string_view extension) noexcept {
    // Without this the subtraction below would wrap around for a name shorter than the extension.
    if (name.size() < extension.size()) return false;
    std::string_view tail = name.substr(name.size() - extension.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (foldAscii(static_cast<unsigned char>(tail[i])) != foldAscii(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

std::optional<std::string> findPathIgnoringCase(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;

    auto slash = path.rfind('/');
    // For "/A.MID" the slash is at 0, so one character is kept and the folder is "/", not empty.
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;

    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view candidate = entry->d_name;
        if (!namesEqualIgnoringCase(candidate, name)) continue;
        // readdir gives no fixed order; keeping the smallest name makes the choice repeatable,
        // "SONG.MID" before "Song.mid".
        if (!best || candidate < *best) best = std::string(candidate);
    }
    if (!best) return std::nullopt;
    std::string found = slash == std::string::npos ? *best : path.substr(0, slash + 1) + *best;
    if (found.size() >= PATH_MAX) return std::nullopt;
    return found;
}

}  // namespace vorla
