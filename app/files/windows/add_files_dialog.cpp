/*
 * Lets the user browse folders, search them for songs and hand a choice of songs to the caller.
 * User actions go through runSearch(), which locks the dialog while the search object works; that
 * object calls back into the dialog to show progress, handle events and ask about cancelling. The
 * results are then mirrored in FoundSongList, whose rows can be sorted freely because each one
 * remembers its index in the search's own list. accept() turns rows back into those indexes and
 * passes the songs to the addSongs service.
 */
#include "app/files/windows/add_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/library/library_text.h"
#include "app/library/list_columns.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

// Paths are the system's bytes: shown as UTF-8, or as CP932 where they are not UTF-8.
QString shownPath(std::string_view bytes) {
    if (cp932::isValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdString(cp932::toUtf8(bytes));
}

QString countText(size_t found) { return QStringLiteral("%1個のMIDIファイルがあります").arg(found); }

// A remembered folder that is gone, or is no longer a directory, gives way to the home folder. The
// error code keeps a failed check from throwing.
std::string startFolder(const std::string& folder) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
    return QDir::homePath().toStdString();
}

// The columns the dialog shows.
constexpr int kSongListColumns = 1 | 2 | 4;  // file name, title, mode

// The song list window; a double click on a row goes to the dialog.
class FoundSongWindow final : public ListWindow {
public:
    FoundSongWindow(ListSource* source, std::function<void()> doubleClicked, QWidget* parent)
        : ListWindow(source, kSongListColumns, parent), doubleClicked_(std::move(doubleClicked)) {
        // In a Qt scroll area drops arrive at the viewport, so both widgets have to refuse them.
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        setTabSwitching(false);  // Tab moves through the dialog's controls
    }

protected:
    void rowDoubleClicked(int) override { doubleClicked_(); }

private:
    std::function<void()> doubleClicked_;
};

}  // namespace

void FoundSongList::assign(const std::vector<FoundSong>& songs) {
    // With no rows left, appendNew() starts at index 0 and takes the whole list.
    rows_.clear();
    appendNew(songs);
}

void FoundSongList::appendNew(const std::vector<FoundSong>& songs) {
    rows_.reserve(songs.size());
    // The number of rows serves as the index of the first new song, so songs must begin with those
    // already listed, in unchanged order. With 3 rows and 5 songs, songs 3 and 4 are added.
    // Earlier rows keep their sorted places and the new ones follow unsorted.
    for (size_t i = rows_.size(); i < songs.size(); ++i) {
        auto item = std::make_unique<SongItem>(songs[i].path, songs[i].title);
        item->setModeName(songs[i].modeName);
        rows_.push_back({std::move(item), int(i)});
    }
}

const SongItem* FoundSongList::rowItem(int row) const {
    return row >= 0 && row < rowCount() ? rows_[size_t(row)].item.get() : nullptr;
}

// Translates a place on screen into an index in the search's list; the two differ as soon as the
// rows have been sorted.
int FoundSongList::foundIndex(int row) const { return row >= 0 && row < rowCount() ? rows_[size_t(row)].found : -1; }

void FoundSongList::sortByColumn(int kind) {
    if (kind < int(ColumnKind::FileName) || kind > int(ColumnKind::Volume) || rows_.empty()) return;
    // A column's kind number is its sort key, as in the list windows.
    static_assert(int(ColumnKind::FileName) == int(SortKey::FileName) &&
                  int(ColumnKind::Title) == int(SortKey::Title) && int(ColumnKind::Mode) == int(SortKey::Mode) &&
                  int(ColumnKind::Time) == int(SortKey::Time) && int(ColumnKind::Volume) == int(SortKey::Volume));
    std::vector<const SongItem*> items;
    items.reserve(rows_.size());
    for (const Row& row : rows_) items.push_back(row.item.get());
    const std::vector<size_t> order = sortOrder(items, SortKey(kind));
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    // The inverse of order: order gives the old row for each new place, rowOf the new place for
    // each old row. An order of 2, 0, 1 makes rowOf 1, 2, 0.
    std::vector<int> rowOf(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rowOf[order[i]] = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    // Called after rows_ has its new order, so a listener that looks up rows already sees the
    // sorted list.
    if (sorted_) sorted_(rowOf);
}

SearchProgressWindow::SearchProgressWindow() {
    setObjectName(QStringLiteral("searchProgress"));
    setWindowTitle(QStringLiteral("ファイルの検索"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ファイルを検索中です..."), this));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("ctl1082"));
    layout->addWidget(count_);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    // Only leaves a mark. The search learns of it through AddFilesDialog::cancelled(), and the
    // click itself arrives only while pending events are being processed.
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    setCount(0);
}

void SearchProgressWindow::setCount(unsigned found) {
    count_->setText(QStringLiteral("%1個のファイルが見つかりました。").arg(found));
}

AddFilesDialog::AddFilesDialog(AddFilesMode mode, AddFilesServices services, const std::string& folder,
                               bool probeMembers, QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      services_(std::move(services)),
      search_(services_.prober, services_.archive, services_.detect, *this, services_.clock) {
    setWindowTitle(mode_ == AddFilesMode::FromFolder ? QStringLiteral("ﾌｫﾙﾀﾞから追加") : QStringLiteral("ﾌｧｲﾙを追加"));
    auto* grid = new QGridLayout(this);

    auto* folderTitle = new QLabel(QStringLiteral("フォルダ(&F):"), this);
    grid->addWidget(folderTitle, 0, 0);
    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("ctl1088"));
    folderLabel_->setMinimumWidth(200);
    folderLabel_->setWordWrap(true);
    grid->addWidget(folderLabel_, 1, 0);
    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("ctl1121"));
    connect(folders_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openFolder(item->data(Qt::UserRole).toString().toStdString()); });
    folderTitle->setBuddy(folders_);
    grid->addWidget(folders_, 2, 0);

    // Linux has no drives: the combo offers the file system's root and the home folder.
    auto* placesLabel = new QLabel(QStringLiteral("ドライブ(&D):"), this);
    placesLabel->setObjectName(QStringLiteral("ctl1091"));
    grid->addWidget(placesLabel, 3, 0);
    places_ = new QComboBox(this);
    places_->setObjectName(QStringLiteral("ctl1137"));
    places_->addItem(QStringLiteral("/"), QStringLiteral("/"));
    places_->addItem(QDir::homePath(), QDir::homePath());
    // activated() also fires when the user picks the place that is already shown, so choosing it
    // again goes back there from a deeper folder.
    connect(places_, &QComboBox::activated, this,
            [this](int index) { openFolder(places_->itemData(index).toString().toStdString()); });
    grid->addWidget(places_, 4, 0);
    placesLabel->setBuddy(places_);

    auto* typesLabel = new QLabel(QStringLiteral("ファイルの種類(&T):"), this);
    typesLabel->setObjectName(QStringLiteral("ctl1089"));
    grid->addWidget(typesLabel, 5, 0);
    auto* types = new QComboBox(this);
    types->setObjectName(QStringLiteral("ctl1136"));
    types->addItem(QStringLiteral("All MIDI Files"));
    typesLabel->setBuddy(types);
    grid->addWidget(types, 6, 0);

    auto* listLabel = new QLabel(QStringLiteral("ファイルリスト(&L):"), this);
    listLabel->setObjectName(QStringLiteral("ctl1090"));
    grid->addWidget(listLabel, 0, 1);
    count_ = new QLabel(countText(0), this);
    count_->setObjectName(QStringLiteral("ctl1083"));
    grid->addWidget(count_, 1, 1);
    auto doubleClicked = [this] {
        // In folder mode a double click does nothing: OK takes the whole list there, so pointing
        // at one song has no meaning.
        if (mode_ == AddFilesMode::Files && !search_.searching()) accept();
    };
    songs_ = new FoundSongWindow(&found_, doubleClicked, this);
    songs_->setObjectName(QStringLiteral("ctl%1").arg(mode_ == AddFilesMode::FromFolder ? 12004 : 12005));
    ListAppearance appearance = defaultAppearance(false);
    // QFontInfo gives the pixel size really in use; QFont::pixelSize() would be -1 for a font set
    // in points.
    appearance.font = {font().family().toStdString(), -QFontInfo(font()).pixelSize(), 400, 0};
    songs_->setAppearance(appearance);
    songs_->setDefaultColumnWidths();
    // The selection is held by row number, so it has to be carried along whenever the rows move.
    found_.setOnSorted([this](const std::vector<int>& rowOf) { keepSelection(rowOf); });
    songFrame_ = new ListFrame(songs_, true, false, this);
    songFrame_->setMinimumSize(420, 260);
    listLabel->setBuddy(songs_);
    grid->addWidget(songFrame_, 2, 1, 1, 2);

    auto* subfolders = new QPushButton(QStringLiteral("サブフォルダを検索(&S)"), this);
    subfolders->setObjectName(QStringLiteral("ctl1014"));
    connect(subfolders, &QPushButton::clicked, this,
            [this] { runSearch([this] { search_.searchSubfolders(); }, true); });
    grid->addWidget(subfolders, 3, 1, Qt::AlignLeft);
    probeMembers_ = new QCheckBox(QStringLiteral("LZHファイルの中も表示"), this);
    probeMembers_->setObjectName(QStringLiteral("ctl1086"));
    // The archive service may be null. Without a working one the box is cleared and disabled,
    // whatever the saved setting says.
    const bool archives = services_.archive && services_.archive->available();
    probeMembers_->setChecked(archives && probeMembers);
    probeMembers_->setEnabled(archives);
    grid->addWidget(probeMembers_, 4, 1, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ctl2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddFilesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 6, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    // Has to stay last: the search reads the check box, and its results go into the folder label,
    // the folder list, the song list and the count, which must all exist by then.
    openFolder(startFolder(folder));
}

AddFilesDialog::~AddFilesDialog() {
    // The list window outlives the dialog's members: it must not look at the songs any more.
    songs_->setSource(nullptr);
}

bool AddFilesDialog::probeArchiveMembers() const { return probeMembers_->isChecked(); }

void AddFilesDialog::openFolder(const std::string& folder) {
    // The songs of the new folder replace the list, whereas the subfolder search adds to it.
    runSearch([this, folder] { search_.openFolder(folder); }, false);
    showFolder();
}

void AddFilesDialog::runSearch(const std::function<void()>& work, bool keepList) {
    // Events are handled during a search, so a second request can arrive before the first is done;
    // it is dropped here.
    if (search_.searching()) return;
    // The check box applies from the next search.
    search_.setProbeArchiveMembers(probeMembers_->isChecked());
    // Blocks input to the dialog while work() lets events through. The progress window has no
    // parent, so it stays enabled and its cancel button can still be clicked.
    setEnabled(false);
    work();
    setEnabled(true);
    showSongs(keepList);
}

void AddFilesDialog::showFolder() {
    const std::string& folder = search_.folder();
    folderLabel_->setText(shownPath(folder));
    folders_->clear();
    const std::filesystem::path current(folder);
    auto addEntry = [this](const QString& text, const std::filesystem::path& path) {
        auto* item = new QListWidgetItem(text, folders_);
        item->setData(Qt::UserRole, QString::fromStdString(path.string()));
    };
    // The root's parent path is the root itself, so the second test is needed to leave out ".."
    // there. A relative folder of a single name has no parent path and gets no ".." either.
    if (current.has_parent_path() && current != current.root_path())
        addEntry(QStringLiteral(".."), current.parent_path());
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(current, std::filesystem::directory_options::skip_permission_denied,
                                                error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // An entry whose kind cannot be determined is left out; the listing goes on with the next
        // one.
        std::error_code ignored;
        if (it->is_directory(ignored)) names.push_back(it->path().filename().string());
    }
    // Sorted apart from the "..", which has already been added and so stays on top.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) addEntry(shownPath(name), current / name);
}

void AddFilesDialog::showSongs(bool keepList) {
    if (keepList) {
        found_.appendNew(search_.songs());
    } else {
        found_.assign(search_.songs());
        // The old selection and scroll position refer to rows that are gone. After a subfolder
        // search they still fit, since the new rows only follow the old ones.
        songs_->selection().resize(0);
        songs_->verticalScrollBar()->setValue(0);
    }
    // Comes after found_ has been filled, so that the window works from the new rows.
    songs_->rowsChanged();
    count_->setText(countText(search_.songs().size()));
}

void AddFilesDialog::keepSelection(const std::vector<int>& rowOf) {
    ListSelection& selection = songs_->selection();
    // Rows and caret are read before clear(), because the selection is then rebuilt in place.
    const std::vector<int> selected = selection.selectedRows();
    const int caret = selection.caret();
    selection.clear();
    for (int row : selected)
        if (size_t(row) < rowOf.size()) selection.toggle(rowOf[size_t(row)]);
    if (caret >= 0 && size_t(caret) < rowOf.size()) selection.setCaret(rowOf[size_t(caret)]);
}

void AddFilesDialog::accept() {
    if (search_.searching()) return;
    // The songs go in the order the list shows them.
    std::vector<int> rows;
    // Folder mode takes all rows and ignores the selection; the other mode takes the selected
    // rows, which may be none.
    if (mode_ == AddFilesMode::FromFolder) {
        rows.resize(size_t(found_.rowCount()));
        for (size_t row = 0; row < rows.size(); ++row) rows[row] = int(row);
    } else {
        rows = songs_->selection().selectedRows();
    }
    std::vector<FoundSong> taken;
    for (int row : rows) {
        // One index is asked for at a time, so the result follows the rows on screen. If sorting
        // put song 2 in row 0, song 2 is handed over first. A song that yields nothing is skipped.
        std::vector<FoundSong> one = search_.takeSongs({found_.foundIndex(row)}, false);
        if (!one.empty()) taken.push_back(std::move(one.front()));
    }
    // Done before the dialog closes, so the songs have been delivered by the time exec() returns.
    if (services_.addSongs) services_.addSongs(std::move(taken));
    QDialog::accept();
}

// Keeps the count repainting and lets a click on the cancel button through in the middle of a
// search.
void AddFilesDialog::processPendingMessages() { QApplication::processEvents(); }

void AddFilesDialog::showProgress() {
    // A new window for each search, so a cancel from an earlier one cannot carry over.
    progress_ = std::make_unique<SearchProgressWindow>();
    progress_->show();
    // Moved after show(), when the layout has given the window its real size; centring needs that
    // size.
    progress_->move(geometry().center() - progress_->rect().center());
}

void AddFilesDialog::setProgressCount(unsigned found) {
    // There may be no window, before showProgress() or after closeProgress(); the count is then
    // ignored.
    if (progress_) progress_->setCount(found);
}

bool AddFilesDialog::cancelled() { return progress_ && progress_->cancelled(); }

// The cancel mark goes with the window: from here on cancelled() returns false, so it has to be
// asked before closing.
void AddFilesDialog::closeProgress() { progress_.reset(); }

void AddFilesDialog::tellAborted() { services_.messages.warn(kSearchAbortedMessage); }

}  // namespace vorla
