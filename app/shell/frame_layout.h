// The main frame's client layout: the file list's frame above, a 4-pixel splitter bar, the play
// list's frame below, and the two button bars at the right. Pixels are device-independent.
#pragma once

namespace vorla {

struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LayoutRect&) const = default;
};

inline constexpr int kFrameMargin = 4;
inline constexpr int kSplitterHeight = 4;
inline constexpr int kDefaultSeparator = 100;

// The separator S (the file list area's bottom) kept within what the client height allows: first
// at most clientHeight - playListMinHeight - 8, then at least fileListMinHeight + 4, so the lower
// limit wins when both cannot hold.
int limitSeparator(int separator, int clientHeight, int fileListMinHeight, int playListMinHeight) noexcept;

struct FrameLayout {
    LayoutRect fileList;
    LayoutRect splitter;
    LayoutRect playList;
    LayoutRect transportBar;  // "Play"/"Pause" at the top right
    LayoutRect buttonBar;     // "全選択" .. "演奏開始" at the bottom right
    int separator = 0;        // the limited S
};

// barWidth: the wider of the two button bars; barHeights: their heights.
FrameLayout layoutFrame(int clientWidth, int clientHeight, int separator, int fileListMinHeight, int playListMinHeight,
                        int barWidth, int transportBarHeight, int buttonBarHeight) noexcept;

// A list frame's minimum height: the scroll bar's height when it has one, the title strip and 24.
int listFrameMinHeight(int stripHeight, int scrollBarHeight) noexcept;

}  // namespace vorla
