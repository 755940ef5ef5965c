/*
 * Turns a column mask into list columns, sizes them, and makes the cell texts of a song. One table
 * ties each kind to its title and settings key, and both the lookups and the mask walk depend on
 * its order. Columns leave columnsForMask with width 0. readColumnWidths falls back on the widths
 * already in the columns, so setDefaultWidths has to run before it for a missing key to give a
 * sensible width.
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

// The entry at index n must hold the kind of value n + 1, since info() finds it by index alone.
constexpr KindInfo kKinds[] = {
    {ColumnKind::FileName, "ファイル名", "wFilename"},
    {ColumnKind::Title, "タイトル", "wTitle"},
    {ColumnKind::Mode, "モード", "wMode"},
    {ColumnKind::Time, "TIME", "wTime"},
    {ColumnKind::Volume, "VOL", "wVolume"},
};

const KindInfo& info(ColumnKind kind) noexcept {
    // A value outside 1 to 5 takes the nearest entry (0 reads as FileName, 9 as Volume), so the
    // index stays inside the table.
    const int index = std::clamp(static_cast<int>(kind), 1, 5) - 1;
    return kKinds[index];
}

}  // namespace

std::string_view columnName(ColumnKind kind) noexcept { return info(kind).name; }
std::string_view columnWidthKey(ColumnKind kind) noexcept { return info(kind).widthKey; }

std::vector<ListColumn> columnsForMask(int mask) {
    std::vector<ListColumn> columns;
    for (const KindInfo& kind : kKinds) {
        // Kind k is tested at bit k - 1: mask 15 gives file name, title, mode and time, while
        // volume needs 16. Higher bits are ignored.
        if (mask & (1 << (static_cast<int>(kind.kind) - 1)))
            columns.push_back({kind.kind, 0, kind.kind == ColumnKind::Title});
    }
    return columns;
}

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
    // This needs a second pass because the growing column takes what the finished sum leaves:
    // window 500, others 300 and bar 16 give 180.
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
        // Clamping in 64 bits before the cast keeps a huge stored number from wrapping to a
        // negative width. The fallback is clamped too, so an unset width of 0 becomes 10.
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
    // 125 is shown as " 2:05", and 4000 is cut to 3600 and shown as "60:00".
    const long shown = std::min(seconds, kLongestShownTime);
    char text[16];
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
    // Reached only by a value outside the five kinds, which gives an empty cell here, not the
    // nearest kind as in info().
    return {};
}

}  // namespace vorla
