// The owner-drawn column lists: ListWindow paints rows of any ListSource and keeps the selection
// and the mouse and keyboard state; FileListWindow and PlayListWindow add the library's commands,
// context menus, clipboard, drag and drop, and the rule by which a file-list selection puts songs
// into the play list.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/commands/command_handlers.h"
#include "app/library/list_columns.h"
#include "app/library/list_view_selection.h"
#include "app/library/list_view_source.h"

#include <QMenu>
class QMimeData;

namespace vorla {

class Clipboard;
class QtListClipboard;
class PlayListWindow;

class ListWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    // source may come later (setSource); it must outlive the window.
    ListWindow(ListSource* source, int columnMask, QWidget* parent = nullptr);
    ~ListWindow() override;

    ListSource* source() const noexcept { return source_; }
    void setSource(ListSource* source);
    int rowCount() const { return source_ ? source_->rowCount() : 0; }
    const SongItem* rowItem(int row) const { return source_ ? source_->rowItem(row) : nullptr; }

    const std::vector<ListColumn>& columns() const noexcept { return columns_; }
    std::vector<int> columnWidths() const;
    // Widths index by index (extra ones are ignored); repaints.
    void setColumnWidths(const std::vector<int>& widths);
    void setColumnWidth(int column, int width);
    // The computed default widths, measured now (the title column takes the rest of the window).
    void setDefaultColumnWidths();
    // The columns of another "FileListItem" bit set, at their default widths for a window
    // windowWidth wide; the frame lays itself out again and everything is repainted.
    void setColumnMask(int mask, int windowWidth);

    const ListAppearance& appearance() const noexcept { return appearance_; }
    // New font and colours: the row height follows the font; repaints.
    void setAppearance(const ListAppearance& appearance);
    const QFont& listFont() const noexcept { return font_; }
    int fontHeight() const noexcept { return fontHeight_; }
    int rowHeight() const noexcept { return fontHeight_ + 2; }

    // Pixels the columns are scrolled to the left (handed over by the list frame).
    int horizontalOffset() const noexcept { return offset_; }
    void setHorizontalOffset(int offset);

    ListSelection& selection() noexcept { return selection_; }
    const ListInputState& inputState() const noexcept { return input_; }
    int topRow() const;
    // The row at a y position of the rows' area; -1 below the last row.
    int rowAt(int y) const;
    void scrollToRow(int row);
    // Gives row the caret, selected alone and scrolled into view (the controller's focused
    // play-list entry); no selection change is reported.
    void focusRow(int row);

    // The list's rows changed: the selection and the scroll range follow; repaints.
    void rowsChanged();
    // The marked row (the song in play) may have changed: only the rows that gain or lose the
    // mark are repainted, nothing when it stayed.
    void markChanged();
    // Rows are not drawn while every item is being deleted.
    void setBulkDeleting(bool deleting);

    void setTabSwitching(bool on) noexcept { tabSwitching_ = on; }
    // The growing column follows the window's width (off for a list that copies its widths).
    void setGrowsWithWindow(bool on) noexcept { growsWithWindow_ = on; }

    // The context menu last opened (nullptr when none is open).
    QMenu* contextMenu() const { return menu_; }
    // Runs a command of the list's menu or keys (and of the main frame's Edit menu).
    void runCommand(int id) { commands_.run(id); }
    // The list's commands, registered by the list itself, with their enabled and checked rules.
    const CommandHandlers& commands() const noexcept { return commands_; }

signals:
    // The frame must lay itself out again: the widths were taken, or the font (and so the title
    // strip's height) changed.
    void needsLayout();
    // Tab (forward) or Shift+Tab: the main frame moves the focus to the next pane.
    void nextPaneWanted(bool forward);
    // The growing column followed a change of the window's width.
    void columnsGrew();

protected:
    // A selection change as the list box reports it to its frame.
    virtual void selectionReported() {}
    virtual void rowDoubleClicked(int /*row*/) {}
    // The right button pressed with the left one down suppresses the menu (file list only).
    virtual bool suppressesMenuWithLeftButton() const { return false; }
    virtual QMenu* createContextMenu() { return nullptr; }
    // Greys and ticks the menu's items by the commands' rules.
    void prepareContextMenu(QMenu* menu) const;
    CommandHandlers commands_;
    virtual void focusReported() {}
    // The row drawn bold (the song playing), -1 for none.
    virtual int markedRow() const { return -1; }
    // Drags and drops of songs; nothing by default.
    virtual QMimeData* dragData(const std::vector<int>& /*rows*/) { return nullptr; }
    virtual bool acceptsDrop(const QMimeData* /*mime*/) const { return false; }
    virtual void dropData(const QMimeData* /*mime*/, int /*row*/) {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    void report();
    void syncRows();
    std::vector<ListColumn>& mutableColumns() noexcept { return columns_; }
    // The growing column keeps its width from now on (it was stored).
    void fixGrowingWidth() noexcept { titleProvisional_ = false; }
    ListInputState& mutableInput() noexcept { return input_; }
    // Shift or Ctrl was held at the last mouse press or key press.
    bool shiftOrCtrlHeld() const noexcept { return lastModifiers_ & (Qt::ShiftModifier | Qt::ControlModifier); }

private:
    void measureDefaultWidths(int windowWidth);
    void paintRow(QPainter& painter, int row, const SongItem& item, int top, bool selected, bool focused, bool marked);
    void drawFixedDigits(QPainter& painter, const QString& text, int x, int y, int maxChars);
    void showContextMenu(const QPoint& position);
    void updateScrollRange();
    int visibleRows() const;
    int shortcutCommand(const QKeyEvent* event) const;
    void moveCaretByKey(int key, Qt::KeyboardModifiers modifiers);
    void startDrag();
    void updateRow(int row);

    ListSource* source_ = nullptr;
    std::vector<ListColumn> columns_;
    ListAppearance appearance_;
    QFont font_;
    int fontHeight_ = 12;
    int zeroWidth_ = 6, colonWidth_ = 3, percentWidth_ = 8;
    int offset_ = 0;
    ListSelection selection_;
    ListInputState input_;
    bool bulkDeleting_ = false;
    int shownMark_ = -1;  // the row drawn marked, as far as the last whole paint and markChanged tell
    bool tabSwitching_ = true;
    bool growsWithWindow_ = true;
    // Until the window is first shown its growing column takes the rest of the width, whatever
    // sizes it passes through while the frames are built.
    bool titleProvisional_ = true;
    QPointer<QMenu> menu_;
    // A press on a selected row may start a drag: the click is completed on release.
    int pendingRow_ = -1;
    QPoint pressPosition_;
    bool leftSelecting_ = false;
    int rightPressRow_ = -1;
    Qt::KeyboardModifiers lastModifiers_;
};

// The two lists of the library.
class LibraryListWindow : public ListWindow {
    Q_OBJECT
public:
    LibraryListWindow(SongLibrary& library, ListKind kind, int columnMask, QWidget* parent = nullptr);
    ~LibraryListWindow() override;
    SongLibrary& library() const noexcept { return library_; }
    ListKind kind() const noexcept { return kind_; }
    // The clipboard the commands use; the system clipboard unless set.
    void setClipboard(Clipboard* clipboard) noexcept { clipboard_ = clipboard; }
    // Both lists' rows changed.
    virtual void listsChanged();
    // What a drag of these rows carries: the songs' block, their files, and the rows themselves
    // for a drop on one of this library's lists.
    QMimeData* dragData(const std::vector<int>& rows) override;
    // The row drawn as the one playing (the controller's current song), -1 for none.
    void setPlayingRow(std::function<int(ListKind list)> playingRow) { playingRow_ = std::move(playingRow); }
    int playingRow() const { return markedRow(); }

signals:
    // The list got the focus: the main frame's Edit menu now goes to it.
    void focused(vorla::ListKind list);
    // "プロパティ..." for the entry with the caret.
    void propertiesWanted(vorla::ListKind list, int row);
    // A dropped or pasted list file: to be opened as the document.
    void listFileDropped(const std::string& path);

protected:
    void focusReported() override;
    int markedRow() const override;
    bool acceptsDrop(const QMimeData* mime) const override;
    void dropData(const QMimeData* mime, int row) override;
    void dropFiles(const std::vector<std::string>& paths);
    // Songs of the other (or this) list dragged to before row.
    virtual void dropRows(ListKind from, const std::vector<int>& rows, int row) = 0;
    Clipboard& clipboard();

private:
    void registerCommands();
    void paste(bool additive);
    void setCaretToRow(int row);
    SongLibrary& library_;
    ListKind kind_;
    LibraryListSource listSource_;
    std::unique_ptr<QtListClipboard> systemClipboard_;
    Clipboard* clipboard_ = nullptr;
    std::function<int(ListKind)> playingRow_;
};

class FileListWindow final : public LibraryListWindow {
    Q_OBJECT
public:
    explicit FileListWindow(SongLibrary& library, int columnMask = kDefaultFileListItem, QWidget* parent = nullptr);
    ~FileListWindow() override;
    void setPartner(PlayListWindow* partner) noexcept { partner_ = partner; }
    PlayListWindow* partner() const noexcept { return partner_.data(); }

    bool locked() const noexcept { return locked_; }
    void setLocked(bool locked) noexcept { locked_ = locked; }
    SelectionType selectionType() const noexcept { return selectionType_; }
    void setSelectionType(SelectionType type) noexcept { selectionType_ = type; }

    // Widths from "wFilename" ... (computed defaults for those missing); they are stored back by
    // storeWidths, and into store when the window is destroyed (store must outlive it).
    void takeWidths(SettingsStore& store);
    void storeWidths(SettingsStore& store) const;
    bool widthsLoaded() const noexcept { return widthsLoaded_; }

    void listsChanged() override;

signals:
    // A double click that does not add: play this song at once, outside the play list.
    void playAtOnceWanted(int fileIndex);
    // "文字列検索" of the file list.
    void stringSearchWanted();
    // The lock was switched by its command.
    void lockChanged(bool locked);

protected:
    void selectionReported() override;
    void rowDoubleClicked(int row) override;
    bool suppressesMenuWithLeftButton() const override { return true; }
    QMenu* createContextMenu() override;
    void dropRows(ListKind from, const std::vector<int>& rows, int row) override;

private:
    QPointer<PlayListWindow> partner_;
    bool locked_ = false;
    SelectionType selectionType_ = SelectionType::Click;
    bool widthsLoaded_ = false;
    SettingsStore* widthStore_ = nullptr;
};

class PlayListWindow final : public LibraryListWindow {
    Q_OBJECT
public:
    explicit PlayListWindow(SongLibrary& library, int columnMask = kDefaultFileListItem, QWidget* parent = nullptr);
    void setPartner(FileListWindow* partner) noexcept { partner_ = partner; }
    FileListWindow* partner() const noexcept { return partner_.data(); }
    void listsChanged() override;

signals:
    // A double click: start playing from this entry.
    void startPlayingWanted(int position);

protected:
    void rowDoubleClicked(int row) override;
    QMenu* createContextMenu() override;
    void dropRows(ListKind from, const std::vector<int>& rows, int row) override;

private:
    QPointer<FileListWindow> partner_;
};

}  // namespace vorla
