/*
 * Draws a scrolling list of songs and turns mouse, keyboard and drag events into selection
 * changes, commands and drops. ListWindow reads its rows from a ListSource; an input handler first
 * notes the kind of input in input_, then changes selection_ and calls report(), through which a
 * subclass reacts. LibraryListWindow ties this to one list of a SongLibrary, registers the edit
 * commands and converts rows to and from mime data. Whoever changes the underlying list has to
 * call rowsChanged() or listsChanged() afterwards, so that selection, scroll range and picture
 * follow the new row count.
 */
#include "app/library/windows/list_window.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/library/clipboard_block.h"
#include "app/library/list_view_drop.h"
#include "app/library/song_item.h"
#include "app/library/windows/list_clipboard.h"
#include "app/library/windows/list_fonts.h"
#include "app/widgets/command_menus.h"

namespace vorla {

namespace {

// Rows dragged inside the program: which library, which list, which rows.
constexpr char kRowsMimeType[] = "application/x-vorla-list-rows";

// The library's address serves as the owner mark, so the data has meaning only while that library
// exists in this process. decodeRows reads the fields in the same order and with the same widths:
// owner, kind, count, rows.
QByteArray encodeRows(const SongLibrary& library, ListKind kind, const std::vector<int>& rows) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint64(reinterpret_cast<quintptr>(&library)) << qint32(kind == ListKind::Files ? 0 : 1)
        << qint32(rows.size());
    for (const int row : rows) out << qint32(row);
    return bytes;
}

struct DraggedRows {
    ListKind kind;
    std::vector<int> rows;
};

// Gives nothing when the format is absent, the stream ends early, the count is negative or the
// rows belong to another library; callers then fall back to the uri list. Row numbers are not
// compared with the list's length here.
std::optional<DraggedRows> decodeRows(const SongLibrary& library, const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kRowsMimeType))) return std::nullopt;
    QDataStream in(mime->data(QString::fromLatin1(kRowsMimeType)));
    quint64 owner = 0;
    qint32 kind = 0, count = 0;
    in >> owner >> kind >> count;
    if (in.status() != QDataStream::Ok || owner != quint64(reinterpret_cast<quintptr>(&library)) || count < 0)
        return std::nullopt;
    DraggedRows dragged{kind == 0 ? ListKind::Files : ListKind::Plays, {}};
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = -1;
        in >> row;
        if (in.status() != QDataStream::Ok) return std::nullopt;
        dragged.rows.push_back(row);
    }
    return dragged;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ListWindow

ListWindow::ListWindow(ListSource* source, int columnMask, QWidget* parent)
    : QAbstractScrollArea(parent), source_(source), columns_(columnsForMask(columnMask)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    // The appearance comes before the widths because the default widths are measured with font_.
    setAppearance(defaultAppearance(false));
    setDefaultColumnWidths();
    syncRows();
}

ListWindow::~ListWindow() = default;

void ListWindow::setSource(ListSource* source) {
    source_ = source;
    // syncRows() resizes the selection only when the row count differs, so without this step a new
    // source of equal length would inherit the old selection.
    selection_.resize(0);
    rowsChanged();
}

std::vector<int> ListWindow::columnWidths() const {
    std::vector<int> widths;
    for (const ListColumn& column : columns_) widths.push_back(column.width);
    return widths;
}

void ListWindow::setColumnWidths(const std::vector<int>& widths) {
    // Stops at the shorter of the two lists: surplus widths are ignored and columns without a
    // width keep theirs.
    for (size_t i = 0; i < columns_.size() && i < widths.size(); ++i) columns_[i].width = widths[i];
    viewport()->update();
}

void ListWindow::setColumnWidth(int column, int width) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    columns_[column].width = std::max(0, width);
    viewport()->update();
}

void ListWindow::setDefaultColumnWidths() { measureDefaultWidths(width()); }

void ListWindow::setColumnMask(int mask, int windowWidth) {
    columns_ = columnsForMask(mask);
    measureDefaultWidths(windowWidth);
    emit needsLayout();
}

// The columns for mode, time and volume are sized by sample texts in the list's own font, so this
// depends on font_ being set. The window width is a parameter because a caller may be laying out
// for a width the widget does not have yet.
void ListWindow::measureDefaultWidths(int windowWidth) {
    const QFontMetrics system(QApplication::font());
    const QFontMetrics list(font_);
    ColumnMetrics metrics;
    metrics.systemAverageCharWidth = system.averageCharWidth();
    metrics.modeTextWidth = list.horizontalAdvance(QStringLiteral("GS(SC55map)"));
    metrics.timeTextWidth = list.horizontalAdvance(QStringLiteral("00:00"));
    metrics.volumeTextWidth = list.horizontalAdvance(QStringLiteral("000%"));
    setDefaultWidths(columns_, metrics, windowWidth, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    viewport()->update();
}

void ListWindow::setAppearance(const ListAppearance& appearance) {
    appearance_ = appearance;
    font_ = toQFont(appearance.font);
    const QFontMetrics metrics(font_);
    // These measurements are kept for drawFixedDigits and the row height. They have to be renewed
    // before updateScrollRange(), which divides the viewport by the row height.
    fontHeight_ = metrics.height();
    zeroWidth_ = metrics.horizontalAdvance(QLatin1Char('0'));
    colonWidth_ = metrics.horizontalAdvance(QLatin1Char(':'));
    percentWidth_ = metrics.horizontalAdvance(QLatin1Char('%'));
    updateScrollRange();
    viewport()->update();
    emit needsLayout();
}

void ListWindow::setHorizontalOffset(int offset) {
    if (offset == offset_) return;
    offset_ = offset;
    viewport()->update();
}

int ListWindow::topRow() const { return verticalScrollBar()->value(); }

// Counts whole rows, and at least one, so that the page keys still move in a very low window. A
// viewport of 100 pixels with rows of 16 gives 6.
int ListWindow::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

// Gives -1 above the viewport and below the last row. With rows of 16 pixels and top row 10, y =
// 40 is row 10 + 2 = 12.
int ListWindow::rowAt(int y) const {
    if (y < 0) return -1;
    const int row = topRow() + y / rowHeight();
    return row < rowCount() ? row : -1;
}

// Scrolls no further than needed. With top row 10 and 6 visible rows, row 16 sets the top to 16 -
// 6 + 1 = 11 and so becomes the bottom row; a row already in view moves nothing.
void ListWindow::scrollToRow(int row) {
    if (row < topRow())
        verticalScrollBar()->setValue(row);
    else if (row >= topRow() + visibleRows())
        verticalScrollBar()->setValue(row - visibleRows() + 1);
}

void ListWindow::focusRow(int row) {
    syncRows();
    if (row < 0 || row >= rowCount()) return;
    selection_.selectOnly(row);
    scrollToRow(row);
    viewport()->update();
}

void ListWindow::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int pageRows = std::max(1, viewport()->height() / rowHeight());
    // The last top row is the one that fills the page: 20 rows at 6 a page give 14, showing rows
    // 14 to 19. When everything fits it is 0, and the bar stays visible but disabled.
    const int last = std::max(0, rowCount() - pageRows);
    bar->setRange(0, last);
    bar->setPageStep(pageRows);
    bar->setSingleStep(1);
    bar->setEnabled(last > 0);
}

void ListWindow::syncRows() {
    // The selection is left alone while the count is unchanged, so after a sort the same row
    // numbers stay selected, not the same songs.
    if (selection_.count() != rowCount()) selection_.resize(rowCount());
    updateScrollRange();
}

void ListWindow::rowsChanged() {
    syncRows();
    viewport()->update();
}

void ListWindow::setBulkDeleting(bool deleting) {
    bulkDeleting_ = deleting;
    if (!deleting) rowsChanged();
}

// Row positions are worked out from topRow() at paint time, so a scroll repaints the viewport
// instead of shifting its pixels.
void ListWindow::scrollContentsBy(int, int) { viewport()->update(); }

void ListWindow::resizeEvent(QResizeEvent* event) {
    const int delta = event->size().width() - event->oldSize().width();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    if (!growsWithWindow_) return;
    // While the title width is provisional it is computed afresh from the space the other columns
    // leave: a window of 500 with others at 200 and a scroll bar of 16 gives 500 - 200 - 16 - 4 =
    // 280, if that is not below the minimum. The first resize while visible ends this, and later
    // ones pass on only the difference in width.
    if (titleProvisional_) {
        int others = 0;
        for (const ListColumn& column : columns_) others += column.grows ? 0 : column.width;
        for (ListColumn& column : columns_)
            if (column.grows)
                column.width = std::max(kMinimumDefaultTitleWidth,
                                        width() - others - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4);
        if (isVisible()) titleProvisional_ = false;
        emit columnsGrew();
    } else if (event->oldSize().width() >= 0 && delta != 0) {
        growColumns(columns_, delta);
        emit columnsGrew();
    }
}

// -- painting

void ListWindow::markChanged() {
    // shownMark_ is the marked row as last drawn, so a change of mark repaints just the old and
    // the new row. Either may be -1, which updateRow ignores.
    const int marked = markedRow();
    if (marked == shownMark_) return;
    updateRow(shownMark_);
    updateRow(marked);
    shownMark_ = marked;
}

void ListWindow::updateRow(int row) {
    if (row < 0) return;
    const int top = (row - topRow()) * rowHeight();
    const QRect band(0, top, viewport()->width(), rowHeight());
    if (band.intersects(viewport()->rect())) viewport()->update(band);
}

void ListWindow::paintEvent(QPaintEvent* event) {
    // The source may have changed without notice since the last rowsChanged(), and the loop below
    // asks the selection about rows up to the current count.
    if (selection_.count() != rowCount()) syncRows();
    QPainter painter(viewport());
    const QColor background = toQColor(appearance_.colours.background);
    painter.fillRect(event->rect(), background);
    if (bulkDeleting_) return;
    painter.setFont(font_);
    const int height = rowHeight();
    const int first = topRow() + std::max(0, event->rect().top() / height);
    const int last = std::min(rowCount() - 1, topRow() + event->rect().bottom() / height);
    const bool focused = hasFocus();
    const int marked = markedRow();
    // Only a paint of the whole viewport settles which row is shown as marked. After a partial one
    // the old mark may still be on screen, and markChanged() must still be able to clear it.
    if (QRegion(viewport()->rect()).subtracted(event->region()).isEmpty()) shownMark_ = marked;
    for (int row = first; row <= last; ++row) {
        const SongItem* item = rowItem(row);
        if (!item) continue;
        paintRow(painter, row, *item, (row - topRow()) * height, selection_.isSelected(row),
                 focused && row == selection_.caret(), row == marked);
    }
}

// Advances by a fixed width for digits, colon and percent sign rather than by the drawn glyph, so
// the figures line up from row to row. A space is not drawn but takes a digit's width, and the
// widths come from the regular font, so a bold marked row keeps the same columns.
void ListWindow::drawFixedDigits(QPainter& painter, const QString& text, int x, int y, int maxChars) {
    const QFontMetrics metrics(font_);
    const int baseline = y + metrics.ascent();
    for (int i = 0; i < text.size() && i < maxChars; ++i) {
        const QChar c = text.at(i);
        const int width = c == QLatin1Char(':') ? colonWidth_ : c == QLatin1Char('%') ? percentWidth_ : zeroWidth_;
        if (c != QLatin1Char(' ')) painter.drawText(x, baseline, QString(c));
        x += width;
    }
}

void ListWindow::paintRow(QPainter& painter, int row, const SongItem& item, int top, bool selected, bool focused,
                          bool marked) {
    (void)row;
    const int height = rowHeight();
    if (marked) {
        QFont bold = font_;
        bold.setBold(true);
        painter.setFont(bold);
    }
    const QRect band(0, top, viewport()->width(), height);
    const ListColours& colours = appearance_.colours;
    painter.fillRect(band, toQColor(selected ? colours.selectedBackground : colours.background));
    painter.setPen(toQColor(selected ? colours.selectedText : colours.text));
    int x = -offset_;
    for (const ListColumn& column : columns_) {
        // Columns of 2 pixels or less, or scrolled out of the band, are skipped; x still has to
        // advance past them. The clip is 2 pixels narrower than the column, which leaves a gap
        // before the next text.
        if (column.width > 2 && x < band.right() && x + column.width > 0) {
            painter.save();
            painter.setClipRect(QRect(x, top, column.width - 2, height));
            const std::string text = cellText(item, column.kind);
            if (column.kind == ColumnKind::Time)
                drawFixedDigits(painter, QString::fromLatin1(text), x + 1, top + 1, 5);
            else if (column.kind == ColumnKind::Volume)
                drawFixedDigits(painter, QString::fromLatin1(text), x + 1, top + 1, 4);
            else
                painter.drawText(x + 1, top + 1 + QFontMetrics(font_).ascent(), shownText(text));
            painter.restore();
        }
        x += column.width;
    }
    if (focused) {
        // The frame takes the inverse of the selection colour, limited to 24 bits, to stand out
        // against it: 0x800000 becomes 0x7FFFFF.
        painter.setPen(toQColor(~colours.selectedBackground & 0xFFFFFF));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    // The painter is shared by the rows of one paint, so the bold font must not carry over to the
    // next row.
    if (marked) painter.setFont(font_);
}

// -- mouse

void ListWindow::report() {
    // Call this after selection_ and input_ are up to date, since selectionReported() reads both.
    viewport()->update();
    selectionReported();
}

void ListWindow::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    lastModifiers_ = modifiers;
    if (event->button() == Qt::LeftButton) {
        input_.source = ChangeSource::Mouse;
        if (input_.rightHeld && suppressesMenuWithLeftButton()) input_.menuSuppressed = true;
        if (row < 0) return;
        leftSelecting_ = true;
        // Pressing an already selected row changes nothing yet, because selecting it alone at once
        // would break up a multiple selection the user is about to drag. mouseMoveEvent turns the
        // press into a drag, or mouseReleaseEvent into a plain click.
        if (selection_.isSelected(row) && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
            pendingRow_ = row;  // a drag, or a click completed on release
            pressPosition_ = event->position().toPoint();
            return;
        }
        selection_.click(row, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
        report();
    } else if (event->button() == Qt::RightButton) {
        input_.source = ChangeSource::Mouse;
        input_.rightHeld = true;
        input_.menuSuppressed = suppressesMenuWithLeftButton() && (event->buttons() & Qt::LeftButton);
        rightPressRow_ = row;
    }
}

void ListWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (pendingRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        if ((position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
            // The press is cleared first because startDrag() blocks in the drag's own event loop
            // until the drop, and the release may not reach this window.
            pendingRow_ = -1;
            leftSelecting_ = false;
            startDrag();
        }
        return;
    }
    const int row = rowAt(position.y());
    if (row < 0) return;
    if (leftSelecting_ && (event->buttons() & Qt::LeftButton)) {
        if (row != selection_.caret()) {
            selection_.dragTo(row);
            report();
        }
    } else if (input_.rightHeld && rightPressRow_ >= 0 && row != rightPressRow_) {
        // The right button dragged a selection: it adds nothing and opens no menu.
        if (selection_.caret() != rightPressRow_ || !selection_.isSelected(rightPressRow_))
            selection_.selectOnly(rightPressRow_);
        selection_.dragTo(row);
        // Remembered until the right button is released, where it keeps the context menu closed.
        input_.menuSuppressed = true;
        report();
    }
}

void ListWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        leftSelecting_ = false;
        if (pendingRow_ >= 0) {
            // No drag came of the press, so the click is carried out now and reduces a multiple
            // selection to this row.
            selection_.click(pendingRow_, false, false);
            pendingRow_ = -1;
            report();
        }
    } else if (event->button() == Qt::RightButton) {
        input_.rightHeld = false;
        rightPressRow_ = -1;
        if (suppressesMenuWithLeftButton() && (event->buttons() & Qt::LeftButton)) input_.menuSuppressed = true;
        if (!input_.menuSuppressed) showContextMenu(event->position().toPoint());
        // Reset after the menu decision, so that suppression holds for one right click only.
        input_.menuSuppressed = false;
    }
}

void ListWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The release that ends the double click then finds no pending row and reports no further
    // selection change.
    pendingRow_ = -1;
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0) return;
    // The first click of a double click has normally selected the row already; when it has not,
    // the row becomes the caret without a selection change of its own.
    if (selection_.caret() != row || !selection_.isSelected(row)) {
        selection_.selectOnly(row);
        viewport()->update();
    }
    rowDoubleClicked(row);
}

void ListWindow::showContextMenu(const QPoint& position) {
    const int row = rowAt(position.y());
    if (row >= 0) {
        // The clicked row becomes the caret, which the properties command uses, but a multiple
        // selection that includes it is kept for the menu's commands. A right click below the last
        // row leaves both as they are.
        selection_.setCaret(row);
        if (!selection_.isSelected(row)) selection_.selectOnly(row);
        viewport()->update();
    }
    if (menu_) menu_->deleteLater();
    menu_ = createContextMenu();
    if (!menu_) return;
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    connectCommands(menu_, commands_);
    prepareContextMenu(menu_);
    menu_->popup(viewport()->mapToGlobal(position));
}

// -- keyboard

int ListWindow::shortcutCommand(const QKeyEvent* event) const {
    // The accelerators of the main frame's Edit menu reach the focused list itself.
    return commandOfKey(event, {kCmdCopy, kCmdPaste, kCmdCut, kCmdProperties});
}

void ListWindow::prepareContextMenu(QMenu* menu) const { refreshCommandStates(menu, commands_); }

bool ListWindow::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key here as a key press instead of triggering a
    // shortcut of the main window; keyPressEvent then runs the command.
    if (event->type() == QEvent::ShortcutOverride) {
        if (shortcutCommand(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && tabSwitching_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            input_.source = ChangeSource::Key;
            input_.spaceAtEnd = false;
            emit nextPaneWanted(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ListWindow::moveCaretByKey(int key, Qt::KeyboardModifiers modifiers) {
    const int count = rowCount();
    if (count == 0) return;
    // Without a caret the movement starts from row 0, so Down goes to row 1 if there is one.
    const int caret = std::max(0, selection_.caret());
    int row = caret;
    switch (key) {
    case Qt::Key_Up: row = caret - 1; break;
    case Qt::Key_Down: row = caret + 1; break;
    case Qt::Key_PageUp: row = caret - visibleRows(); break;
    case Qt::Key_PageDown: row = caret + visibleRows(); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    default: return;
    }
    // Steps past either end stop at it: Page Down from row 3 with 6 visible rows asks for 9, and a
    // list of 8 rows gives 7.
    row = std::clamp(row, 0, count - 1);
    selection_.moveCaret(row, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    scrollToRow(row);
    report();
}

void ListWindow::keyPressEvent(QKeyEvent* event) {
    lastModifiers_ = event->modifiers();
    if (const int command = shortcutCommand(event)) {
        runCommand(command);
        return;
    }
    if (event->key() == Qt::Key_Space) {
        input_.source = ChangeSource::Space;
        // Space reports the current selection first and then moves the caret down one row. On the
        // last row it cannot move, so spaceAtEnd is set and further presses no longer report as
        // Space; another key handled below, or Tab, lifts this.
        if (!input_.spaceAtEnd) report();
        const int caret = selection_.caret();
        if (caret + 1 < rowCount())
            selection_.setCaret(caret + 1);
        else
            input_.spaceAtEnd = true;
        // The source changes before the second report, so that one press of Space does not count
        // twice as Space.
        input_.source = ChangeSource::Key;
        // The list box's own handling selects the row under the moved caret; it adds nothing.
        if (selection_.caret() >= 0) {
            const bool ctrl = event->modifiers() & Qt::ControlModifier;
            if (ctrl)
                selection_.toggle(selection_.caret());
            else
                selection_.selectOnly(selection_.caret());
            scrollToRow(selection_.caret());
            report();
        }
        return;
    }
    input_.source = ChangeSource::Key;
    input_.spaceAtEnd = false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: moveCaretByKey(event->key(), event->modifiers()); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void ListWindow::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    focusReported();
}

void ListWindow::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// -- drag and drop

void ListWindow::startDrag() {
    // With no data to offer no drag starts. Otherwise the QDrag takes ownership of the mime data,
    // and exec() returns once the drop or cancellation is over.
    QMimeData* mime = dragData(selection_.selectedRows());
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void ListWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void ListWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void ListWindow::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData())) return;
    const int y = event->position().toPoint().y();
    // The result is an insertion position, not a row: anything below the last row gives
    // rowCount(), which means append. With top row 2 and rows of 16 pixels, y = 40 gives 2 + 2 =
    // 4.
    const int row = y < 0 ? 0 : std::min(rowCount(), topRow() + y / rowHeight());
    event->acceptProposedAction();
    dropData(event->mimeData(), row);
}

// ---------------------------------------------------------------------------------------------
// LibraryListWindow

LibraryListWindow::LibraryListWindow(SongLibrary& library, ListKind kind, int columnMask, QWidget* parent)
    : ListWindow(nullptr, columnMask, parent), library_(library), kind_(kind), listSource_(library, kind) {
    // The base class is constructed before listSource_ exists, so it starts with a null source and
    // gets the real one here.
    setSource(&listSource_);
    setAppearance(defaultAppearance(kind == ListKind::Plays));
    setDefaultColumnWidths();
    rowsChanged();
    registerCommands();
}

LibraryListWindow::~LibraryListWindow() = default;

void LibraryListWindow::registerCommands() {
    const auto anySelected = [this] { return selection().selectedCount() > 0; };
    // The command is enabled by a block of songs in our own format; closing follows even if
    // opening failed.
    const auto canPaste = [this] {
        const bool ours = clipboard().open() && clipboard().data().has_value();
        clipboard().close();
        return ours;
    };
    // An edit keeps the caret on its row, as far as the list still reaches.
    const auto edit = [this](auto change) {
        // The caret is read before the change, while its row still exists. Both change and this
        // are captured by value because the stored command outlives registerCommands().
        return [this, change] {
            const int caret = selection().caret();
            change(selection().selectedRows());
            setCaretToRow(caret);
            listsChanged();
        };
    };
    commands_.add(
        kCmdCopy, [this] { library_.copy(kind_, selection().selectedRows(), clipboard()); }, anySelected);
    commands_.add(
        kCmdAdditiveCopy, [this] { library_.additiveCopy(kind_, selection().selectedRows(), clipboard()); },
        anySelected);
    commands_.add(kCmdCut, edit([this](const std::vector<int>& rows) { library_.cut(kind_, rows, clipboard()); }),
                  anySelected);
    commands_.add(kCmdAdditiveCut,
                  edit([this](const std::vector<int>& rows) { library_.additiveCut(kind_, rows, clipboard()); }),
                  anySelected);
    commands_.add(
        kCmdPaste, [this] { paste(false); }, canPaste);
    commands_.add(
        kCmdAdditivePaste, [this] { paste(true); }, canPaste);
    commands_.add(kCmdDelete, edit([this](const std::vector<int>& rows) { library_.deleteSelected(kind_, rows); }),
                  anySelected);
    // The rows stay drawn while the question is open.
    commands_.add(kCmdDeleteAll, edit([this](const std::vector<int>&) {
                      // The callback blanks the rows while the list is being emptied and brings
                      // selection and scroll range up to date afterwards.
                      library_.deleteAllCommand(kind_, [this](bool deleting) { setBulkDeleting(deleting); });
                  }));
    commands_.add(
        kCmdProperties,
        [this] {
            const int caret = selection().caret();
            if (caret >= 0 && selection().selectedCount() > 0) emit propertiesWanted(kind_, caret);
        },
        anySelected);
    for (int id : {kCmdSortFullPath, kCmdSortFileName, kCmdSortTitle, kCmdSortMode}) {
        commands_.add(id, [this, key = sortKeyOfCommand(id)] {
            library_.sort(kind_, key);
            listsChanged();
        });
    }
}

// A clipboard that was set takes precedence; otherwise the system one is created on first use and
// kept.
Clipboard& LibraryListWindow::clipboard() {
    if (clipboard_) return *clipboard_;
    if (!systemClipboard_) systemClipboard_ = std::make_unique<QtListClipboard>();
    return *systemClipboard_;
}

void LibraryListWindow::listsChanged() { rowsChanged(); }

void LibraryListWindow::setCaretToRow(int row) {
    // The row count has to be current before the caret is limited to it. With caret 5 and 4 rows
    // left it becomes 3, and in an empty list -1.
    syncRows();
    selection().clear();
    if (row >= 0) selection().setCaret(std::min(row, rowCount() - 1));
}

void LibraryListWindow::paste(bool additive) {
    if (clipboard().open()) {
        const bool ours = clipboard().data().has_value();
        // Closed again before the paste, because the library is handed the clipboard itself and
        // not the data checked here.
        clipboard().close();
        if (!ours) {
            // Files copied in a file manager come as a uri list: added as if dropped.
            if (auto* system = dynamic_cast<QtListClipboard*>(&clipboard())) dropFiles(system->filesOnly());
            return;
        }
    }
    const int caret = selection().caret();
    if (additive)
        library_.additivePaste(kind_, clipboard());
    else
        library_.paste(kind_, caret >= 0 ? std::optional<int>(caret) : std::nullopt, clipboard());
    listsChanged();
}

void LibraryListWindow::focusReported() { emit focused(kind_); }

int LibraryListWindow::markedRow() const { return playingRow_ ? playingRow_(kind_) : -1; }

QMimeData* LibraryListWindow::dragData(const std::vector<int>& rows) {
    std::string records;
    size_t count = 0;
    for (const int row : rows) {
        const SongItem* item = rowItem(row);
        // Only records that were really appended are counted, so the count in the block's header
        // agrees with its contents.
        if (item && appendClipboardRecord(records, *item)) ++count;
    }
    const auto block = encodeClipboardBlock({count, records});
    if (!block) return nullptr;
    QMimeData* mime = songsMimeData(*block);
    mime->setData(QString::fromLatin1(kRowsMimeType), encodeRows(library_, kind_, rows));
    return mime;
}

bool LibraryListWindow::acceptsDrop(const QMimeData* mime) const {
    if (!mime) return false;
    // Rows of the play list are refused by the file list, but each list takes its own rows and the
    // play list takes the file list's. Rows of another library do not decode and are judged by
    // their urls.
    if (const auto dragged = decodeRows(library_, mime))
        return !(dragged->kind == ListKind::Plays && kind_ == ListKind::Files);
    return mime->hasUrls();
}

void LibraryListWindow::dropData(const QMimeData* mime, int row) {
    // The row data has to be tried first: a drag of our own also carries a uri list and would
    // otherwise be added as files instead of moved. For files from outside, the drop row is not
    // used.
    if (const auto dragged = decodeRows(library_, mime)) {
        dropRows(dragged->kind, dragged->rows, row);
        return;
    }
    dropFiles(localPaths(mime));
}

void LibraryListWindow::dropFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const DropOutcome outcome = dropPaths(library_, kind_, paths);
    // The view is brought up to date before the signal, so its receivers find the window matching
    // the library.
    listsChanged();
    if (outcome.listFile) emit listFileDropped(*outcome.listFile);
}

}  // namespace vorla
