/*
 * Turns a column mask into the column vector that the width functions then change in place.
 * columnsForMask creates it with zero widths, setDefaultWidths fills them in, and readColumnWidths
 * replaces them where the settings hold a value. That order matters, because the read falls back
 * to the current width. Cell texts are formatted from an item and a kind without any shared state.
 * Fonts and colours take a separate path, in which each stored number is checked on its own, so
 * one bad entry falls back alone.
 */
#include "app/library/list_columns.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "app/library/song_item.h"
#include "app/library/vorla_doc.h"
#include "shared/cp932.h"

namespace vorla {

namespace {

struct KindInfo {
    ColumnKind kind;
    std::string_view name;
    std::string_view widthKey;
};

// Must stay in enum order without gaps: info() indexes it by value minus one, and columnsForMask
// takes its column order from it.
constexpr KindInfo kKinds[] = {
    {ColumnKind::FileName, "ファイル名", "wFilename"},
    {ColumnKind::Title, "タイトル", "wTitle"},
    {ColumnKind::Mode, "モード", "wMode"},
    {ColumnKind::Time, "TIME", "wTime"},
    {ColumnKind::Volume, "VOL", "wVolume"},
};

// The clamp keeps a value outside the enum from indexing past the table: 0 gives FileName and 9
// gives Volume.
const KindInfo& info(ColumnKind kind) noexcept {
    const int index = std::clamp(static_cast<int>(kind), 1, 5) - 1;
    return kKinds[index];
}

constexpr std::string_view kDefaultListFace = "ＭＳ Ｐゴシック";
constexpr int32_t kDefaultListHeight = -12;

}  // namespace

std::string_view columnName(ColumnKind kind) noexcept { return info(kind).name; }
std::string_view columnWidthKey(ColumnKind kind) noexcept { return info(kind).widthKey; }

std::vector<ListColumn> columnsForMask(int mask) {
    std::vector<ListColumn> columns;
    for (const KindInfo& kind : kKinds) {
        // Bit n - 1 selects kind n, so mask 15 (1 + 2 + 4 + 8) yields every column but the volume.
        // Higher bits are ignored, and a mask of 0 gives an empty vector.
        if (mask & (1 << (static_cast<int>(kind.kind) - 1)))
            columns.push_back({kind.kind, 0, kind.kind == ColumnKind::Title});
    }
    return columns;
}

// Needs two passes, since the title's width depends on the columns after it as well as those
// before. With others at 224, a 400 pixel window and a 16 pixel scroll bar, the title gets 400 -
// 224 - 16 - 4 = 156.
void setDefaultWidths(std::vector<ListColumn>& columns, const ColumnMetrics& metrics, int windowWidth,
                      int scrollBarWidth) {
    int others = 0;
    for (ListColumn& column : columns) {
        switch (column.kind) {
        case ColumnKind::FileName: column.width = 14 * metrics.systemAverageCharWidth; break;
        case ColumnKind::Mode: column.width = metrics.modeTextWidth + 8; break;
        case ColumnKind::Time: column.width = metrics.timeTextWidth + 8; break;
        case ColumnKind::Volume: column.width = metrics.volumeTextWidth + 8; break;
        case ColumnKind::Title: break;
        }
        if (!column.grows) others += column.width;
    }
    for (ListColumn& column : columns) {
        if (column.grows) column.width = std::max(kMinimumDefaultTitleWidth, windowWidth - others - scrollBarWidth - 4);
    }
}

void growColumns(std::vector<ListColumn>& columns, int delta) {
    for (ListColumn& column : columns) {
        if (column.grows) column.width = std::max(kMinimumGrownWidth, column.width + delta);
    }
}

int totalWidth(const std::vector<ListColumn>& columns) noexcept {
    int total = 0;
    for (const ListColumn& column : columns) total += column.width;
    return total;
}

void readColumnWidths(const SettingsStore& store, std::vector<ListColumn>& columns) {
    for (ListColumn& column : columns) {
        const int64_t stored = store.readNumber(kFileListSection, columnWidthKey(column.kind), column.width);
        // Clamped while still 64 bits wide, so that a huge stored number cannot wrap in the cast
        // to int. The fallback passes through here too: a column whose width is still 0 comes out
        // as 10.
        const int64_t limited = std::clamp<int64_t>(stored, kMinimumStoredWidth, std::numeric_limits<int>::max());
        column.width = static_cast<int>(limited);
    }
}

void writeColumnWidths(SettingsStore& store, const std::vector<ListColumn>& columns) {
    for (const ListColumn& column : columns)
        store.writeNumber(kFileListSection, columnWidthKey(column.kind), column.width);
}

std::string formatTime(int32_t seconds) {
    if (seconds < 0) return {};
    const long shown = std::min(seconds, kLongestShownTime);
    char text[16];
    // 185 seconds give " 3:05": the minutes are padded with a blank, the seconds with a zero.
    std::snprintf(text, sizeof text, "%2ld:%.2ld", shown / 60, shown % 60);
    return text;
}

std::string formatVolume(int32_t percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(percent));
    return text;
}

std::string cellText(const SongItem& item, ColumnKind kind) {
    switch (kind) {
    case ColumnKind::FileName: return std::string(displayName(item.path()));
    case ColumnKind::Title: return item.title();
    case ColumnKind::Mode: return std::string(item.modeName());
    case ColumnKind::Time: return formatTime(item.time());
    case ColumnKind::Volume: return formatVolume(item.volume());
    }
    // Reached only by a value outside the enum, which gives an empty cell here, while info() would
    // clamp it.
    return {};
}

ListAppearance defaultAppearance(bool playList) {
    ListAppearance appearance;
    appearance.font = {std::string(kDefaultListFace), kDefaultListHeight, 400, 0};
    appearance.colours.background = colourValue(0, 0, 0);
    appearance.colours.selectedBackground = colourValue(50, 50, 100);
    appearance.colours.selectedText = colourValue(255, 255, 255);
    appearance.colours.text = playList ? colourValue(255, 128, 255) : colourValue(128, 255, 128);
    return appearance;
}

std::optional<int64_t> parseStoredDecimal(std::string_view text, int64_t low, int64_t high) {
    // isspace needs a value in the range of unsigned char; a byte above 127 is negative where char
    // is signed.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so a leading plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // stop != end rejects trailing text such as "12px"; a number too large for 64 bits is caught
    // by the error code.
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

namespace {

constexpr int64_t kInt32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32High = std::numeric_limits<int32_t>::max();
// 0x00FFFFFF: three full colour bytes under an empty top byte.
constexpr int64_t kColourHigh = 16777215;

std::string key(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + "_" + std::string(name);
}

// The fallback is returned both for a missing key and for text that parseStoredDecimal rejects; a
// number out of range is not moved to the nearest limit.
int64_t readDecimal(const SettingsStore& store, std::string_view prefix, std::string_view name, int64_t low,
                    int64_t high, int64_t fallback) {
    const std::string k = key(prefix, name);
    if (!store.contains(kFileListSection, k)) return fallback;
    return parseStoredDecimal(store.readText(kFileListSection, k, {}), low, high).value_or(fallback);
}

void writeDecimal(SettingsStore& store, std::string_view prefix, std::string_view name, int64_t value) {
    // Holds any 64-bit number: at most 20 characters with the sign, plus the closing zero.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    store.writeText(kFileListSection, key(prefix, name), text);
}

}  // namespace

ListAppearance readListAppearance(const SettingsStore& store, std::string_view prefix, const ListAppearance& defaults) {
    ListAppearance a = defaults;
    // The name has no range to check, so presence alone decides whether it replaces the default.
    const std::string nameKey = key(prefix, "Name");
    if (store.contains(kFileListSection, nameKey))
        a.font.faceName = cp932::toUtf8(store.readText(kFileListSection, nameKey, {}));
    a.font.height = static_cast<int32_t>(readDecimal(store, prefix, "Height", kInt32Low, kInt32High, a.font.height));
    a.font.weight = static_cast<int32_t>(readDecimal(store, prefix, "Weight", kInt32Low, kInt32High, a.font.weight));
    a.font.italic = static_cast<int32_t>(readDecimal(store, prefix, "Italic", 0, 255, a.font.italic));
    auto colour = [&](std::string_view name, uint32_t fallback) {
        return static_cast<uint32_t>(readDecimal(store, prefix, name, 0, kColourHigh, fallback));
    };
    a.colours.text = colour("ForeColor", a.colours.text);
    a.colours.background = colour("BackColor", a.colours.background);
    a.colours.selectedText = colour("SelForeColor", a.colours.selectedText);
    a.colours.selectedBackground = colour("SelBackColor", a.colours.selectedBackground);
    return a;
}

void writeListAppearance(SettingsStore& store, std::string_view prefix, const ListAppearance& a) {
    store.writeText(kFileListSection, key(prefix, "Name"), cp932::fromUtf8Lossy(a.font.faceName));
    writeDecimal(store, prefix, "Height", a.font.height);
    writeDecimal(store, prefix, "Weight", a.font.weight);
    writeDecimal(store, prefix, "Italic", a.font.italic);
    writeDecimal(store, prefix, "ForeColor", a.colours.text);
    writeDecimal(store, prefix, "BackColor", a.colours.background);
    writeDecimal(store, prefix, "SelForeColor", a.colours.selectedText);
    writeDecimal(store, prefix, "SelBackColor", a.colours.selectedBackground);
}

}  // namespace vorla
