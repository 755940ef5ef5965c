/*
 * Two list windows of one song library that act on each other: selecting or double-clicking in the
 * file list can append songs to the play list, and a change made in either window refreshes its
 * partner, so that both views show the new rows. Rows dragged within one list reorder it through
 * moveRows, while file rows dropped on the play list are inserted there as new items. Column
 * widths come from a settings store, which the file list keeps a pointer to and writes back when
 * it is destroyed.
 */
#include <QMenu>
#include <algorithm>
#include <memory>

#include "app/library/song_item.h"
#include "app/library/vorla_doc.h"

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/library/windows/list_window.h"
#include "app/widgets/command_menus.h"

namespace vorla {

namespace {

// The rows moved to before row, the others keeping their order.
template <typename T>
std::vector<T> moveRows(const std::vector<T>& all, std::vector<int> rows, int row) {
    // Sorting and removing duplicates makes the moved rows keep their list order, whatever order
    // they were selected in. With A B C D E, rows {3, 0} and row 2, moved is A D and the result is
    // B A D C E.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<char> moving(all.size(), 0);
    std::vector<T> moved;
    for (const int r : rows) {
        if (r < 0 || r >= static_cast<int>(all.size())) continue;
        moving[r] = 1;
        moved.push_back(all[r]);
    }
    std::vector<T> order;
    order.reserve(all.size());
    // The loop runs one step past the last row so that row == all.size() appends the moved rows at
    // the end.
    for (int r = 0; r <= static_cast<int>(all.size()); ++r) {
        if (r == row) order.insert(order.end(), moved.begin(), moved.end());
        if (r < static_cast<int>(all.size()) && !moving[r]) order.push_back(all[r]);
    }
    return order;
}

}  // namespace

FileListWindow::FileListWindow(SongLibrary& library, int columnMask, QWidget* parent)
    : LibraryListWindow(library, ListKind::Files, columnMask, parent) {
    setObjectName(QStringLiteral("ctl12800"));
    commands_.add(kCmdStringSearch, [this] { emit stringSearchWanted(); });
    commands_.add(
        kCmdLockFileList,
        [this] {
            locked_ = !locked_;
            emit lockChanged(locked_);
        },
        {}, [this] { return locked_; });
}

// The store given to takeWidths must outlive this window, as the widths are written to it here.
FileListWindow::~FileListWindow() {
    if (widthStore_) storeWidths(*widthStore_);
}

void FileListWindow::takeWidths(SettingsStore& store) {
    widthStore_ = &store;
    setDefaultColumnWidths();
    readColumnWidths(store, mutableColumns());
    // A stored title width is taken as final, so the title column is no longer fitted to the
    // window.
    if (store.contains(kFileListSection, columnWidthKey(ColumnKind::Title))) fixGrowingWidth();
    widthsLoaded_ = true;
    emit needsLayout();
    viewport()->update();
}

void FileListWindow::storeWidths(SettingsStore& store) const {
    // Until takeWidths has run, the columns hold mere defaults, which must not overwrite stored
    // widths.
    if (widthsLoaded_) writeColumnWidths(store, columns());
}

void FileListWindow::listsChanged() {
    rowsChanged();
    if (partner_) partner_->rowsChanged();
}

void FileListWindow::selectionReported() {
    const ListInputState& input = inputState();
    // This comes before the early returns, so a selection change made with the right button held
    // keeps the menu closed even when it adds nothing.
    if (input.rightHeld) mutableInput().menuSuppressed = true;
    const SelectionChange change{input.source, selectionType_, locked_, input.rightHeld, shiftOrCtrlHeld()};
    if (!selectionChangeAdds(change)) return;
    const std::vector<int> rows = selection().selectedRows();
    if (rows.empty()) return;
    for (const int row : rows) library().plays().addIndex(row);
    if (partner_) partner_->rowsChanged();
}

void FileListWindow::rowDoubleClicked(int row) {
    if (fileListDoubleClick(selectionType_, locked_) == FileDoubleClick::AppendToPlayList) {
        library().plays().addIndex(row);
        if (partner_) partner_->rowsChanged();
    } else {
        emit playAtOnceWanted(row);
    }
}

QMenu* FileListWindow::createContextMenu() { return buildMenu(kMenuFileList, this); }

void FileListWindow::dropRows(ListKind from, const std::vector<int>& rows, int row) {
    if (from != ListKind::Files) return;  // play-list songs are in the file list already
    FileList& files = library().files();
    std::vector<SongItem*> all;
    for (int i = 0; i < files.count(); ++i) all.push_back(files.getItem(i));
    files.reorder(moveRows(all, rows, row));
    listsChanged();
}

PlayListWindow::PlayListWindow(SongLibrary& library, int columnMask, QWidget* parent)
    : LibraryListWindow(library, ListKind::Plays, columnMask, parent) {
    setObjectName(QStringLiteral("ctl12801"));
    setGrowsWithWindow(false);
}

void PlayListWindow::listsChanged() {
    rowsChanged();
    if (partner_) partner_->rowsChanged();
}

void PlayListWindow::rowDoubleClicked(int row) { emit startPlayingWanted(row); }

QMenu* PlayListWindow::createContextMenu() { return buildMenu(kMenuPlayList, this); }

void PlayListWindow::dropRows(ListKind from, const std::vector<int>& rows, int row) {
    PlayList& plays = library().plays();
    if (from == ListKind::Files) {
        // The position advances after a successful insertion only, which keeps the songs in file
        // list order without gaps. Rows {4, 1} dropped at 2 put file 1 at 2 and file 4 at 3.
        int position = row;
        std::vector<int> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        for (const int fileRow : sorted) {
            const SongItem* item = library().files().getItem(fileRow);
            if (!item) continue;
            if (plays.insertItem(position, std::make_unique<SongItem>(item->path(), item->title())) >= 0) ++position;
        }
    } else {
        std::vector<SongItem*> all;
        // The items are collected as plain pointers because a reorder within the play list creates
        // no new songs.
        for (int i = 0; i < plays.count(); ++i) all.push_back(plays.getItem(i));
        plays.reorder(moveRows(all, rows, row));
    }
    listsChanged();
}

}  // namespace vorla
