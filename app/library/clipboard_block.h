// The "VorlaMidiFileInfo" block the lists exchange through the clipboard (little-endian):
//   u16 record count, then the records, each
//   u16 record size (38 + P + T), u16 P (path length + 1), u16 T (title length + 1),
//   32 bytes mode name as the item holds it, the path and its zero, the title and its zero.
// Time, volume and a custom mode are not carried.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/song_item.h"

namespace vorla {

inline constexpr size_t kClipboardRecordHeader = 38;
inline constexpr size_t kClipboardMaxRecords = 0xFFFF;

struct ClipboardRecord {
    std::string path;
    std::string title;
    ModeNameBytes modeName{};
};

struct ClipboardBlock {
    size_t count = 0;
    std::string records;  // the records' bytes, one after another
};

// Appends one record for item; false (records unchanged) when its size does not fit 16 bits.
bool appendClipboardRecord(std::string& records, const SongItem& item);
// The whole block; nullopt for more than 65535 records.
std::optional<std::string> encodeClipboardBlock(const ClipboardBlock& block);
// The records of a block; nullopt when a record runs past the block, its sizes disagree, or it
// lacks a zero byte. Bytes after the last record are ignored.
std::optional<ClipboardBlock> parseClipboardBlock(std::string_view data);
std::optional<std::vector<ClipboardRecord>> decodeClipboardBlock(std::string_view data);

}  // namespace vorla
