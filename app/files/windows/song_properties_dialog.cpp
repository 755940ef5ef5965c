/*
 * Shows and edits one song entry in a modeless window, and keeps the set of such windows. The
 * constructor fills the controls from the entry and its file before it connects their signals.
 * Title and volume wait in their controls and the mode in choice_ until accept() writes them to
 * the entry and reports the change. File reads go through RealSongFile, which gives archive
 * members a real path for a while. Each dialog holds a reference to its entry, so closeForEntry()
 * or closeAll() must run before that entry is destroyed or moved.
 */
#include "app/files/windows/song_properties_dialog.h"
#include "app/commands/command_ids.h"

#include <sys/stat.h>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/archive/archive_access.h"
#include "app/files/song_documents.h"
#include "app/library/library_services.h"
#include "app/library/song_item.h"
#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/modes/windows/song_mode_dialog.h"
#include "app/widgets/dialog_parts.h"
#include "app/widgets/qt_texts.h"

namespace vorla {
namespace {

QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The file to read for the entry: the path itself, or the member extracted for a moment.
class RealSongFile {
public:
    // An archive member is extracted to a copy that this object must release; a plain path is used
    // as it stands, without checking that it exists. With no archive access, or when extraction
    // fails, path_ stays empty and callers must test for that.
    RealSongFile(const std::string& path, archive::ArchiveAccess* archives) : archives_(archives) {
        if (auto member = splitArchivePath(path)) {
            if (!archives_ || !archives_->available()) return;
            archive::Extracted extracted = archives_->extractOwnCopy(member->archive, member->member);
            if (extracted.ok()) {
                path_ = extracted.path;
                temporary_ = true;
            }
        } else {
            path_ = path;
        }
    }
    ~RealSongFile() {
        // temporary_ is set only after a successful extraction, so archives_ cannot be null here,
        // and a song's own file is never handed to releaseSong().
        if (temporary_) archives_->releaseSong(path_);
    }
    // A copy would release the same extracted file twice.
    RealSongFile(const RealSongFile&) = delete;
    RealSongFile& operator=(const RealSongFile&) = delete;
    // Empty when the member could not be extracted.
    const std::string& path() const { return path_; }

private:
    archive::ArchiveAccess* archives_;
    std::string path_;
    bool temporary_ = false;
};

}  // namespace

SongPropertiesDialog::SongPropertiesDialog(SongItem& entry, const SongPropertiesServices& services)
    : QDialog(nullptr), entry_(entry), services_(services) {
    // The window is made with new and has no parent to delete it, so closing it, by OK or Cancel
    // too, must free it. SongPropertiesWindows therefore holds it by QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dialog142"));
    setWindowTitle(utf8(propertiesCaption(fromPathBytes(entry.path()).toStdString())));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    auto* path = named(new QLineEdit(fromPathBytes(entry.path()), this), 1087);
    path->setReadOnly(true);
    path->setMinimumWidth(320);
    labelledRow(grid, row++, QStringLiteral("ファイル名 :"), path, 3);
    title_ = named(new QLineEdit(fromCp932(entry.title()), this), 1088);
    labelledRow(grid, row++, QStringLiteral("タイトル :"), title_, 3);
    mode_ = named(new QComboBox(this), 1003);
    // row is not advanced here because the button added below shares this line of the grid; the
    // volume and time rows do the same.
    labelledRow(grid, row, QStringLiteral("モード :"), mode_, 2);
    ownMode_ = plainButton(QStringLiteral("設定..."), 1155, this);
    ownMode_->setEnabled(false);
    grid->addWidget(ownMode_, row++, 3);

    volume_ = named(new QScrollBar(Qt::Horizontal, this), 1142);
    volume_->setRange(0, 100);
    volume_->setSingleStep(1);
    volume_->setPageStep(10);
    labelledRow(grid, row, QStringLiteral("音量 :"), volume_, 2);
    volumeText_ = named(new QLabel(QStringLiteral("100%"), this), 1150);
    volumeText_->setMinimumWidth(40);
    grid->addWidget(volumeText_, row++, 3);

    time_ = named(new QLabel(QStringLiteral("0 分 00 秒"), this), 1151);
    labelledRow(grid, row, QStringLiteral("時間 :"), time_);
    QPushButton* recalc = plainButton(QStringLiteral("再計算"), 1152, this);
    grid->addWidget(recalc, row++, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    related_ = plainButton(utf8(kArchiveButtonText), 1089, this);
    auto* relatedRow = new QHBoxLayout;
    relatedRow->addStretch();
    relatedRow->addWidget(related_);
    layout->addLayout(relatedRow);

    auto* facts = new QGroupBox(QStringLiteral("ファイル情報"), this);
    auto* factsGrid = new QGridLayout(facts);
    modified_ = named(new QLabel(facts), 1125);
    size_ = named(new QLabel(facts), 1127);
    labelledRow(factsGrid, 0, QStringLiteral("更新日時 :"), modified_);
    labelledRow(factsGrid, 1, QStringLiteral("サイズ :"), size_);
    information_ = named(new QPlainTextEdit(facts), 1126);
    information_->setReadOnly(true);
    information_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setPixelSize(12);
    fixed.setWeight(QFont::Normal);
    fixed.setStyleHint(QFont::TypeWriter);
    information_->setFont(fixed);
    // Room for 32 digits of the fixed font plus 24 pixels across, and for eight lines down.
    information_->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(32, QLatin1Char('0'))) + 24,
                                 QFontMetrics(fixed).lineSpacing() * 8);
    factsGrid->addWidget(information_, 2, 0, 1, 2);
    factsGrid->setColumnStretch(1, 1);
    layout->addWidget(facts);

    layout->addWidget(okCancelButtons(this));

    // The button names what it lists: the archive's members, or the files named like the song.
    if (!isArchiveMemberPath(entry.path())) related_->setText(utf8(kSameNameButtonText));

    std::vector<std::string> names;
    if (services_.modes) {
        // The count comes from the table's data, so it is clamped before it bounds the loop: a
        // negative count gives no names, and one above kMaxModes stops at kMaxModes.
        const int count = std::clamp<int>(services_.modes->ModeCount, 0, kMaxModes);
        for (int i = 0; i < count; ++i) names.emplace_back(recordText(services_.modes->Modes[i].Name));
    }
    ModeRecord blank;
    initModeRecord(blank);
    choice_ = std::make_unique<ModeChoice>(std::move(names), entry.modeName(), entry.customMode(), blank);
    // The combo box rows must stay in the order of choice_->items(), as chooseMode() and accept()
    // use one index for both.
    for (const std::string& name : choice_->items()) mode_->addItem(fromCp932(name));
    mode_->setCurrentIndex(choice_->selected());
    ownMode_->setEnabled(choice_->customSelected());

    showFileFacts();
    showTime();
    // The scroll bar limits the value to its range, so a stored volume of 120 would show as 100
    // and be saved as 100 on OK. The text is set by hand from the limited value, because
    // valueChanged is not connected yet.
    volume_->setValue(entry.volume());
    volumeText_->setText(QString::fromStdString(volumeText(volume_->value())));

    // Connected only now because adding the first item to an empty combo box makes it current.
    // Connected earlier, that would call chooseMode(0) and replace the entry's own selection.
    connect(mode_, &QComboBox::currentIndexChanged, this, &SongPropertiesDialog::chooseMode);
    connect(ownMode_, &QPushButton::clicked, this, &SongPropertiesDialog::editOwnMode);
    connect(volume_, &QScrollBar::valueChanged, this,
            [this](int value) { volumeText_->setText(QString::fromStdString(volumeText(value))); });
    connect(recalc, &QPushButton::clicked, this, &SongPropertiesDialog::recalculate);
    connect(related_, &QPushButton::clicked, this, &SongPropertiesDialog::showRelatedFiles);
}

SongPropertiesDialog::~SongPropertiesDialog() = default;

void SongPropertiesDialog::showFileFacts() {
    // Must live until the end of the function: stat and the prober both read the file, and an
    // extracted copy is released when this goes out of scope.
    RealSongFile file(entry_.path(), services_.archives);
    if (file.path().empty()) return;
    struct stat facts {};
    // Anything but a regular file leaves the date, size and information fields blank.
    if (::stat(file.path().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return;
    modified_->setText(QString::fromStdString(modificationTimeText(facts.st_mtime)).trimmed());
    size_->setText(QString::fromStdString(sizeText(static_cast<uint64_t>(facts.st_size))));
    if (!services_.prober) return;
    if (std::optional<TitleProbe> probe = services_.prober->probeTitle(file.path())) {
        const std::string_view kind = recordText(probe->info.Kind);
        information_->setPlainText(fromCp932(informationText(kind, probe->info.Tracks, probe->title, probe->memo))
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

void SongPropertiesDialog::showTime() { time_->setText(utf8(playingTimeText(entry_.time()))); }

void SongPropertiesDialog::chooseMode(int index) {
    choice_->select(index);
    ownMode_->setEnabled(choice_->customSelected());
}

void SongPropertiesDialog::editOwnMode() {
    // Null when the choice has no own record to edit. The mode dialog works directly on this
    // record, and accept() later copies it into the entry.
    ModeRecord* own = choice_->ownRecord();
    if (!own || !services_.modes || !services_.devices || !services_.messages) return;
    SongModeDialog dialog(*own, *services_.modes, *services_.devices, *services_.messages, this);
    dialog.exec();
}

void SongPropertiesDialog::recalculate() {
    if (!services_.prober) return;
    RealSongFile file(entry_.path(), services_.archives);
    // The time goes into the entry at once rather than waiting for OK. A member that could not be
    // extracted gets kUnknownTime instead of a probe.
    entry_.setTime(file.path().empty() ? kUnknownTime : services_.prober->probeLength(file.path()));
    showTime();
}

QMenu* SongPropertiesDialog::relatedFilesMenu() {
    // The list is read once per window, so files that appear later do not show up in a menu
    // already built.
    if (relatedBuilt_) return relatedMenu_;
    relatedBuilt_ = true;
    const RelatedFiles related = relatedFiles(entry_.path(), services_.archives);
    if (related.archiveUnreadable) {
        if (services_.messages) services_.messages->warn(kCannotOpenArchive);
        relatedBuilt_ = false;  // asked again on the next click, as the archive may be back
        return nullptr;
    }
    const std::vector<std::string>& names = related.names;
    relatedMenu_ = new QMenu(this);
    relatedMenu_->setObjectName(QStringLiteral("relatedFiles"));
    // Numbers run on from kCmdRelatedFileFirst in list order, and a greyed file uses one too: with
    // three names and the second greyed, the third still gets first + 2.
    int command = kCmdRelatedFileFirst;
    for (const std::string& name : names) {
        QAction* action = relatedMenu_->addAction(fromPathBytes(name));
        action->setObjectName(QStringLiteral("cmd%1").arg(command));
        action->setData(command++);
        action->setEnabled(!isGreyedRelatedFile(name));
        // name is captured by copy because the list it comes from is gone by the time an item is
        // clicked.
        connect(action, &QAction::triggered, this, [this, name] { openRelatedFile(name); });
    }
    return relatedMenu_;
}

void SongPropertiesDialog::showRelatedFiles() {
    // popup() returns at once, so the menu must outlive this call; it belongs to the dialog. Null
    // means the archive could not be read.
    if (QMenu* menu = relatedFilesMenu()) menu->popup(related_->mapToGlobal(related_->rect().bottomLeft()));
}

void SongPropertiesDialog::openRelatedFile(const std::string& name) {
    if (!services_.openTextViewer) return;
    if (std::optional<RelatedText> text = readRelatedFile(entry_.path(), name, services_.archives))
        services_.openTextViewer(text->bytes, fromPathBytes(text->title).toStdString());
}

void SongPropertiesDialog::accept() {
    // Titles are CP932; a character without a CP932 form becomes "?".
    entry_.setTitle(cp932::fromUtf8Lossy(title_->text().toStdString()));
    // With nothing selected, index -1, the entry keeps the mode name it had.
    if (choice_->selected() >= 0) entry_.setModeName(choice_->items()[static_cast<size_t>(choice_->selected())]);
    // The entry gets a copy of its own, since choice_ goes with the dialog. Without an own record,
    // any custom mode the entry had is removed.
    if (const ModeRecord* own = choice_->ownRecord())
        entry_.setCustomMode(std::make_unique<ModeRecord>(*own));
    else
        entry_.setCustomMode(nullptr);
    entry_.setVolume(volume_->value());
    // Runs after all fields are set, so the listener sees the finished entry, and before the base
    // accept() closes the window.
    if (services_.entryChanged) services_.entryChanged(entry_);
    QDialog::accept();
}

SongPropertiesWindows::~SongPropertiesWindows() { closeAll(); }

bool SongPropertiesWindows::open(SongItem& entry) {
    for (const QPointer<SongPropertiesDialog>& window : open_) {
        // Entries are told apart by address, so two entries for the same file can each have a
        // window.
        if (window && &window->entry() == &entry) {
            window->show();
            window->raise();
            window->activateWindow();
            return true;
        }
    }
    auto* window = new SongPropertiesDialog(entry, services_);
    // Windows that were closed and deleted leave null pointers behind; they are dropped here,
    // whenever a new window is made.
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const auto& w) { return w.isNull(); }), open_.end());
    open_.emplace_back(window);
    if (services_.windowOpened) services_.windowOpened(window);
    // destroyed comes from the QObject destructor, when the dialog part is already gone, so the
    // callback may use the pointer only to identify the window. The lambda holds its own copy of
    // the callback and does not depend on this object.
    if (services_.windowClosed)
        QObject::connect(window, &QObject::destroyed, [closed = services_.windowClosed, window] { closed(window); });
    window->show();
    return true;
}

void SongPropertiesWindows::closeForEntry(const SongItem* entry) {
    for (QPointer<SongPropertiesDialog>& window : open_)
        if (window && &window->entry() == entry) {
            window->close();
            delete window.data();  // the entry is destroyed right after: no deferred deletion
        }
    // The delete above turned the window's QPointer null, so this removes it along with earlier
    // leftovers.
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const auto& w) { return w.isNull(); }), open_.end());
}

void SongPropertiesWindows::closeAll() {
    for (const QPointer<SongPropertiesDialog>& window : open_)
        if (window) {
            window->close();
            // windowClosed runs inside this delete while open_ is being walked, so it must not
            // open or close windows through this object.
            delete window.data();  // close() defers the deletion; the entries may go right after
        }
    open_.clear();
}

std::vector<SongPropertiesDialog*> SongPropertiesWindows::windows() const {
    std::vector<SongPropertiesDialog*> out;
    // New windows go to the end and remove_if keeps the order of the rest, which makes the result
    // oldest first.
    for (const QPointer<SongPropertiesDialog>& window : open_)
        if (window) out.push_back(window.data());
    return out;
}

}  // namespace vorla
