/*
 * Computes the main frame's rectangles from plain numbers, without touching a window. layoutFrame
 * limits the separator first, because both lists and the splitter are placed from it, then sets
 * the bars against the right edge.
 */
#include "app/shell/frame_layout.h"

#include <algorithm>

namespace vorla {

int limitSeparator(int separator, int clientHeight, int fileListMinHeight, int playListMinHeight) noexcept {
    // The 8 is the splitter plus the bottom margin. With a height of 200 and a minimum of 60 the
    // limit is 132, so the play list starts at 136 and keeps exactly 60.
    separator = std::min(separator, clientHeight - playListMinHeight - 8);
    return std::max(separator, fileListMinHeight + 4);
}

FrameLayout layoutFrame(int clientWidth, int clientHeight, int separator, int fileListMinHeight, int playListMinHeight,
                        int barWidth, int transportBarHeight, int buttonBarHeight) noexcept {
    FrameLayout layout;
    layout.separator = limitSeparator(separator, clientHeight, fileListMinHeight, playListMinHeight);
    // The lists end 8 pixels left of the bars; a window too narrow gives width 0, not a negative
    // one.
    const int listWidth = std::max(0, clientWidth - barWidth - 12 - kFrameMargin);
    layout.fileList = {kFrameMargin, kFrameMargin, listWidth, std::max(0, layout.separator - kFrameMargin)};
    layout.splitter = {kFrameMargin, layout.separator, listWidth, kSplitterHeight};
    const int playTop = layout.separator + kSplitterHeight;
    layout.playList = {kFrameMargin, playTop, listWidth, std::max(0, clientHeight - kFrameMargin - playTop)};
    const int barX = clientWidth - barWidth - kFrameMargin;
    layout.transportBar = {barX, kFrameMargin, barWidth, transportBarHeight};
    layout.buttonBar = {barX, clientHeight - kFrameMargin - buttonBarHeight, barWidth, buttonBarHeight};
    return layout;
}

int listFrameMinHeight(int stripHeight, int scrollBarHeight) noexcept { return scrollBarHeight + stripHeight + 24; }

}  // namespace vorla
