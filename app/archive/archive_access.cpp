/*
 * Reads LZH archives through Reader and writes chosen members as files into the engine's temporary
 * folder. Each archive operation runs over walk(), which opens the archive anew, so no read
 * position survives between calls. Extraction by name takes two passes: findMember() settles which
 * member is meant, then a second walk writes it through OutputFolder. Methods ending in Locked
 * expect lock_ to be held already, and the public ones take it around them. load() must have
 * succeeded first, since available_ starts false and archive calls then report
 * Status::unavailable.
 */
#include "app/archive/archive_access.h"

#include <archive.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/archive/archive_names.h"
#include "app/archive/archive_output.h"
#include "shared/engine_api.h"

namespace vorla::archive {
namespace {

// The names of the files of a caller's own in T.
constexpr std::string_view kCopyPrefix = "~copy-";
constexpr std::string_view kEachPrefix = "~each-";

// Whole-archive extractions stop beyond this many bytes in all.
constexpr int64_t kMaxAllBytes = 256 * 1024 * 1024;

// The archive file's own modification time: the stamp of a member whose header has none.
int64_t archiveTime(const std::string& archive) {
    struct stat facts {};
    return ::stat(archive.c_str(), &facts) == 0 ? int64_t(facts.st_mtime) : -1;
}

// "/tmp//" becomes "/tmp", while a lone "/" stays because the loop keeps at least one character.
// Callers add "/" themselves.
std::string trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Calls visit for every member until it returns false. damaged when the walk broke off.
Status walk(const std::string& archive, const std::function<bool(const MemberInfo&, Reader&)>& visit) {
    Reader reader;
    Status status = reader.openFile(archive);
    if (status != Status::ok) return status;
    // One MemberInfo is refilled for each member, so a visitor must copy what it wants to keep, as
    // findMember copies the name.
    MemberInfo info;
    for (;;) {
        switch (reader.next(info)) {
        case Reader::Next::end: return Status::ok;
        case Reader::Next::damaged: return Status::damaged;
        case Reader::Next::member:
            // A stop asked for by the visitor also gives ok. A visitor that stops because of a
            // failure has to record it in a variable of its own, as extractAllLocked does with
            // stored.
            if (!visit(info, reader)) return Status::ok;
            break;
        }
    }
}

struct Found {
    size_t index = 0;
    std::string name;
};

// The member of that name: the exact one, else the first equal without regard to case.
Status findMember(const std::string& archive, std::string_view member, std::optional<Found>& found) {
    // The first case-blind match is only held in reserve, because an exact one may follow. Asked
    // for "A.MID" in an archive holding "a.mid" and then "A.MID", the walk keeps index 0 here but
    // ends with index 1.
    std::optional<Found> loose;
    size_t index = 0;
    Status status = walk(archive, [&](const MemberInfo& info, Reader&) {
        if (info.regular) {
            if (info.name == member) {
                found = Found{index, info.name};
                return false;
            }
            if (!loose && equalNoCase(info.name, member)) loose = Found{index, info.name};
        }
        // Folders and other non-regular members count too. The second pass in extractLocked counts
        // in the same way, and the index would point at another member if the two differed.
        ++index;
        return true;
    });
    // A match made before the walk broke off still counts as found; the walk's own failure is
    // returned only when there is no match at all.
    if (!found) found = loose;
    if (status != Status::ok && !found) return status;
    return found ? Status::ok : Status::notFound;
}

}  // namespace

std::string EngineTempFolder::tempFolder() const {
    if (!api_.vorGetTmpDir) return {};
    // Zero-filled and one byte longer than PATH_MAX, with the last byte set to NUL again after the
    // call, so that the text always ends inside the buffer.
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    // A result of 1 or less is taken as no folder, and callers read the empty string that way.
    if (api_.vorGetTmpDir(buffer.data()) <= 1) return {};
    buffer.back() = '\0';
    return trimmed(buffer.data());
}

int ArchiveAccess::libraryVersion() noexcept { return archive_version_number(); }

bool ArchiveAccess::load() {
    // Cleared first, so a repeated load() that fails leaves archive support off.
    available_ = false;
    if (!isUsableVersion(libraryVersion()) || !haveUtf8Locale()) return false;
    ::archive* probe = archive_read_new();
    if (!probe) return false;
    // Only ARCHIVE_OK counts; a warning from libarchive leaves support off as well. The probe
    // serves this one question and is freed whatever the answer.
    bool lha = archive_read_support_format_lha(probe) == ARCHIVE_OK;
    archive_read_free(probe);
    if (lha) fillLhaTables();
    available_ = lha;
    return lha;
}

void ArchiveAccess::unload() noexcept {
    // Waits for an extraction that holds the lock. The list calls take no lock and test available_
    // only at their start, so one already walking runs on to its end.
    std::lock_guard<std::mutex> hold(lock_);
    available_ = false;
}

std::string ArchiveAccess::versionText() const {
    if (!available()) return "libarchive: Not loaded";
    int v = libraryVersion();
    // 3006002 gives 3006002 / 1000000 = 3, then 3006 % 1000 = 6, then 3006002 % 1000 = 2: "3.6.2".
    return "libarchive: Version " + std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) + "." +
           std::to_string(v % 1000);
}

Status ArchiveAccess::listSongs(const std::string& archive, std::vector<std::string>& names) const {
    if (!available()) return Status::unavailable;
    return walk(archive, [&](const MemberInfo& info, Reader&) {
        if (info.regular && isSongName(info.name)) names.push_back(info.name);
        return true;
    });
}

Status ArchiveAccess::listMembers(const std::string& archive, std::vector<std::string>& names) const {
    if (!available()) return Status::unavailable;
    return walk(archive, [&](const MemberInfo& info, Reader&) {
        if (info.regular) names.push_back(info.name);
        return true;
    });
}

Companions ArchiveAccess::findCompanions(const std::string& archive, std::string_view stem) const {
    Companions result;
    if (!available()) return result;
    // The dot belongs to the prefix, so the stem "song" matches "song.wrd" but not "song2.wrd".
    std::string prefix = std::string(stem) + ".";
    result.status = walk(archive, [&](const MemberInfo& info, Reader&) {
        // The search for "/" starts after the prefix, because the stem may itself contain folders:
        // for "disc/song", the member "disc/song.wrd" passes and "disc/song.x/a.wrd" does not.
        if (info.regular && info.name.size() >= 4 && startsWithNoCase(info.name, prefix) &&
            info.name.find('/', prefix.size()) == std::string::npos) {
            result.mask |= companionKind(info.name);
        }
        return true;
    });
    return result;
}

Status ArchiveAccess::extractEachSong(const std::string& archive, const TakeExtracted& take) {
    if (!available()) return Status::unavailable;
    const std::string folder = trimmed(temp_.tempFolder());
    if (folder.empty()) return Status::unavailable;
    // Read once before the walk, as it is the same for every member without a time of its own.
    const int64_t stamp = archiveTime(archive);
    return walk(archive, [&](const MemberInfo& info, Reader& reader) {
        if (!info.regular || !isSongName(info.name)) return true;
        const std::string base(baseName(info.name));
        if (!isWritableName(base) || folder.size() + 1 + base.size() >= PATH_MAX) return true;
        std::string name;
        {
            // The lock covers only the writing and is released before take() runs. Since lock_ is
            // not recursive, holding it any longer would deadlock a take() that calls another
            // extraction, and would block other threads for as long as take() works.
            std::lock_guard<std::mutex> hold(lock_);
            OutputFolder root;
            // A song that cannot be stored is passed over without a call to take(), and the walk
            // goes on to the next one.
            if (!root.open(folder) ||
                root.storeOwn(kEachPrefix, reader, info.mtime >= 0 ? info.mtime : stamp, name) != Status::ok)
                return true;
        }
        const std::string file = folder + "/" + name;
        const bool more = take(info.name, file);
        ::unlink(file.c_str());
        return more;
    });
}

Extracted ArchiveAccess::extractSong(const std::string& archive, std::string_view member) {
    // The public extract methods only lock and pass on. prepareForPlay calls the Locked forms
    // directly, because locking the mutex twice in one thread is undefined.
    std::lock_guard<std::mutex> hold(lock_);
    return extractLocked(archive, member, Into::song);
}

Extracted ArchiveAccess::extractOwnCopy(const std::string& archive, std::string_view member) {
    std::lock_guard<std::mutex> hold(lock_);
    return extractLocked(archive, member, Into::ownCopy);
}

Extracted ArchiveAccess::extractCompanion(const std::string& archive, std::string_view member) {
    std::lock_guard<std::mutex> hold(lock_);
    return extractLocked(archive, member, Into::companion);
}

Extracted ArchiveAccess::extractAll(const std::string& archive) {
    std::lock_guard<std::mutex> hold(lock_);
    return extractAllLocked(archive);
}

Extracted ArchiveAccess::extractLocked(const std::string& archive, std::string_view member, Into into) {
    Extracted result;
    // A fresh Extracted already says unavailable, so this return and the one for a missing
    // temporary folder need not set a status.
    if (!available()) return result;
    std::string folder = trimmed(temp_.tempFolder());
    if (folder.empty()) return result;
    if (!isWritableName(baseName(member))) {
        result.status = Status::refusedName;
        return result;
    }
    const bool companion = into == Into::companion;
    OutputFolder root, ext;
    // EXT is opened but never created here; without it a companion extraction ends in writeFailed.
    if (!root.open(folder) || (companion && !ext.openChild(root, "EXT"))) {
        result.status = Status::writeFailed;
        return result;
    }
    OutputFolder& out = companion ? ext : root;
    std::optional<Found> found;
    result.status = findMember(archive, member, found);
    if (result.status != Status::ok) return result;
    // The stored name may differ in case from the one asked for; the file gets the stored one.
    std::string base(baseName(found->name));
    std::string path = folder + (companion ? "/EXT/" : "/") + base;
    if (!isWritableName(base)) {
        result.status = Status::refusedName;
        return result;
    }
    // PATH_MAX counts the closing NUL, so the longest path that passes has PATH_MAX - 1
    // characters.
    if (path.size() >= PATH_MAX) {
        result.status = Status::tooLong;
        return result;
    }
    size_t index = 0;
    // Stands unless the second pass reaches the chosen index and finds the same name there.
    result.status = Status::notFound;
    Status walked = walk(archive, [&](const MemberInfo& info, Reader& reader) {
        if (index++ != found->index) return true;
        // The file may have been replaced since the first pass.
        if (info.name == found->name && info.regular) {
            const int64_t mtime = info.mtime >= 0 ? info.mtime : archiveTime(archive);
            if (into == Into::ownCopy) {
                std::string name;
                result.status = out.storeOwn(kCopyPrefix, reader, mtime, name);
                // storeOwn picks the file name, so the path built from the member's base name is
                // replaced.
                path = folder + "/" + name;
            } else {
                result.status = out.store(base, reader, mtime);
            }
        }
        return false;
    });
    // A walk that broke off outranks the notFound set above. When the visitor stopped the walk
    // itself, walked is ok and the result of the store remains.
    if (walked != Status::ok) result.status = walked;
    if (result.ok()) result.path = path;
    return result;
}

Extracted ArchiveAccess::extractAllLocked(const std::string& archive) {
    Extracted result;
    if (!available()) return result;
    std::string folder = trimmed(temp_.tempFolder());
    if (folder.empty()) return result;
    OutputFolder root, ext;
    if (!root.open(folder) || !ext.openChild(root, "EXT")) {
        result.status = Status::writeFailed;
        return result;
    }
    std::string path = folder + "/EXT/";
    Status stored = Status::ok;
    int64_t total = 0;
    Status walked = walk(archive, [&](const MemberInfo& info, Reader& reader) {
        std::string_view base = baseName(info.name);
        if (!info.regular || !isWritableName(base)) return true;
        if (path.size() + base.size() >= PATH_MAX) return true;
        // The size from the header is added before the member is written, so the one that crosses
        // the limit is not begun. With members of 200 and 100 MiB, the second brings the total to
        // 300 MiB: the pass ends in tooLarge and the first file stays in T/EXT.
        if (info.size > 0) total += info.size;
        if (total > kMaxAllBytes) {
            stored = Status::tooLarge;
            return false;
        }
        stored = ext.store(base, reader, info.mtime >= 0 ? info.mtime : archiveTime(archive));
        return stored == Status::ok;
    });
    // Damage found by the walk comes first; otherwise stored tells whether a store or the size
    // limit ended the pass.
    result.status = walked != Status::ok ? walked : stored;
    if (result.ok()) result.path = path;
    return result;
}

void ArchiveAccess::releaseSong(const std::string& path) noexcept {
    try {
        std::string folder = trimmed(temp_.tempFolder());
        // A cheap first test on the text alone; the folders themselves are compared further down.
        if (folder.empty() || path.size() <= folder.size() || !startsWithNoCase(path, folder)) return;
        // Beyond the prefix test: the file's own folder must be T or T/EXT itself, so a path
        // that only looks alike (another case, "..", a sibling "T2") deletes nothing.
        size_t slash = path.rfind('/');
        if (slash == std::string::npos) return;
        std::string name = path.substr(slash + 1);
        std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        std::lock_guard<std::mutex> hold(lock_);
        OutputFolder root, ext, dir;
        if (!root.open(folder) || !dir.open(parent)) return;
        // The result may be ignored: if EXT does not open, ext holds no descriptor and its
        // isFolder answers false.
        ext.openChild(root, "EXT");
        if (root.isFolder(dir.fd()) || ext.isFolder(dir.fd())) dir.removeFile(name);
    } catch (...) {
        // Out of memory: nothing is deleted.
    }
}

void ArchiveAccess::emptyCompanionFolder() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    emptyCompanionFolderLocked();
}

void ArchiveAccess::emptyCompanionFolderLocked() noexcept {
    try {
        // An empty folder needs no test of its own, since open refuses an empty path.
        std::string folder = trimmed(temp_.tempFolder());
        OutputFolder root, ext;
        if (root.open(folder) && ext.openChild(root, "EXT")) ext.removeFiles();
    } catch (...) {
    }
}

Extracted ArchiveAccess::prepareForPlay(std::string_view itemPath) {
    std::optional<MemberPath> split = splitItemPath(itemPath);
    // An ordinary path is handed back even when archive support is off, and whether the file
    // exists is not looked at.
    if (!split) return Extracted{Status::ok, std::string(itemPath)};
    if (!available()) return Extracted{};
    // Held from the emptying to the last extraction, so no other extraction through this object
    // can put files into T/EXT in between. findCompanions takes no lock and can therefore be
    // called inside.
    std::lock_guard<std::mutex> hold(lock_);
    emptyCompanionFolderLocked();
    // Keeps the member's folder: "disc/song.mid" gives "disc/song", so only companions in the
    // song's own folder are looked for.
    std::string_view base = stem(split->member);
    Companions companions = findCompanions(split->archive, base);
    if (companions.mask & kCompanionWrd) {
        Extracted all = extractAllLocked(split->archive);
        if (!all.ok()) return all;
        // Two members may share a base name; the song itself must be the one that stays.
        return extractLocked(split->archive, split->member, Into::companion);
    }
    if (companions.mask & kCompanionGsd) {
        // At most one of the two is extracted, .gsd before .cm6. The result is dropped on purpose:
        // a song whose companion fails is still prepared.
        extractLocked(split->archive, std::string(base) + ".gsd", Into::companion);
    } else if (companions.mask & kCompanionCm6) {
        extractLocked(split->archive, std::string(base) + ".cm6", Into::companion);
    }
    return extractLocked(split->archive, split->member, Into::companion);
}

}  // namespace vorla::archive
