// The frame around a list window: it lays the list out, paints the column title strip (border
// dragging with an inverted resize line, sorting by a click on a title) and carries the
// horizontal scroll bar that scrolls both lists of the main frame together.
#pragma once

#include <QFrame>
#include <QPointer>

#include "app/library/list_view_frame.h"

class QScrollBar;

namespace vorla {

class ListWindow;
class ResizeLine;

class ListFrame final : public QFrame {
    Q_OBJECT
public:
    // Takes list as its child. titleStrip: the column titles above the list; scrollBar: the
    // horizontal scroll bar below it.
    ListFrame(ListWindow* list, bool titleStrip, bool scrollBar, QWidget* parent = nullptr);

    ListWindow* list() const noexcept { return list_; }
    // The file list's frame mirrors its resize line into the play list's frame and lays it out
    // after itself; the play list's frame takes the file list's widths and scrolls it along.
    void setPlayListFrame(ListFrame* frame) noexcept { playListFrame_ = frame; }
    void setFileListFrame(ListFrame* frame) noexcept { fileListFrame_ = frame; }

    // The layout of the frame (after a size change, a column width change or a new font); the
    // file list's frame then lays out the play list's frame.
    void layoutFrame();
    int minimumFrameHeight() const noexcept { return minimumHeight_; }
    int stripHeight() const noexcept { return stripHeight_; }
    int horizontalOffset() const noexcept { return offset_; }
    const HorizontalScroll& scrollState() const noexcept { return scroll_; }
    QScrollBar* scrollBar() const noexcept { return bar_; }
    // Scrolls both frames' columns to x (kept within the largest offset by the caller).
    void scrollTo(int x);

    // The resize line drawn at x in frame coordinates (-1 removes it).
    void setResizeLine(int x);
    int resizeLine() const noexcept;
    int pressedTitle() const noexcept { return pressed_; }
    bool titleDrawnPressed() const noexcept { return drawnPressed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<int> widths() const;
    bool inStrip(const QPoint& p) const;
    int stripX(const QPoint& p) const;
    void mirrorLine(int x);
    void afterSort();
    // The play list's frame is laid out once the pending size changes of the main frame are
    // done, so that it sees both frames at their new widths.
    void schedulePlayListLayout();
    void layoutSelf();

    ListWindow* list_;
    bool hasStrip_;
    QScrollBar* bar_ = nullptr;
    ResizeLine* line_;
    QPointer<ListFrame> playListFrame_;
    QPointer<ListFrame> fileListFrame_;
    HorizontalScroll scroll_;
    int offset_ = 0;
    int stripHeight_ = 0;
    int barHeight_ = 0;
    int minimumHeight_ = 24;
    ColumnResize resize_;
    int pressed_ = -1;
    bool drawnPressed_ = false;
    bool laying_ = false;
    bool playListLayoutPending_ = false;
};

}  // namespace vorla
