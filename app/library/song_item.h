// One song of the library, and the rules for its path: an archive member is written
// "<archive path>/<member name>", the archive part ending at the first ".lzh/" (any case).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/archive/archive_names.h"
#include "shared/mode_table.h"

namespace vorla {

inline constexpr size_t kModeNameSize = 32;  // 31 bytes and the terminating zero
inline constexpr std::string_view kCustomModeName = "<CUSTOM>";
inline constexpr int32_t kUnknownTime = -1;
inline constexpr int32_t kFullVolume = 100;

using ModeNameBytes = std::array<char, kModeNameSize>;

// name cut to 31 bytes (never inside a CP932 double-byte character), zero-filled.
ModeNameBytes makeModeName(std::string_view name) noexcept;
// The one copy of these 32 bytes that every item with them points at; it lives as long as the
// process (a list holds a handful of distinct names). Safe from any thread.
const ModeNameBytes& sharedModeName(const ModeNameBytes& bytes);

class SongItem {
public:
    // An empty item (the list-file reader fills in every field).
    SongItem();
    SongItem(std::string path, std::string title);
    // All 32 bytes of the mode name are copied.
    SongItem(std::string path, std::string title, const ModeNameBytes& modeName);
    // A copy has its own copy of the custom mode.
    SongItem(const SongItem& other);
    SongItem& operator=(const SongItem& other);
    ~SongItem();

    const std::string& path() const noexcept { return path_; }
    // Only for an item that is not in a file list (the path is its key there).
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& title() const noexcept { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // Whole seconds, -1 when not known. The background length worker may store it from its own
    // thread, so it is atomic.
    int32_t time() const noexcept { return time_.load(std::memory_order_relaxed); }
    void setTime(int32_t seconds) noexcept {
        time_.store(seconds < 0 ? kUnknownTime : seconds, std::memory_order_relaxed);
    }
    // Stores seconds only while the time is still unknown; false when it was known meanwhile.
    bool setTimeIfUnknown(int32_t seconds) noexcept;

    int32_t volume() const noexcept { return volume_; }  // percent, 0..100
    void setVolume(int32_t percent) noexcept;

    const ModeNameBytes& modeNameBytes() const noexcept { return *modeName_; }
    std::string_view modeName() const noexcept;
    void setModeName(std::string_view name) { modeName_ = &sharedModeName(makeModeName(name)); }
    void setModeNameBytes(const ModeNameBytes& bytes) { modeName_ = &sharedModeName(bytes); }
    // The mode name is "<CUSTOM>" (any case).
    bool hasCustomModeName() const noexcept;

    // The private mode; present only for "<CUSTOM>" (the list-file reader and the properties
    // dialog attach it).
    const ModeRecord* customMode() const noexcept { return customMode_.get(); }
    ModeRecord* customMode() noexcept { return customMode_.get(); }
    void setCustomMode(std::unique_ptr<ModeRecord> mode) noexcept { customMode_ = std::move(mode); }
    // Takes a detected mode: the private mode is discarded and the name copied.
    void setDetectedMode(const ModeRecord& mode);

    // Unique for the life of the process (copies get their own); the length worker finds the item
    // again by it.
    uint64_t serial() const noexcept { return serial_; }

private:
    std::string path_;
    std::string title_;
    std::atomic<int32_t> time_{kUnknownTime};
    int32_t volume_ = kFullVolume;
    // Songs share a few mode names: each item points at one shared copy of its 32 bytes.
    const ModeNameBytes* modeName_;
    std::unique_ptr<ModeRecord> customMode_;
    uint64_t serial_;
};

struct ArchiveMember {
    std::string archive;  // the archive's path, ending in ".lzh" (any case)
    std::string member;   // the member's name inside it
};

// The archive and member of an archive member's path; nullopt for an ordinary path.
std::optional<ArchiveMember> splitArchivePath(std::string_view path);
inline bool isArchiveMemberPath(std::string_view path) { return splitArchivePath(path).has_value(); }
std::string joinArchivePath(std::string_view archive, std::string_view member);

// The text after the last '/' (a member's name, or the file name with its extension).
using archive::displayName;

// The file whose existence decides whether a song is still there: the archive for a member,
// else the path.
std::string existenceFile(std::string_view path);

// The folder of a song: the path up to its last '/' (for a member: the archive's folder).
std::string SongFolder(std::string_view path);

}  // namespace vorla
