#include "app/files/windows/add_files_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "shared/cp932.h"

namespace vorla {
namespace {

// Paths are the system's bytes: shown as UTF-8, or as CP932 where they are not UTF-8.
QString shownPath(std::string_view bytes) {
    if (cp932::isValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString::fromStdString(cp932::toUtf8(bytes));
}

QString countText(size_t found) { return QStringLiteral("%1個のMIDIファイルがあります").arg(found); }

std::string startFolder(const std::string& folder) {
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
    return QDir::homePath().toStdString();
}

}  // namespace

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
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    setCount(0);
}

void SearchProgressWindow::setCount(unsigned found) {
    count_->setText(QStringLiteral("%1個のファイルが見つかりました。").arg(found));
}

AddFilesDialog::AddFilesDialog(AddFilesMode mode, AddFilesServices services, const std::string& folder,
                               bool probeMembers, QWidget* parent)
    : QDialog(parent), mode_(mode), services_(std::move(services)),
      search_(services_.prober, services_.archive, services_.detect, *this, services_.clock) {
    setWindowTitle(mode_ == AddFilesMode::FromFolder ? QStringLiteral("ﾌｫﾙﾀﾞから追加")
                                                     : QStringLiteral("ﾌｧｲﾙを追加"));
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
    connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        openFolder(item->data(Qt::UserRole).toString().toStdString());
    });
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
    songs_ = new QTreeWidget(this);
    songs_->setObjectName(QStringLiteral("ctl%1").arg(mode_ == AddFilesMode::FromFolder ? 12004 : 12005));
    songs_->setRootIsDecorated(false);
    songs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    songs_->setHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("タイトル"), QStringLiteral("モード")});
    songs_->setSortingEnabled(true);  // a click on a title sorts the dialog's own list
    songs_->sortByColumn(-1, Qt::AscendingOrder);
    songs_->setMinimumSize(420, 260);
    connect(songs_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (mode_ == AddFilesMode::Files && !search_.searching()) accept();
    });
    listLabel->setBuddy(songs_);
    grid->addWidget(songs_, 2, 1, 1, 2);

    auto* subfolders = new QPushButton(QStringLiteral("サブフォルダを検索(&S)"), this);
    subfolders->setObjectName(QStringLiteral("ctl1014"));
    connect(subfolders, &QPushButton::clicked, this, [this] {
        runSearch([this] { search_.searchSubfolders(); });
    });
    grid->addWidget(subfolders, 3, 1, Qt::AlignLeft);
    probeMembers_ = new QCheckBox(QStringLiteral("LZHファイルの中も表示"), this);
    probeMembers_->setObjectName(QStringLiteral("ctl1086"));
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

    openFolder(startFolder(folder));
}

AddFilesDialog::~AddFilesDialog() = default;

bool AddFilesDialog::probeArchiveMembers() const { return probeMembers_->isChecked(); }

void AddFilesDialog::openFolder(const std::string& folder) {
    runSearch([this, folder] { search_.openFolder(folder); });
    showFolder();
}

void AddFilesDialog::runSearch(const std::function<void()>& work) {
    if (search_.searching()) return;
    // The check box applies from the next search.
    search_.setProbeArchiveMembers(probeMembers_->isChecked());
    setEnabled(false);
    work();
    setEnabled(true);
    showSongs();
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
    if (current.has_parent_path() && current != current.root_path())
        addEntry(QStringLiteral(".."), current.parent_path());
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(current, std::filesystem::directory_options::skip_permission_denied,
                                                error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) addEntry(shownPath(name), current / name);
}

void AddFilesDialog::showSongs() {
    songs_->setSortingEnabled(false);
    songs_->clear();
    const std::vector<FoundSong>& found = search_.songs();
    for (size_t row = 0; row < found.size(); ++row) {
        const FoundSong& song = found[row];
        const std::string_view name = std::string_view(song.path).substr(song.path.rfind('/') + 1);
        auto* item = new QTreeWidgetItem(songs_, {shownPath(name), QString::fromStdString(cp932::toUtf8(song.title)),
                                                  QString::fromStdString(cp932::toUtf8(song.modeName))});
        item->setData(0, Qt::UserRole, int(row));
    }
    songs_->setSortingEnabled(true);
    count_->setText(countText(found.size()));
}

void AddFilesDialog::accept() {
    if (search_.searching()) return;
    std::vector<int> selected;
    for (QTreeWidgetItem* item : songs_->selectedItems()) selected.push_back(item->data(0, Qt::UserRole).toInt());
    std::vector<FoundSong> taken = search_.takeSongs(selected, mode_ == AddFilesMode::FromFolder);
    if (services_.addSongs) services_.addSongs(std::move(taken));
    QDialog::accept();
}

void AddFilesDialog::processPendingMessages() { QApplication::processEvents(); }

void AddFilesDialog::showProgress() {
    progress_ = std::make_unique<SearchProgressWindow>();
    progress_->show();
    progress_->move(geometry().center() - progress_->rect().center());
}

void AddFilesDialog::setProgressCount(unsigned found) {
    if (progress_) progress_->setCount(found);
}

bool AddFilesDialog::cancelled() { return progress_ && progress_->cancelled(); }

void AddFilesDialog::closeProgress() { progress_.reset(); }

void AddFilesDialog::tellAborted() { services_.messages.warn(kSearchAbortedMessage); }

}  // namespace vorla
