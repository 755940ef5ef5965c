/*
 * Builds a library with numbered songs and shows its file list and play list in two linked frames,
 * so that tests can send real mouse and key events. The lists' signals are turned into lines of
 * text in one shared record, in the order they arrive. The point helpers compute positions from
 * the current widths and scroll offsets, so they have to be asked again after a layout change.
 */
#include "tests/app/library/windows/support/list_windows_fixture.h"

#include <gtest/gtest.h>
#include <QTest>

#include "tests/support/numbered_name.h"

namespace vorla::test {

ListWindowsFixture::ListWindowsFixture(int songs, int columnMask) : top(std::make_unique<QWidget>()) {
    for (int i = 0; i < songs; ++i)
        lib.files().addItem(std::make_unique<SongItem>(numberedName("/m/S", i, ".MID"), numberedName("T", i)));
    // Stopped before the windows exist, so that the tests alone decide the songs' lengths.
    lib.library.stopLengthWorker();
    files = new FileListWindow(lib.library, columnMask);
    plays = new PlayListWindow(lib.library, columnMask);
    files->setPartner(plays);
    plays->setPartner(files);
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (LibraryListWindow* list : {static_cast<LibraryListWindow*>(files), static_cast<LibraryListWindow*>(plays)}) {
        list->setClipboard(&clipboard);
    }
    host.listen(*files, *plays);
    // The first flag gives a frame the title strip, the second the scroll bar.
    fileFrame = new ListFrame(files, true, false, top.get());
    playFrame = new ListFrame(plays, false, true, top.get());
    fileFrame->setPlayListFrame(playFrame);
    playFrame->setFileListFrame(fileFrame);
    top->resize(520, 420);
    fileFrame->setGeometry(4, 4, 500, 200);
    playFrame->setGeometry(4, 208, 500, 200);
    top->show();
    // ADD_FAILURE is used because gtest's ASSERT macros cannot return from a constructor.
    if (!QTest::qWaitForWindowExposed(top.get())) ADD_FAILURE() << "the lists were not shown";
    files->rowsChanged();
    plays->rowsChanged();
}

ListWindowsFixture::~ListWindowsFixture() { lib.library.stopLengthWorker(); }

void RecordingListHost::listen(FileListWindow& files, PlayListWindow& plays) {
    for (LibraryListWindow* list : {static_cast<LibraryListWindow*>(&files), static_cast<LibraryListWindow*>(&plays)}) {
        // The list is also the context object, so the connection ends with it.
        QObject::connect(list, &LibraryListWindow::focused, list, [this](ListKind kind) {
            calls.push_back(kind == ListKind::Files ? "focus files" : "focus plays");
        });
        QObject::connect(list, &LibraryListWindow::propertiesWanted, list,
                         [this](ListKind, int row) { calls.push_back("properties " + std::to_string(row)); });
        QObject::connect(list, &LibraryListWindow::listFileDropped, list,
                         [this](const std::string& path) { calls.push_back("open " + path); });
        QObject::connect(list, &ListWindow::nextPaneWanted, list,
                         [this](bool forward) { calls.push_back(forward ? "next pane" : "previous pane"); });
    }
    QObject::connect(&files, &FileListWindow::playAtOnceWanted, &files,
                     [this](int fileIndex) { calls.push_back("play at once " + std::to_string(fileIndex)); });
    QObject::connect(&files, &FileListWindow::stringSearchWanted, &files, [this] { calls.push_back("search"); });
    QObject::connect(&files, &FileListWindow::lockChanged, &files,
                     [this](bool locked) { calls.push_back(locked ? "locked" : "unlocked"); });
    QObject::connect(&plays, &PlayListWindow::startPlayingWanted, &plays,
                     [this](int position) { calls.push_back("start from " + std::to_string(position)); });
}

// Viewport coordinates: with row 2 on top and rows 16 high, row 3 gives y = 16 + 8 = 24.
QPoint ListWindowsFixture::rowPoint(const ListWindow* list, int row) {
    return QPoint(20, (row - list->topRow()) * list->rowHeight() + list->rowHeight() / 2);
}

// Frame coordinates: widths 50 and 200 put title 1 at 50 + 100 = 150, less the offset.
QPoint ListWindowsFixture::titlePoint(int column) const {
    const std::vector<int> widths = files->columnWidths();
    int x = fileFrame->contentsRect().left() - fileFrame->horizontalOffset();
    for (int i = 0; i < column; ++i) x += widths[i];
    return QPoint(x + widths[column] / 2, fileFrame->contentsRect().top() + fileFrame->stripHeight() / 2);
}

QPoint ListWindowsFixture::borderPoint(int column) const {
    const std::vector<int> widths = files->columnWidths();
    int x = fileFrame->contentsRect().left() - fileFrame->horizontalOffset();
    // Includes the column itself, so x ends on its right edge: 250 for those widths.
    for (int i = 0; i <= column; ++i) x += widths[i];
    return QPoint(x, fileFrame->contentsRect().top() + fileFrame->stripHeight() / 2);
}

}  // namespace vorla::test
