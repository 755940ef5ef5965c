// The columns of the list windows, their cell texts, and the fonts and colours of the lists as
// the settings keep them (section "File List", numbers as decimal text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/list_looks.h"
#include "app/settings/settings_store.h"

namespace vorla {

class SongItem;

// A column's kind is also the sort key of a click on its title.
enum class ColumnKind : int { FileName = 1, Title = 2, Mode = 3, Time = 4, Volume = 5 };

// "FileListItem": bit 1 file name, 2 title, 4 mode, 8 time, 16 volume; shared by both lists.
inline constexpr int kDefaultFileListItem = 15;
inline constexpr int kMinimumStoredWidth = 10;
inline constexpr int kMinimumGrownWidth = 5;
inline constexpr int kMinimumDefaultTitleWidth = 30;
inline constexpr int32_t kLongestShownTime = 3600;  // seconds: at most "60:00"

struct ListColumn {
    ColumnKind kind;
    int width = 0;  // pixels
    bool grows = false;
};

std::string_view columnName(ColumnKind kind) noexcept;      // UTF-8, as the title strip shows it
std::string_view columnWidthKey(ColumnKind kind) noexcept;  // "wFilename", "wTitle", ...

// The columns of a mask, in kind order, widths not yet set.
std::vector<ListColumn> columnsForMask(int mask);

// Text widths the default column widths are measured from (pixels).
struct ColumnMetrics {
    int systemAverageCharWidth = 0;  // of the system font, not the list font
    int modeTextWidth = 0;           // "GS(SC55map)" in the list font
    int timeTextWidth = 0;           // "00:00"
    int volumeTextWidth = 0;         // "000%"
};

// Default widths of every column; the growing title column takes what is left of windowWidth
// (less the vertical scroll bar and 4 pixels), at least 30.
void setDefaultWidths(std::vector<ListColumn>& columns, const ColumnMetrics& metrics, int windowWidth,
                      int scrollBarWidth);
// The window's width changed by delta: the growing column follows, never below 5 pixels.
void growColumns(std::vector<ListColumn>& columns, int delta);
int totalWidth(const std::vector<ListColumn>& columns) noexcept;

// Widths from the settings (a stored width below 10 is taken as 10; a missing one keeps the
// column's current width), and back.
void readColumnWidths(const SettingsStore& store, std::vector<ListColumn>& columns);
void writeColumnWidths(SettingsStore& store, const std::vector<ListColumn>& columns);

// "%2ld:%.2ld" of the time cut to 3600 s; empty for an unknown (negative) time.
std::string formatTime(int32_t seconds);
// "%3d%%".
std::string formatVolume(int32_t percent);

// The bytes a cell shows: the display name (path bytes), the title and the mode name (CP932),
// time and volume (ASCII).
std::string cellText(const SongItem& item, ColumnKind kind);

}  // namespace vorla
