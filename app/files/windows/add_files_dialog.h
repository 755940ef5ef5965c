// CVorFileDialog: the add-files dialog ("ﾌｧｲﾙを追加", command 32771) and the add-from-folder
// dialog ("ﾌｫﾙﾀﾞから追加", 32772). A folder view and, instead of a file list, the songs found in
// the current folder with their titles and modes; OK hands the chosen songs to the library.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/message_boxes.h"
#include "app/files/add_files.h"
#include "app/library/list_view_source.h"
#include "app/library/song_item.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vorla {

class ListFrame;
class ListWindow;

// The dialog's own song list: an item for each song the search found, in the order shown. A
// click on a column title sorts it with the key of the column's kind, as in the file list.
class FoundSongList final : public ListSource {
public:
    // rowOf[old row] is the row the song moved to.
    using SortedCallback = std::function<void(const std::vector<int>& rowOf)>;

    void assign(const std::vector<FoundSong>& songs);
    // The songs after those the list has (a sub-folder search adds to the list), at its end.
    void appendNew(const std::vector<FoundSong>& songs);
    void setOnSorted(SortedCallback sorted) { sorted_ = std::move(sorted); }

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    const SongItem* rowItem(int row) const override;
    void sortByColumn(int kind) override;
    // The row's song in the search's list (AddFilesSearch::songs), -1 outside the rows.
    int foundIndex(int row) const;

private:
    struct Row {
        std::unique_ptr<SongItem> item;
        int found = 0;
    };
    std::vector<Row> rows_;
    SortedCallback sorted_;
};

// The modeless window "ファイルの検索" of a long search; its cancel button sets cancelled().
class SearchProgressWindow : public QDialog {
    Q_OBJECT
public:
    SearchProgressWindow();
    void setCount(unsigned found);
    bool cancelled() const noexcept { return cancelled_; }

private:
    QLabel* count_ = nullptr;
    bool cancelled_ = false;
};

enum class AddFilesMode { FromFolder = 0, Files = 1 };

struct AddFilesServices {
    SongProber& prober;
    SongArchive* archive;  // null: no archive support (the check box is disabled)
    ModeDetector detect;
    MessageBoxes& messages;
    // OK: the songs to add, in list order; the caller adds them in one bulk run and marks the
    // document modified.
    std::function<void(std::vector<FoundSong>)> addSongs;
    // When the search began, for the progress window's one second (tests step it).
    AddFilesSearch::Clock clock = &std::chrono::steady_clock::now;
};

class AddFilesDialog : public QDialog, private SearchProgress {
    Q_OBJECT
public:
    // folder: the folder of the last use (File List\MidiFileDir); when it is empty or gone the
    // Music folder, else the home folder; probeMembers: File List\AddFile_ExtractLzhFile.
    AddFilesDialog(AddFilesMode mode, AddFilesServices services, const std::string& folder, bool probeMembers,
                   QWidget* parent = nullptr);
    ~AddFilesDialog() override;

    // What the caller stores when the dialog is done.
    const std::string& currentFolder() const noexcept { return search_.folder(); }
    bool probeArchiveMembers() const;

    // Opens a folder as a double click in the folder list does.
    void openFolder(const std::string& folder);
    const AddFilesSearch& search() const noexcept { return search_; }
    SearchProgressWindow* progressWindow() const noexcept { return progress_.get(); }

    void accept() override;

protected:
    // Enter in the path field goes to the typed path, Enter on a folder opens it, Enter in the
    // song list is OK; Backspace outside the path field goes up one folder.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SearchProgress
    void processPendingMessages() override;
    void showProgress() override;
    void setProgressCount(unsigned found) override;
    bool cancelled() override;
    void closeProgress() override;
    void tellAborted() override;

    // keepList: the search adds to the songs listed (which keep their order and selection).
    void runSearch(const std::function<void()>& work, bool keepList);
    void showFolder();
    void showSongs(bool keepList);
    // The selection follows its songs when the list is sorted.
    void keepSelection(const std::vector<int>& rowOf);
    void selectAllSongs();
    void goUp();
    void goToTypedPath();
    // The drive combo's places, and the one the current folder lies in.
    void fillPlaces();
    void showPlace();

    AddFilesMode mode_;
    AddFilesServices services_;
    AddFilesSearch search_;
    std::unique_ptr<SearchProgressWindow> progress_;
    std::chrono::steady_clock::time_point messagesHandled_{};  // by services_.clock
    QLineEdit* path_ = nullptr;
    QCheckBox* showHidden_ = nullptr;
    QListWidget* folders_ = nullptr;
    QComboBox* places_ = nullptr;
    QCheckBox* probeMembers_ = nullptr;
    QLabel* count_ = nullptr;
    FoundSongList found_;
    ListWindow* songs_ = nullptr;
    ListFrame* songFrame_ = nullptr;
};

}  // namespace vorla
