/*
 * Shows a folder browser beside the list of songs found there and hands the chosen songs over at
 * OK. Moving to a folder goes through openFolder(): runSearch() lets search_ work, showSongs()
 * brings its results into found_, and showFolder() redraws the path, the folder list and the place
 * from search_.folder(). The dialog is also the host it passes to search_, for progress,
 * cancelling and pending messages, so events can arrive in the middle of a search and searching()
 * is tested before a new search or OK. Each row of found_ remembers its index in search_.songs(),
 * which keeps that link through sorting.
 */
#include "app/files/windows/add_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/files/file_places.h"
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

std::string homeFolder() { return QDir::homePath().toStdString(); }

std::string musicFolder() { return QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString(); }

std::string readMounts() {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    // A failure gives an empty text, so filePlaces() simply gets no mounts.
    if (!mounts.open(QIODevice::ReadOnly)) return {};
    return mounts.readAll().toStdString();  // a proc file has no size: read to its end
}

// The drive combo reads its places again each time it opens, so a medium mounted while the
// dialog is open is there.
class PlacesCombo final : public QComboBox {
public:
    PlacesCombo(std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), beforePopup_(std::move(beforePopup)) {}
    void showPopup() override {
        // Must run before the base call, so that the popup opens with the fresh items.
        beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

bool isEnter(const QKeyEvent* key) {
    // Shift does not matter here, but with Ctrl or Alt the key is left to other handlers.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The columns the dialog shows.
constexpr int kSongListColumns = 1 | 2 | 4;  // file name, title, mode

// The song list window; a double click on a row goes to the dialog.
class FoundSongWindow final : public ListWindow {
public:
    FoundSongWindow(ListSource* source, std::function<void()> doubleClicked, QWidget* parent)
        : ListWindow(source, kSongListColumns, parent), doubleClicked_(std::move(doubleClicked)) {
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        setTabSwitching(false);  // Tab moves through the dialog's controls
    }

protected:
    // The row is not passed on, because accept() reads the songs from the selection.
    void rowDoubleClicked(int) override { doubleClicked_(); }

private:
    std::function<void()> doubleClicked_;
};

}  // namespace

void FoundSongList::assign(const std::vector<FoundSong>& songs) {
    rows_.clear();
    appendNew(songs);
}

void FoundSongList::appendNew(const std::vector<FoundSong>& songs) {
    rows_.reserve(songs.size());
    // Relies on the search only adding at the end of songs: the rows already held stand for its
    // first entries. With 3 rows and 5 songs, entries 3 and 4 are added. They go below the present
    // rows, even when those are sorted.
    for (size_t i = rows_.size(); i < songs.size(); ++i) {
        auto item = std::make_unique<SongItem>(songs[i].path, songs[i].title);
        item->setModeName(songs[i].modeName);
        rows_.push_back({std::move(item), int(i)});
    }
}

const SongItem* FoundSongList::rowItem(int row) const {
    return row >= 0 && row < rowCount() ? rows_[size_t(row)].item.get() : nullptr;
}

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
    // The pointers stay valid through the moves below, since each item lives on the heap and only
    // its owner moves.
    const std::vector<size_t> order = sortOrder(items, SortKey(kind));
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> rowOf(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // order[i] is the old row that comes to row i, and rowOf is the reverse, old row to new.
        // With order {2, 0, 1}, rowOf becomes {1, 2, 0}: old row 2 is now row 0.
        rowOf[order[i]] = int(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    // Called once rows_ has its new order, so the listener may already read the rows by their new
    // numbers.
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
    // Only sets a flag. The dialog hands it on through cancelled(), and the window stays until
    // closeProgress().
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
    // The current folder, and the place to type one: Enter goes there (Ctrl+L comes here).
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("ctl1088"));
    path_->setMinimumWidth(220);
    path_->installEventFilter(this);
    grid->addWidget(path_, 1, 0);
    auto* toPath = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(toPath, &QShortcut::activated, this, [this] {
        path_->setFocus(Qt::ShortcutFocusReason);
        path_->selectAll();
    });
    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("ctl1121"));
    // The filter sees the keys before the list does, which lets eventFilter() take Enter and
    // Backspace from it.
    folders_->installEventFilter(this);
    // The path is copied out of the item before openFolder() runs, because showFolder() clears the
    // list and deletes the item. Plain Enter is taken by eventFilter() instead.
    connect(folders_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openFolder(item->data(Qt::UserRole).toString().toStdString()); });
    folderTitle->setBuddy(folders_);
    grid->addWidget(folders_, 2, 0);
    showHidden_ = new QCheckBox(QStringLiteral("隠しフォルダ／ファイルを表示(&H)"), this);
    showHidden_->setObjectName(QStringLiteral("showHidden"));
    showHidden_->setToolTip(QStringLiteral("Ctrl+H"));
    // Opening the same folder again applies the new setting to both the songs and the folder list.
    connect(showHidden_, &QCheckBox::toggled, this, [this] { openFolder(search_.folder()); });
    grid->addWidget(showHidden_, 3, 0);
    auto* hiddenKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(hiddenKey, &QShortcut::activated, showHidden_, &QCheckBox::toggle);

    // Linux has no drives: the combo offers the places a user keeps songs in.
    auto* placesLabel = new QLabel(QStringLiteral("ドライブ(&D):"), this);
    placesLabel->setObjectName(QStringLiteral("ctl1091"));
    grid->addWidget(placesLabel, 4, 0);
    places_ = new PlacesCombo([this] { fillPlaces(); }, this);
    places_->setObjectName(QStringLiteral("ctl1137"));
    fillPlaces();
    // activated comes from a choice by the user, not from setCurrentIndex(), so showPlace() can
    // move the combo without opening a folder.
    connect(places_, &QComboBox::activated, this,
            [this](int index) { openFolder(places_->itemData(index).toString().toStdString()); });
    grid->addWidget(places_, 5, 0);
    placesLabel->setBuddy(places_);

    auto* typesLabel = new QLabel(QStringLiteral("ファイルの種類(&T):"), this);
    typesLabel->setObjectName(QStringLiteral("ctl1089"));
    grid->addWidget(typesLabel, 6, 0);
    auto* types = new QComboBox(this);
    types->setObjectName(QStringLiteral("ctl1136"));
    types->addItem(QStringLiteral("All MIDI Files"));
    typesLabel->setBuddy(types);
    grid->addWidget(types, 7, 0);

    auto* listLabel = new QLabel(QStringLiteral("ファイルリスト(&L):"), this);
    listLabel->setObjectName(QStringLiteral("ctl1090"));
    grid->addWidget(listLabel, 0, 1);
    count_ = new QLabel(countText(0), this);
    count_->setObjectName(QStringLiteral("ctl1083"));
    grid->addWidget(count_, 1, 1);
    // From a folder all songs are taken anyway, so a double click picks a song only in Files mode.
    auto doubleClicked = [this] {
        if (mode_ == AddFilesMode::Files && !search_.searching()) accept();
    };
    songs_ = new FoundSongWindow(&found_, doubleClicked, this);
    songs_->setObjectName(QStringLiteral("ctl%1").arg(mode_ == AddFilesMode::FromFolder ? 12004 : 12005));
    songs_->installEventFilter(this);
    ListAppearance appearance = defaultAppearance(false);
    // QFontInfo gives the pixel size really in use; the font's own pixelSize() is -1 when it was
    // set in points.
    appearance.font = {font().family().toStdString(), -QFontInfo(font()).pixelSize(), 400, 0};
    songs_->setAppearance(appearance);
    songs_->setDefaultColumnWidths();
    // Sorting moves the rows under a selection kept by row number, so the selection has to be
    // moved along.
    found_.setOnSorted([this](const std::vector<int>& rowOf) { keepSelection(rowOf); });
    songFrame_ = new ListFrame(songs_, true, false, this);
    songFrame_->setMinimumSize(420, 260);
    listLabel->setBuddy(songs_);
    grid->addWidget(songFrame_, 2, 1, 2, 2);

    auto* subfolders = new QPushButton(QStringLiteral("サブフォルダを検索(&S)"), this);
    subfolders->setObjectName(QStringLiteral("ctl1014"));
    // Keeps the list: the songs found in subfolders are added below those already shown, and the
    // selection stays.
    connect(subfolders, &QPushButton::clicked, this,
            [this] { runSearch([this] { search_.searchSubfolders(); }, true); });
    grid->addWidget(subfolders, 4, 1, Qt::AlignLeft);
    probeMembers_ = new QCheckBox(QStringLiteral("LZHファイルの中も表示"), this);
    probeMembers_->setObjectName(QStringLiteral("ctl1086"));
    // Without a usable archive the box is unchecked and grey, so runSearch() does not ask for
    // archive members.
    const bool archives = services_.archive && services_.archive->available();
    probeMembers_->setChecked(archives && probeMembers);
    probeMembers_->setEnabled(archives);
    grid->addWidget(probeMembers_, 5, 1, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ctl1"));
    // As the default button, OK gets an Enter that no control consumes; that is why eventFilter()
    // keeps Enter in the path field and the folder list for itself.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ctl2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddFilesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 7, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // Ctrl+A selects every song (in the path field it selects the field's text).
    auto* all = new QShortcut(QKeySequence::SelectAll, this);
    connect(all, &QShortcut::activated, this, &AddFilesDialog::selectAllSongs);

    // Comes after all widgets are made: the search reads both check boxes, and its results go to
    // the song list, the count, the path, the folder list and the combo.
    openFolder(addFilesStartFolder(folder, homeFolder(), musicFolder()));
    folders_->setFocus();
}

void AddFilesDialog::selectAllSongs() {
    if (found_.rowCount() == 0) return;
    songs_->selection().selectAll();
    // An existing caret stays where it is; without one, row 0 gets it.
    if (songs_->selection().caret() < 0) songs_->selection().setCaret(0);
    songs_->viewport()->update();
}

void AddFilesDialog::goUp() {
    const std::filesystem::path current(search_.folder());
    // The parent of "/" is "/" itself, and a relative path of one name has an empty parent;
    // neither is a place to go up to.
    if (current == current.root_path() || !current.has_parent_path()) return;
    openFolder(current.parent_path().string());
}

void AddFilesDialog::goToTypedPath() {
    const std::string path = typedPath(path_->text().toStdString(), search_.folder(), homeFolder());
    std::error_code error;
    // With an error code a missing path gives false instead of an exception, so it falls through
    // to the warning at the end.
    if (std::filesystem::is_directory(path, error)) {
        openFolder(path);
        return;
    }
    if (std::filesystem::is_regular_file(path, error)) {
        // A song's own path: its folder, with the song selected.
        openFolder(std::filesystem::path(path).parent_path().string());
        for (int row = 0; row < found_.rowCount(); ++row) {
            // Compares the exact path bytes. A file that is not among the songs found matches no
            // row, and then only its folder is opened.
            if (found_.rowItem(row)->path() != path) continue;
            songs_->selection().selectOnly(row);
            songs_->selection().setCaret(row);
            songs_->scrollToRow(row);
            songs_->setFocus();
            break;
        }
        return;
    }
    services_.messages.warn("ファイルまたはフォルダが見つかりません:\n" + path);
    path_->setFocus();
}

bool AddFilesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Handled before the other keys, so that Backspace deletes text here rather than going up.
    // Returning false passes a key on to the field, true ends it.
    if (watched == path_) {
        if (!isEnter(key)) return false;
        goToTypedPath();  // Enter in the field goes to the path, never OK
        return true;
    }
    if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
        goUp();
        return true;
    }
    if (watched == folders_ && isEnter(key)) {
        // Enter opens the folder; the dialog stays.
        if (QListWidgetItem* item = folders_->currentItem())
            openFolder(item->data(Qt::UserRole).toString().toStdString());
        return true;
    }
    // accept() decides by mode: the selected songs, or the whole list when adding from a folder.
    if (watched == songs_ && isEnter(key)) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

AddFilesDialog::~AddFilesDialog() {
    // The list window outlives the dialog's members: it must not look at the songs any more.
    songs_->setSource(nullptr);
}

bool AddFilesDialog::probeArchiveMembers() const { return probeMembers_->isChecked(); }

void AddFilesDialog::openFolder(const std::string& folder) {
    // The folder is captured by value, because callers may pass search_.folder() itself, a string
    // the search can change while it opens the folder.
    runSearch([this, folder] { search_.openFolder(folder); }, false);
    showFolder();
}

void AddFilesDialog::runSearch(const std::function<void()>& work, bool keepList) {
    // Events handled during a search could lead back here; a second search must not start inside
    // the first.
    if (search_.searching()) return;
    // The check box applies from the next search.
    search_.setProbeArchiveMembers(probeMembers_->isChecked());
    search_.setShowHidden(showHidden_->isChecked());
    // Keeps clicks and keys away from the dialog while work() runs, since processPendingMessages()
    // lets events through. work() returns only when the search is over, so enabling again can
    // follow directly.
    setEnabled(false);
    work();
    setEnabled(true);
    // Runs however the search ended, so the list shows whatever search_.songs() holds by then.
    showSongs(keepList);
}

void AddFilesDialog::showFolder() {
    const std::string& folder = search_.folder();
    path_->setText(shownPath(folder));
    folders_->clear();
    const std::filesystem::path current(folder);
    auto addEntry = [this](const QString& text, const std::filesystem::path& path) {
        auto* item = new QListWidgetItem(text, folders_);
        // The path travels as data beside the text, because the shown name may be converted from
        // CP932 and ".." is no full path.
        item->setData(Qt::UserRole, QString::fromStdString(path.string()));
    };
    // Added before the names are sorted in, so it keeps the first row; at the root it is left out.
    if (current.has_parent_path() && current != current.root_path())
        addEntry(QStringLiteral(".."), current.parent_path());
    std::vector<std::string> names;
    for (FolderEntry& entry : readFolder(folder)) {
        if (!showHidden_->isChecked() && isHiddenName(entry.name)) continue;
        if (entry.kind == FolderEntry::Kind::Folder) names.push_back(std::move(entry.name));  // links too
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) addEntry(shownPath(name), current / name);
    // A new folder shows from its top, ".." first and current.
    folders_->setCurrentRow(0);
    folders_->scrollToTop();
    showPlace();
}

void AddFilesDialog::fillPlaces() {
    // Clearing and refilling changes the current index several times. The blocker lasts to the end
    // of the function and so covers showPlace() as well.
    const QSignalBlocker quiet(places_);
    places_->clear();
    for (const FilePlace& place : filePlaces(homeFolder(), musicFolder(), readMounts()))
        places_->addItem(QString::fromStdString(place.label), QString::fromStdString(place.path));
    showPlace();
}

void AddFilesDialog::showPlace() {
    // The place the current folder lies in.
    const std::string& folder = search_.folder();
    int place = -1;
    size_t longest = 0;
    for (int i = 0; i < places_->count(); ++i) {
        const std::string root = places_->itemData(i).toString().toStdString();
        // A common beginning is not enough, the next character must be a slash: for root
        // "/home/a", "/home/a/x" lies inside but "/home/ab" does not. The root "/" ends in its
        // slash already, so every absolute path lies in it.
        const bool inside =
            folder == root || (folder.rfind(root, 0) == 0 && (root == "/" || folder[root.size()] == '/'));
        // The deepest place wins: for "/home/a/x", "/home/a" with 7 characters beats "/" with 1.
        // Of equally long ones the later is taken.
        if (inside && root.size() >= longest) {
            place = i;
            longest = root.size();
        }
    }
    // When no place holds the folder, the combo keeps the item it has.
    if (place >= 0) places_->setCurrentIndex(place);
}

void AddFilesDialog::showSongs(bool keepList) {
    if (keepList) {
        found_.appendNew(search_.songs());
    } else {
        found_.assign(search_.songs());
        // The old row numbers would point at other songs in the new list, so the selection is
        // emptied before the window learns of the new rows.
        songs_->selection().resize(0);
        songs_->verticalScrollBar()->setValue(0);
    }
    songs_->rowsChanged();
    count_->setText(countText(search_.songs().size()));
}

void AddFilesDialog::keepSelection(const std::vector<int>& rowOf) {
    ListSelection& selection = songs_->selection();
    // Taken as a copy before clear(), as the old rows are still needed to find the new ones.
    const std::vector<int> selected = selection.selectedRows();
    const int caret = selection.caret();
    selection.clear();
    // After clear() nothing is selected, so toggle() switches each row on. With rowOf {1, 2, 0}, a
    // selected row 2 becomes row 0.
    for (int row : selected)
        if (size_t(row) < rowOf.size()) selection.toggle(rowOf[size_t(row)]);
    if (caret >= 0 && size_t(caret) < rowOf.size()) selection.setCaret(rowOf[size_t(caret)]);
}

void AddFilesDialog::accept() {
    if (search_.searching()) return;
    // The songs go in the order the list shows them.
    std::vector<int> rows;
    if (mode_ == AddFilesMode::FromFolder) {
        rows.resize(size_t(found_.rowCount()));
        for (size_t row = 0; row < rows.size(); ++row) rows[row] = int(row);
    } else {
        rows = songs_->selection().selectedRows();
    }
    std::vector<FoundSong> taken;
    for (int row : rows) {
        // Rows are positions in the sorted list, while takeSongs() gets the index in the search's
        // results. One call per row keeps the shown order, and a song that yields nothing is
        // skipped.
        std::vector<FoundSong> one = search_.takeSongs({found_.foundIndex(row)}, false);
        if (!one.empty()) taken.push_back(std::move(one.front()));
    }
    // Done before the dialog closes, so the songs have been handed over when exec() returns.
    if (services_.addSongs) services_.addSongs(std::move(taken));
    QDialog::accept();
}

void AddFilesDialog::processPendingMessages() {
    // The search asks every eighth file; more often than every 10 ms shows nothing new, and in a
    // folder of thousands of songs it would cost more than the reading.
    const auto now = services_.clock();
    if (now - messagesHandled_ < std::chrono::milliseconds(10)) return;
    // Set before the events run, so the 10 ms count from the start of the last handling. After one
    // at 0 ms, calls at 4 and 9 ms return at once and one at 12 ms handles events again.
    messagesHandled_ = now;
    // Lets the progress window repaint and its cancel button work although the search holds the
    // thread. Handlers run inside the search here, which is why runSearch() and accept() test
    // searching().
    QApplication::processEvents();
}

void AddFilesDialog::showProgress() {
    progress_ = std::make_unique<SearchProgressWindow>();
    progress_->show();
    // Moved after show(), when the layout has given the window its size. The dialog is itself a
    // window, so geometry() is in screen coordinates, as move() needs for another window.
    progress_->move(geometry().center() - progress_->rect().center());
}

void AddFilesDialog::setProgressCount(unsigned found) {
    if (progress_) progress_->setCount(found);
}

// Without a progress window there is nothing to cancel with, so the answer is false.
bool AddFilesDialog::cancelled() { return progress_ && progress_->cancelled(); }

// The cancel flag goes with the window, so an old cancel does not carry over to the next search.
void AddFilesDialog::closeProgress() { progress_.reset(); }

void AddFilesDialog::tellAborted() { services_.messages.warn(kSearchAbortedMessage); }

}  // namespace vorla
