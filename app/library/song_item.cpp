/*
 * Implements the song record that both lists work with: path, title, time, volume, mode name and
 * an optional private mode. Mode names are interned, so an item holds a pointer to a shared block
 * that is never freed and copying the pointer is enough. Each constructed item draws a new serial,
 * and the time is atomic because another thread may store it. The functions at the end take song
 * paths apart into archive, member and folder.
 */
#include "app/library/song_item.h"

#include <cstring>
#include <mutex>
#include <set>

#include "app/archive/archive_names.h"
#include "app/library/library_text.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// Relaxed order is enough here, since a serial has to be unique but orders no other memory.
std::atomic<uint64_t> nextSerial{1};

const ModeNameBytes kNoModeName{};

}  // namespace

const ModeNameBytes& sharedModeName(const ModeNameBytes& bytes) {
    if (bytes == kNoModeName) return kNoModeName;
    // Set nodes never move and are never erased, so a found name stays valid without the lock.
    // Never destroyed: an item may outlive the end of main (a static list in a test).
    static std::mutex lock;
    static auto* const names = new std::set<ModeNameBytes>();
    const std::lock_guard<std::mutex> hold(lock);
    return *names->insert(bytes).first;
}

ModeNameBytes makeModeName(std::string_view name) noexcept {
    ModeNameBytes bytes{};
    size_t length = 0;
    for (size_t i = 0; i < name.size() && name[i] != '\0';) {
        size_t width = cp932::isLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size() ? 2 : 1;
        // A double-byte character that does not fit is dropped whole: with 30 bytes written, 30 +
        // 2 exceeds 31, so the copy stops and byte 30 stays zero.
        if (length + width > kModeNameSize - 1) break;
        std::memcpy(bytes.data() + length, name.data() + i, width);
        length += width;
        i += width;
    }
    return bytes;
}

SongItem::SongItem() : modeName_(&kNoModeName), serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

SongItem::SongItem(std::string path, std::string title)
    : path_(std::move(path)),
      title_(std::move(title)),
      modeName_(&kNoModeName),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

SongItem::SongItem(std::string path, std::string title, const ModeNameBytes& modeName)
    : path_(std::move(path)),
      title_(std::move(title)),
      modeName_(&sharedModeName(modeName)),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

SongItem::SongItem(const SongItem& other)
    : path_(other.path_),
      title_(other.title_),
      time_(other.time()),
      volume_(other.volume_),
      modeName_(other.modeName_),
      customMode_(other.customMode_ ? std::make_unique<ModeRecord>(*other.customMode_) : nullptr),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

// The target keeps its own serial, so it is still found by the number it had before. The private
// mode is cloned, never shared.
SongItem& SongItem::operator=(const SongItem& other) {
    if (this == &other) return *this;
    path_ = other.path_;
    title_ = other.title_;
    setTime(other.time());
    volume_ = other.volume_;
    modeName_ = other.modeName_;
    customMode_ = other.customMode_ ? std::make_unique<ModeRecord>(*other.customMode_) : nullptr;
    return *this;
}

SongItem::~SongItem() = default;

bool SongItem::setTimeIfUnknown(int32_t seconds) noexcept {
    // The exchange succeeds only while the time is still -1, so a time stored by another thread in
    // between is not overwritten.
    int32_t expected = kUnknownTime;
    return time_.compare_exchange_strong(expected, seconds < 0 ? kUnknownTime : seconds, std::memory_order_relaxed);
}

void SongItem::setVolume(int32_t percent) noexcept {
    volume_ = percent < 0 ? 0 : percent > kFullVolume ? kFullVolume : percent;
}

std::string_view SongItem::modeName() const noexcept {
    // The length is bounded by the array because setModeNameBytes accepts 32 bytes with no
    // terminating zero.
    return std::string_view(modeName_->data(), strnlen(modeName_->data(), modeName_->size()));
}

bool SongItem::hasCustomModeName() const noexcept { return equalIgnoringCase(modeName(), kCustomModeName); }

void SongItem::setDetectedMode(const ModeRecord& mode) {
    customMode_.reset();
    setModeName(std::string_view(mode.Name, strnlen(mode.Name, sizeof mode.Name)));
}

std::optional<ArchiveMember> splitArchivePath(std::string_view path) {
    // Unlike the archive layer's split, "x.lzh/" still names the archive (with no member).
    const size_t end = archive::archiveSeparator(path);
    if (end == std::string_view::npos) return std::nullopt;
    // The slash itself belongs to neither part: "a.lzh/b" splits at 5 into "a.lzh" and "b".
    return ArchiveMember{std::string(path.substr(0, end)), std::string(path.substr(end + 1))};
}

std::string joinArchivePath(std::string_view archive, std::string_view member) {
    std::string path(archive);
    path += '/';
    path += member;
    return path;
}

std::string existenceFile(std::string_view path) {
    if (auto member = splitArchivePath(path)) return member->archive;
    return std::string(path);
}

std::string SongFolder(std::string_view path) {
    std::string file = existenceFile(path);
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return std::string();
    // A file directly under the root has its slash at 0, where substr would give an empty folder
    // instead of "/".
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace vorla
