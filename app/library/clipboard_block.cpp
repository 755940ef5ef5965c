/*
 * Packs songs into a block of bytes for the clipboard and unpacks them again. A block is a 16-bit
 * record count followed by the records, each with its sizes and mode name in a header, then path
 * and title. appendClipboardRecord builds the records one by one and encodeClipboardBlock puts the
 * count in front. Reading goes through parseClipboardBlock, which checks each record before
 * decodeClipboardBlock copies the fields out.
 */
#include "app/library/clipboard_block.h"

#include <cstring>

namespace vorla {
namespace {

void putU16(std::string& out, size_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

size_t getU16(std::string_view data, size_t at) noexcept {
    return static_cast<unsigned char>(data[at]) | static_cast<size_t>(static_cast<unsigned char>(data[at + 1])) << 8;
}

// One record at data[at]; its size, or 0 when it is malformed.
size_t readRecord(std::string_view data, size_t at, ClipboardRecord* record) {
    // The subtraction needs at to be no greater than the data's size. The callers keep to this, as
    // they advance only by sizes that were found to fit.
    if (data.size() - at < kClipboardRecordHeader) return 0;
    const size_t size = getU16(data, at);
    const size_t pathField = getU16(data, at + 2);
    const size_t titleField = getU16(data, at + 4);
    // The three sizes must agree: path "a.mid" and title "Hi" take 6 and 3 bytes with their null
    // characters, so size must be the header plus 9. A field of 0 has no room for its null.
    if (pathField == 0 || titleField == 0 || size != kClipboardRecordHeader + pathField + titleField) return 0;
    if (data.size() - at < size) return 0;
    std::string_view path = data.substr(at + kClipboardRecordHeader, pathField);
    std::string_view title = data.substr(at + kClipboardRecordHeader + pathField, titleField);
    size_t pathEnd = path.find('\0');
    size_t titleEnd = title.find('\0');
    if (pathEnd == std::string_view::npos || titleEnd == std::string_view::npos) return 0;
    if (record) {
        record->path = std::string(path.substr(0, pathEnd));
        record->title = std::string(title.substr(0, titleEnd));
        std::memcpy(record->modeName.data(), data.data() + at + 6, kModeNameSize);
    }
    return size;
}

}  // namespace

bool appendClipboardRecord(std::string& records, const SongItem& item) {
    const size_t pathField = item.path().size() + 1;
    const size_t titleField = item.title().size() + 1;
    const size_t size = kClipboardRecordHeader + pathField + titleField;
    // The size is stored in 16 bits. It is checked before anything is written, so a refused song
    // leaves records unchanged.
    if (size > 0xFFFF) return false;
    records.reserve(records.size() + size);
    putU16(records, size);
    putU16(records, pathField);
    putU16(records, titleField);
    records.append(item.modeNameBytes().data(), kModeNameSize);
    records.append(item.path());
    records += '\0';
    records.append(item.title());
    records += '\0';
    return true;
}

std::optional<std::string> encodeClipboardBlock(const ClipboardBlock& block) {
    if (block.count > kClipboardMaxRecords) return std::nullopt;
    std::string out;
    out.reserve(2 + block.records.size());
    putU16(out, block.count);
    out += block.records;
    return out;
}

std::optional<ClipboardBlock> parseClipboardBlock(std::string_view data) {
    if (data.size() < 2) return std::nullopt;
    ClipboardBlock block;
    block.count = getU16(data, 0);
    size_t at = 2;
    for (size_t i = 0; i < block.count; ++i) {
        size_t size = readRecord(data, at, nullptr);
        if (size == 0) return std::nullopt;
        at += size;
    }
    // Bytes after the last counted record are dropped, and a count of 0 gives empty records.
    block.records = std::string(data.substr(2, at - 2));
    return block;
}

std::optional<std::vector<ClipboardRecord>> decodeClipboardBlock(std::string_view data) {
    auto block = parseClipboardBlock(data);
    if (!block) return std::nullopt;
    std::vector<ClipboardRecord> records(block->count);
    size_t at = 0;
    // The offset starts at 0 because the block's records no longer include the count. The same
    // bytes passed the check in parseClipboardBlock, so each call returns a real size.
    for (ClipboardRecord& record : records) at += readRecord(block->records, at, &record);
    return records;
}

}  // namespace vorla
