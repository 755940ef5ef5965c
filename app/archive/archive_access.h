// The program's LZH archive operations: listing members, finding a song's companions,
// extracting a song for probing or playing, and preparing an archive song for the engine.
//
// Extracted files go into the engine's temporary folder T (a song copy: T/<base name>;
// companions and whole-archive extractions: T/EXT/<base name>), only under the member's base
// name, never anywhere else; or into a file of the caller's own in T (~copy-..., ~each-...),
// which no other extraction writes, replaces, renames or deletes. The program's threads use
// only the own files and T/EXT, because a base name is shared: two extractions of members of
// the same base name (the same member, too) would write and take each other's file. One lock
// makes the operations that write or delete files exclusive; they are called from the GUI
// thread, the song-preparation thread and the length worker, so those must share one
// ArchiveAccess.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive/archive_reader.h"

namespace vorla {
struct EngineApi;
}

namespace vorla::archive {

// Where the engine keeps its temporary folder.
class TempFolderSource {
public:
    virtual ~TempFolderSource() = default;
    // The folder without a final "/", or empty when there is none.
    virtual std::string tempFolder() const = 0;
};

// The engine's folder through its vorGetTmpDir export; the api stays the caller's.
class EngineTempFolder final : public TempFolderSource {
public:
    explicit EngineTempFolder(const EngineApi& api) : api_(api) {}
    std::string tempFolder() const override;

private:
    const EngineApi& api_;
};

// A folder given by path (the command-line tool, tests).
class FixedTempFolder final : public TempFolderSource {
public:
    explicit FixedTempFolder(std::string path) : path_(std::move(path)) {}
    std::string tempFolder() const override { return path_; }

private:
    std::string path_;
};

struct Extracted {
    Status status = Status::unavailable;
    std::string path;  // the written file (or, for extractAll, T + "/EXT/"); empty on failure
    bool ok() const noexcept { return status == Status::ok; }
};

struct Companions {
    Status status = Status::unavailable;
    unsigned mask = 0;  // kCompanionWrd | kCompanionGsd | kCompanionCm6
};

class ArchiveAccess {
public:
    // temp stays the caller's and must outlive this object.
    explicit ArchiveAccess(const TempFolderSource& temp) : temp_(temp) {}
    ArchiveAccess(const ArchiveAccess&) = delete;
    ArchiveAccess& operator=(const ArchiveAccess&) = delete;

    // Switches archive support on when the LZH library is usable: a libarchive of at least
    // kMinimumVersion with its LHA reader, and a UTF-8 locale for the names.
    bool load();
    void unload() noexcept;
    bool available() const noexcept { return available_.load(); }
    // libarchive's version as major * 1000000 + minor * 1000 + patch.
    static int libraryVersion() noexcept;
    static constexpr int kMinimumVersion = 3001000;
    static bool isUsableVersion(int version) noexcept { return version >= kMinimumVersion; }
    // For the about box: "libarchive: Version 3.6.2", or "libarchive: Not loaded".
    std::string versionText() const;

    // Appends the names of the song members (".mid", ".rcp", ".r36", ".g18", ".g36").
    Status listSongs(const std::string& archive, std::vector<std::string>& names) const;
    // Appends the name of every file member.
    Status listMembers(const std::string& archive, std::vector<std::string>& names) const;
    // The companion kinds among the members named stem + "." + anything (no further folder).
    Companions findCompanions(const std::string& archive, std::string_view stem) const;

    // T/<base name of member>. The member is found by its exact name, else by the first name
    // equal to it without regard to case.
    Extracted extractSong(const std::string& archive, std::string_view member);
    // A new file of the caller's own in T (found as extractSong finds it), never shared with
    // another extraction, whatever the other asks for: for a thread that keeps the file while
    // other threads extract. The caller deletes it (releaseSong, or unlink).
    Extracted extractOwnCopy(const std::string& archive, std::string_view member);
    // T/EXT/<base name of member>.
    Extracted extractCompanion(const std::string& archive, std::string_view member);
    // Every file member into T/EXT (a later member of the same base name wins); path T/EXT/.
    // Members whose base names cannot be written are left out.
    Extracted extractAll(const std::string& archive);
    // Every song member in one pass over the archive (so adding an archive of n members takes
    // time in n, not n squared): each is written to a file of its own in T (as
    // extractOwnCopy's), take(member, file) is called, and the file is deleted when take
    // returns; false from take stops the pass. Members whose base names cannot be written are
    // passed over.
    using TakeExtracted = std::function<bool(const std::string& member, const std::string& file)>;
    Status extractEachSong(const std::string& archive, const TakeExtracted& take);
    // Deletes path when it lies directly in T or T/EXT; anything else is left alone.
    void releaseSong(const std::string& path) noexcept;
    // Deletes every file in T/EXT.
    void emptyCompanionFolder() noexcept;

    // The file the engine should load for an item: an ordinary path as it is; for an archive
    // member, after emptying T/EXT, its companions and then the member itself are extracted
    // there (the whole archive when it holds a .wrd of the song) and T/EXT/<base name> is
    // returned.
    Extracted prepareForPlay(std::string_view itemPath);

private:
    enum class Into { song, companion, ownCopy };
    Extracted extractLocked(const std::string& archive, std::string_view member, Into into);
    Extracted extractAllLocked(const std::string& archive);
    void emptyCompanionFolderLocked() noexcept;

    const TempFolderSource& temp_;
    std::atomic<bool> available_{false};
    std::mutex lock_;
};

}  // namespace vorla::archive
