/*
 * Surrounds a list with a clickable title strip and an optional scroll bar, and keeps two linked
 * frames in step. Layout runs from the file list's frame to the play list's, which copies the
 * column widths before it places its own list. Scrolling runs the other way, since scrollTo()
 * passes the offset on to the file list's frame. A left press in the strip starts either a border
 * drag, kept in resize_, or a title press, kept in pressed_, and later moves and the release
 * follow whichever of the two is active.
 */
#include "app/library/windows/list_frame.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "app/library/windows/list_fonts.h"
#include "app/library/windows/list_window.h"

namespace vorla {

// A 1-pixel vertical line over the whole frame, drawn by inverting what lies beneath, so that it
// shows on any colours.
class ResizeLine final : public QWidget {
public:
    explicit ResizeLine(QWidget* parent) : QWidget(parent) {
        // The widget covers the whole frame, so without this it would swallow the clicks meant for
        // the strip and the list.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    int x() const noexcept { return x_; }
    void setX(int x) {
        if (x == x_) return;
        const int old = x_;
        x_ = x;
        // Both places are repainted: the old one so that its inverted pixels return to what lies
        // beneath, the new one to show the line.
        if (old >= 0) update(old, 0, 1, height());
        if (x_ >= 0) {
            raise();
            update(x_, 0, 1, height());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (x_ < 0) return;
        QPainter painter(this);
        // This operation inverts the destination and ignores the source, so the black of the fill
        // never shows.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(x_, 0, 1, height(), Qt::black);
    }

private:
    int x_ = -1;
};

ListFrame::ListFrame(ListWindow* list, bool titleStrip, bool scrollBar, QWidget* parent)
    : QFrame(parent), list_(list), hasStrip_(titleStrip), line_(new ResizeLine(this)) {
    setObjectName(QStringLiteral("ListFrame"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    list_->setParent(this);
    if (scrollBar) {
        bar_ = new QScrollBar(Qt::Horizontal, this);
        bar_->setSingleStep(kScrollLine);
        barHeight_ = bar_->sizeHint().height();
        bar_->hide();
        connect(bar_, &QScrollBar::valueChanged, this,
                [this](int value) { scrollTo(scroll_.apply(ScrollAction::Thumb, value)); });
    }
    connect(list_, &ListWindow::needsLayout, this, [this] { layoutFrame(); });
    // The list reports growth from inside its own resize, which may be part of a running
    // layoutSelf(). The play list's frame is therefore queued instead of being laid out at once.
    connect(list_, &ListWindow::columnsGrew, this, [this] {
        update();
        schedulePlayListLayout();
    });
    // The line was created first, so the list and the bar would otherwise be stacked above it and
    // hide it.
    line_->raise();
    layoutFrame();
}

std::vector<int> ListFrame::widths() const { return list_->columnWidths(); }

void ListFrame::layoutFrame() {
    layoutSelf();
    if (playListFrame_) playListFrame_->layoutFrame();
}

void ListFrame::layoutSelf() {
    // Stops a layout that is triggered from within this one. The flag is cleared only at the end,
    // so an early return added below would block every later layout.
    if (laying_) return;
    laying_ = true;
    const QRect area = contentsRect();
    // The widths have to be taken over before they are summed for the scroll range.
    if (fileListFrame_) list_->setColumnWidths(fileListFrame_->list()->columnWidths());
    int barShown = 0;
    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (bar_) {
        int total = 0;
        for (const int width : widths()) total += width;
        // The list's vertical bar is always shown, so its width does not count as visible: an area
        // of 300 pixels with a 17 pixel bar leaves 283 for columns.
        scroll_.layout(total, area.width() - scrollBarWidth);
        if (scroll_.shown()) {
            bar_->setGeometry(area.left(), area.bottom() + 1 - barHeight_, area.width() - scrollBarWidth, barHeight_);
            // Changing the range can move the value and emit valueChanged. While blocked, the bar
            // cannot call scrollTo() halfway through, and the final offset is applied once below.
            const QSignalBlocker block(bar_);
            bar_->setRange(0, scroll_.largest());
            bar_->setPageStep(scroll_.visible());
            bar_->setValue(scroll_.offset());
            bar_->show();
            barShown = barHeight_;
        } else {
            bar_->hide();
        }
        // This runs with the bar hidden as well, so the lists also follow when the columns fit
        // again.
        scrollTo(scroll_.offset());
    }
    stripHeight_ = hasStrip_ ? titleStripHeight(list_->fontHeight()) : 0;
    // The list gets what the strip and the bar leave over: 100 pixels less 18 and 17 make 65. A
    // frame smaller than both gives a height of 0, not a negative one.
    list_->setGeometry(area.left(), area.top() + stripHeight_, area.width(),
                       std::max(0, area.height() - barShown - stripHeight_));
    minimumHeight_ = ::vorla::minimumFrameHeight(bar_ ? barHeight_ : 0, stripHeight_);
    line_->setGeometry(rect());
    list_->viewport()->update();
    update();
    laying_ = false;
}

void ListFrame::schedulePlayListLayout() {
    // Several requests made before the event loop runs again end in a single layout.
    if (!playListFrame_ || playListLayoutPending_) return;
    playListLayoutPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            playListLayoutPending_ = false;
            // Checked again because the other frame may have been destroyed while the call was
            // queued.
            if (playListFrame_) playListFrame_->layoutFrame();
        },
        Qt::QueuedConnection);
}

void ListFrame::scrollTo(int x) {
    offset_ = x;
    list_->setHorizontalOffset(x);
    // The list repaints itself on a new offset, so here only the titles need painting.
    if (hasStrip_) update(contentsRect().left(), contentsRect().top(), contentsRect().width(), stripHeight_);
    if (fileListFrame_) fileListFrame_->scrollTo(x);
}

void ListFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutSelf();
    schedulePlayListLayout();
}

void ListFrame::setResizeLine(int x) { line_->setX(x); }
int ListFrame::resizeLine() const noexcept { return line_->x(); }

void ListFrame::mirrorLine(int x) {
    setResizeLine(x);
    if (playListFrame_) playListFrame_->setResizeLine(x);
}

// -- title strip

void ListFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect area = contentsRect();
    QPainter painter(this);
    const QPalette& palette = this->palette();
    const QColor face = palette.color(QPalette::Button);
    // The bar ends one vertical bar's width before the right edge, and the corner left over is
    // filled here.
    if (bar_ && scroll_.shown()) {
        const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        painter.fillRect(area.right() + 1 - scrollBarWidth, area.bottom() + 1 - barHeight_, scrollBarWidth, barHeight_,
                         face);
    }
    if (!hasStrip_) return;
    painter.setClipRect(QRect(area.left(), area.top(), area.width(), stripHeight_));
    painter.fillRect(QRect(area.left(), area.top(), area.width(), stripHeight_), face);
    painter.setFont(list_->listFont());
    const int baseline = 2 + QFontMetrics(list_->listFont()).ascent();
    // Cells start left of the area when scrolled: with an offset of 30 and widths of 100 and 50,
    // they begin at -30 and 70 from the left edge.
    int x = area.left() - offset_;
    const auto& columns = list_->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const QRect cell(x, area.top(), columns[i].width, stripHeight_);
        const bool pressed = i == pressed_ && drawnPressed_;
        if (pressed) {
            painter.fillRect(cell, face);
            painter.setPen(palette.color(QPalette::Dark));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        } else {
            qDrawWinButton(&painter, cell, palette, false, nullptr);
        }
        painter.save();
        // Setting a clip replaces the old one, so the cell is intersected with the strip first.
        // Long titles are then cut at their cell, and restore() brings the strip's clip back for
        // the next column.
        painter.setClipRect(cell.intersected(painter.clipBoundingRect().toRect()));
        painter.setPen(palette.color(QPalette::ButtonText));
        const int shift = pressed ? 1 : 0;
        painter.drawText(cell.left() + 4 + shift, cell.top() + baseline + shift,
                         QString::fromUtf8(columnName(columns[i].kind).data(),
                                           static_cast<qsizetype>(columnName(columns[i].kind).size())));
        painter.restore();
        x += columns[i].width;
    }
    // One blank button fills the strip after the last column. It reaches 2 pixels past the right
    // edge, where the clip cuts off its border.
    qDrawWinButton(&painter, QRect(x, area.top(), area.right() + 3 - x, stripHeight_), palette, false, nullptr);
}

bool ListFrame::inStrip(const QPoint& p) const {
    const QRect area = contentsRect();
    return hasStrip_ && p.y() >= area.top() && p.y() < area.top() + stripHeight_ && p.x() >= area.left() &&
           p.x() <= area.right();
}

// The column helpers count x from the left of the contents, while the resize line uses frame
// coordinates. That is why the handlers add contentsRect().left() back for mirrorLine().
int ListFrame::stripX(const QPoint& p) const { return p.x() - contentsRect().left(); }

void ListFrame::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !inStrip(p)) return;
    const std::vector<int> columnWidths = widths();
    // The border is tested first, so a press near one starts a resize and never a sort.
    if (const int column = borderZoneAt(columnWidths, offset_, stripX(p)); column >= 0) {
        resize_ = beginResize(columnWidths, column, offset_);
        mirrorLine(resize_.line + contentsRect().left());
        return;
    }
    pressed_ = titleCellAt(columnWidths, offset_, stripX(p));
    drawnPressed_ = pressed_ >= 0;
    update();
}

void ListFrame::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (resize_.column >= 0) {
        resize_.follow(stripX(p));
        mirrorLine(resize_.line + contentsRect().left());
        return;
    }
    if (pressed_ >= 0) {
        // As with a push button, the title pops up when the pointer leaves it and goes down again
        // on return; pressed_ itself stays until the release.
        const bool over = inStrip(p) && titleCellAt(widths(), offset_, stripX(p)) == pressed_;
        if (over != drawnPressed_) {
            drawnPressed_ = over;
            update();
        }
        return;
    }
    const bool border = inStrip(p) && borderZoneAt(widths(), offset_, stripX(p)) >= 0;
    setCursor(border ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void ListFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (resize_.column >= 0) {
        mirrorLine(-1);
        // Column and width are read out before resize_ is reset, since the reset is also what ends
        // the drag.
        const int column = resize_.column;
        const int width = resize_.width();
        resize_ = ColumnResize{};
        list_->setColumnWidth(column, width);
        // The new width changes the scroll range and must reach the play list's frame too, so a
        // repaint alone would not do.
        layoutFrame();
        return;
    }
    if (pressed_ >= 0) {
        const QPoint p = event->position().toPoint();
        // Sorting needs the release to fall on the title that was pressed; letting go elsewhere
        // cancels the click.
        const bool sorts = drawnPressed_ && inStrip(p) && titleCellAt(widths(), offset_, stripX(p)) == pressed_;
        const int column = pressed_;
        pressed_ = -1;
        drawnPressed_ = false;
        update();
        if (sorts && list_->source()) {
            list_->source()->sortByColumn(static_cast<int>(list_->columns()[column].kind));
            afterSort();
        }
    }
}

// A library list goes through listsChanged(), the same call that its own sort commands end with.
void ListFrame::afterSort() {
    if (auto* library = dynamic_cast<LibraryListWindow*>(list_))
        library->listsChanged();
    else
        list_->rowsChanged();
}

}  // namespace vorla
