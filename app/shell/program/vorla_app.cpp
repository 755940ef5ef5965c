#include "app/shell/program/vorla_app.h"
#include "app/commands/command_handlers.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <cstdio>
#include <filesystem>

#include "app/archive/archive_access.h"
#include "app/control/vorla_view.h"
#include "app/fonts/default_font_table.h"
#include "app/library/opened_files.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_groups.h"
#include "app/shell/command_line.h"
#include "app/shell/first_start.h"
#include "app/shell/instance/single_instance.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/program/qt_translations.h"
#include "app/shell/windows/main_frame.h"
#include "app/shell/windows/tray_icon.h"
#include "app/shell/windows/version_box.h"
#include "app/widgets/command_menus.h"
#include "app/widgets/qt_message_boxes.h"
#include "shared/cp932.h"
#include "shared/engine_api.h"
#include "shared/file_io.h"

namespace vorla {
namespace {

constexpr std::string_view kRecentSection = "Recent File List";
constexpr const char* kCannotOpenList = "ﾌｧｲﾙを開けません";

// Paths are the system's bytes; shown as UTF-8.
QString shownPath(const std::string& path) {
    return QString::fromStdString(cp932::isValidUtf8(path) ? path : cp932::toUtf8(path));
}

}  // namespace

CVorlaApp::CVorlaApp(AppEnvironment environment) : env_(std::move(environment)) {}

CVorlaApp::~CVorlaApp() {
    // Every setting is in the file from the moment it changed; what the windows keep of their
    // placement is written when they go, then the file once more.
    doc_.reset();
    windows_.reset();
    groups_.reset();
    if (settings_) settings_->flush();
    if (api_) api_->unload();
}

// Needs either a caller's MessageBoxes or the own one that initInstance creates first; before
// that, ownBoxes_ is null and must not be dereferenced.
MessageBoxes& CVorlaApp::boxes() const { return env_.boxes ? *env_.boxes : *ownBoxes_; }

// Null until createDocumentAndFrame has run and again during teardown, which is why callers that
// can run outside that span test the result.
CMainFrame* CVorlaApp::mainFrame() const noexcept { return windows_ ? &windows_->frame() : nullptr; }
CVorlaView* CVorlaApp::view() const noexcept { return windows_ ? &windows_->view() : nullptr; }
SongLibrary* CVorlaApp::library() const noexcept { return windows_ ? &windows_->library() : nullptr; }
// Valid only once initInstance has created the store; after a start that ended earlier, there is
// nothing to refer to.
SettingsStore& CVorlaApp::settings() const noexcept { return *settings_; }

bool CVorlaApp::initInstance(const std::vector<std::string>& args) {
    if (!env_.boxes) ownBoxes_ = std::make_unique<QtMessageBoxes>();
    const CommandLine line = parseCommandLine(args);
    if (line.help || line.version) {
        const std::string text = line.help ? commandLineHelpText("vorla95") : commandLineVersionText();
        std::fputs(text.c_str(), stdout);
        exitCode_ = 0;
        return false;
    }

    // Qt's stock texts in the program's language, from the first box on.
    qtTexts_ = std::make_unique<QtTranslations>();
    if (!qtTexts_->warning().empty()) std::fprintf(stderr, "vorla95: %s\n", qtTexts_->warning().c_str());

    // 1. One instance per user: a second start hands its files to the first and ends.
    if (!takeInstance(args)) return false;

    // The engine, bound by name as vorla-cli binds it.
    api_ = std::make_unique<EngineApi>();
    if (!api_->load(env_.engineLibrary)) {
        boxes().warn("Vorla95のエンジン (libvorla95.so) を読み込めません。\n" + api_->error());
        exitCode_ = 1;
        return false;
    }

    // 2. The settings store.
    const std::string settingsPath =
        env_.settingsPath.empty() ? IniSettingsStore::programSettingsPath() : env_.settingsPath;
    env_.settingsPath = settingsPath;
    checkSettingsFile();
    // What saves killed in an earlier run left beside the settings and the list goes (this is
    // the one program of the user now, so no writer of those files is alive).
    removeStaleTemporaries(settingsPath);
    settings_ = std::make_unique<IniSettingsStore>(settingsPath);
    groups_ = std::make_unique<SettingsGroups>(*settings_);
    if (const std::string list = readTextSetting(*settings_, kSettingFilename); !list.empty())
        removeStaleTemporaries(list);
    const bool firstStart = isFirstStart(*settings_);

    // 3. Default fonts, 4. the LZH library, 5. recent files, 6. custom colours.
    buildFontTable();
    temp_ = std::make_unique<archive::EngineTempFolder>(*api_);
    archive_ = std::make_unique<archive::ArchiveAccess>(*temp_);
    archive_->load();
    readRecentFiles();
    colours_ = parseCustomColours(readTextSetting(*settings_, kSettingCustomColors, customColoursText(colours_)));
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = colours_[static_cast<size_t>(i)];
        QColorDialog::setCustomColor(i, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }

    // 8, 9. Switches and the timer mode (there is one: 32-bit), before the view binds the engine.
    startup_.setSwitches(line.startupFlags, line.suppressFlags);
    if (api_->vorSetTimerMode32) api_->vorSetTimerMode32(line.timerMode32 ? 1 : 0);

    // 7. The document, its frame and the view.
    createDocumentAndFrame();

    // 11. The files of the command line, 12. else a new document. Several named together (a
    // multi-selection opened from a file manager) each replaced the one before: they join the
    // file list in order, as the files a later start hands over do.
    commandLineOpening_ = true;
    bool opened = false;
    if (line.files.size() == 1) {
        opened = openDocumentFile(line.files.front());
    } else if (line.files.size() > 1) {
        std::vector<std::string> paths;
        for (const std::string& file : line.files) {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(file, error);
            paths.push_back(error ? file : absolute.lexically_normal().string());
        }
        doc_->onNewDocument();
        bool listOpened = false;
        const bool songsJoined = !openTogether(paths, listOpened).empty();
        opened = listOpened || songsJoined;
    }
    commandLineOpening_ = false;
    if (!opened) doc_->onNewDocument();

    // The view's first update: the first start, the list file of AutoLoad, the timer.
    if (firstStart) {
        auto quickSetup = [this] {
            if (env_.quickSetup)
                env_.quickSetup(*view());
            else
                view()->editModes(kCmdPortQuickSetup);
        };
        const std::string data = env_.dataFolder.empty() ? programDataFolder() : env_.dataFolder;
        if (runFirstStart(*doc_, *settings_, data, quickSetup))
            groups_->folders.edit([&](FolderSettings& folders) { folders.listFileDir = data; });
    }
    initialUpdate();

    // The first showing of the main frame merges the flags; 13. they are applied.
    const uint16_t flags = startup_.mergeAtFirstShow(fileCount(), singleSong_, optionWords());
    mainFrame()->showAtStart((flags & kStartupFlagPlayerOnly) != 0);
    windows_->focusFileListAtStart();
    applyStartupOptions(flags, *this);
    started_ = true;
    if (!handedEarly_.empty())
        QTimer::singleShot(0, this, [this] {
            const std::vector<InstanceMessage> early = std::move(handedEarly_);
            handedEarly_.clear();
            for (const InstanceMessage& message : early) receiveFilesWhenIdle(message);
        });
    return true;
}

bool CVorlaApp::takeInstance(const std::vector<std::string>& args) {
    const QString folder =
        env_.instanceFolder.empty() ? SingleInstance::defaultFolder() : QString::fromStdString(env_.instanceFolder);
    QDir().mkpath(folder);
    instance_ = std::make_unique<SingleInstance>(folder);
    InstanceMessage message;
    message.workingFolder = QDir::currentPath().toLocal8Bit();
    for (const std::string& arg : args) message.arguments << QByteArray::fromStdString(arg);
    switch (instance_->start(message)) {
    case SingleInstance::Role::HandedOver: exitCode_ = 0; return false;
    case SingleInstance::Role::NotAnswering:
        // A second program beside a frozen one would fight it over the list file and settings.
        std::fprintf(stderr, "vorla95: %s\n", qPrintable(instance_->error()));
        boxes().warn("起動中のVorla95 (プロセス " + std::to_string(instance_->holder()) +
                     ") が応答しません。\nそのプログラムを終了させてから、もう一度起動してください。");
        exitCode_ = 1;
        return false;
    case SingleInstance::Role::Failed:
        // The runtime folder cannot be used: run all the same, alone.
        std::fprintf(stderr, "vorla95: %s\n", qPrintable(instance_->error()));
        break;
    case SingleInstance::Role::Primary:
        connect(instance_.get(), &SingleInstance::messageReceived, this, &CVorlaApp::receiveFilesWhenIdle);
        break;
    }
    instanceInitialised_ = true;
    return true;
}

void CVorlaApp::receiveFilesWhenIdle(const InstanceMessage& message) {
    // Long work lets events through (its progress window, the answer to a later start): what a
    // later start hands over waits for its end.
    if (!started_) {
        handedEarly_.push_back(message);
        return;
    }
    if (library() && library()->busy()) {
        QTimer::singleShot(100, this, [this, message] { receiveFilesWhenIdle(message); });
        return;
    }
    receiveFiles(message);
}

void CVorlaApp::receiveFiles(const InstanceMessage& message) {
    // The files of a later start, its relative paths taken from its own folder.
    std::vector<std::string> args;
    for (const QByteArray& arg : message.arguments) args.push_back(arg.toStdString());
    const CommandLine line = parseCommandLine(args);
    const std::vector<std::string>& files = line.files;
    if (!mainFrame()) return;
    // Without files the later start asks for the program: its window comes forward, and the
    // switches it names apply to the lists as they are ("vorla95 /S" plays the whole library).
    // The stored option of the no-file case does not: starting the program again is no order
    // to play.
    if (files.empty()) {
        QWidget* player = windows_ ? windows_->playerWindow() : nullptr;
        if (!mainFrame()->isVisible() && player && player->isVisible()) {
            player->raise();
            player->activateWindow();
        } else {
            mainFrame()->showAndRaise();
        }
        const uint16_t flags = startup_.onHandedOver(StartupCase::NoFile, line.startupFlags, line.suppressFlags, {});
        if (flags != 0 && fileCount() > 0) applyStartupOptions(flags, *this);
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& file : files)
        paths.push_back(file.starts_with('/') ? file : message.workingFolder.toStdString() + "/" + file);
    // A later start is a start: a list file among its files opens as the document, its songs
    // join the file list (the user's library stays), and then its switches and the stored
    // option of its case apply (one song: by default the player window, and that song plays).
    bool listOpened = false;
    commandLineOpening_ = true;
    const std::vector<int> songs = openTogether(paths, listOpened);
    commandLineOpening_ = false;
    if (songs.empty() && (!listOpened || fileCount() == 0)) return;
    const bool oneSong = !listOpened && songs.size() == 1;
    const uint16_t flags = startup_.onHandedOver(oneSong ? StartupCase::OneSong : StartupCase::ListOrSongs,
                                                 line.startupFlags, line.suppressFlags, optionWords());
    if (!(flags & kStartupFlagPlayerOnly)) mainFrame()->showAndRaise();
    handedSong_ = oneSong ? songs.front() : -1;
    applyStartupOptions(flags, *this);
    handedSong_ = -1;
}

std::vector<int> CVorlaApp::openTogether(const std::vector<std::string>& paths, bool& listOpened) {
    const OpenedFiles sorted = sortOpenedFiles(paths);
    listOpened = sorted.listFile && openDocumentFile(*sorted.listFile);
    const bool untitled = doc_->pathName().empty();
    const bool wasModified = doc_->isModified();
    std::vector<int> songs = joinSongs(*library(), sorted.songs);
    // Songs opened into an untitled list are not an edit to save.
    if (untitled) doc_->setModifiedFlag(wasModified);
    // Nothing could be opened at all: said once (a list file that failed has said so itself).
    if (!sorted.listFile && songs.empty() && !sorted.songs.empty())
        boxes().warn(cp932::toUtf8(cp932::fromUtf8Lossy(kCannotOpenList)));
    singleSong_ = false;
    return songs;
}

int CVorlaApp::openedSongEntry() const {
    if (handedSong_ >= 0) return handedSong_;
    return singleSong_ && fileCount() == 1 ? 0 : -1;
}

void CVorlaApp::checkSettingsFile() {
    // Lines the store cannot read are skipped and would be lost at the next write: the file is
    // kept beside as it was, and the user is told once.
    const QString path = QString::fromStdString(env_.settingsPath);
    if (!QFileInfo::exists(path)) return;
    // A separate QSettings object parses the file just for its status; the program's own store is
    // created afterwards.
    QSettings probe(path, QSettings::IniFormat);
    if (probe.status() != QSettings::FormatError) return;
    const QString kept = path + QStringLiteral(".broken");
    // QFile::copy refuses to overwrite an existing file, so an earlier copy has to be removed
    // first. Just the latest unreadable state is therefore kept.
    QFile::remove(kept);
    QFile::copy(path, kept);
    boxes().warn(("設定ファイルの一部を読めません。読めた設定だけを使います。\n元のファイルは " + kept.toStdString() +
                  " に残しました。"));
}

void CVorlaApp::buildFontTable() { fontTable_ = installedDefaultFontTable(); }

// Reads File1, File2 and so on up to kRecentFileCount, newest first. Missing or empty entries are
// skipped, so gaps close up and the next write numbers the files without holes.
void CVorlaApp::readRecentFiles() {
    recent_.clear();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::string file = settings_->readText(kRecentSection, "File" + std::to_string(i), "");
        if (!file.empty()) recent_.push_back(file);
    }
}

// Moves a known path to the front instead of listing it twice: opening b with the list a, b, c
// gives b, a, c. The comparison is on exact bytes, which is why openDocumentFile normalises the
// path first. The oldest entry falls off when the list is over its limit.
void CVorlaApp::addRecentFile(const std::string& path) {
    std::erase(recent_, path);
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > kRecentFileCount) recent_.resize(kRecentFileCount);
    if (!mainFrame()) return;
    QStringList shown;
    // The menu gets converted text while recent_ keeps the raw bytes. Both have the same order, so
    // frameCommand can use the menu position as an index into recent_.
    for (const std::string& file : recent_) shown << shownPath(file);
    mainFrame()->setRecentFiles(shown);
}

void CVorlaApp::writeRecentFiles() {
    // Clearing the section first keeps old high-numbered entries from surviving when the list has
    // become shorter.
    settings_->deleteSection(kRecentSection);
    for (size_t i = 0; i < recent_.size(); ++i)
        settings_->writeText(kRecentSection, "File" + std::to_string(i + 1), recent_[i]);
}

void CVorlaApp::createDocumentAndFrame() {
    windows_ = std::make_unique<ProgramWindows>(*api_, *groups_, boxes(), archive_.get());
    doc_ = std::make_unique<CVorlaDoc>(windows_->library(), *settings_, *this);
    registerCommands(windows_->commands());
    windows_->openList = [this](const std::string& path) { openDocumentFile(path); };
    CMainFrame& frame = windows_->frame();
    connect(&frame, &CMainFrame::openPathRequested, this,
            [this](const QString& path) { openDocumentFile(path.toStdString()); });
    frame.setBeforeClose([this] {
        if (library()) library()->stopLengthWorker();
    });
    connect(&frame, &CMainFrame::frameClosed, this, [this] {
        if (!doc_ || !windows_) return;  // the program is being torn down already
        doc_->onCloseDocument();
        windows_->destroyWindow();
        emit finished();
    });
    QStringList shown;
    for (const std::string& file : recent_) shown << shownPath(file);
    frame.setRecentFiles(shown);
    view()->onCreateWindow();
}

void CVorlaApp::initialUpdate() {
    if (fileCount() == 0) {
        startup_.setNoFileCase();
        openStoredList(*doc_, fileCount(), *settings_,
                       [this] { boxes().warn(cp932::toUtf8(cp932::fromUtf8Lossy(kCannotOpenList))); });
    }
    view()->onInitialUpdate();
    if (groups_->playerFrame.values().showInTray) windows_->tray().setShown(true);
    library()->startLengthWorker();
}

StartupOptionWords CVorlaApp::optionWords() const { return StartupOptionWords::of(groups_->startup.values()); }

// Returns true only if the document was opened. When saveModified() or the opening itself gives
// false, the recent list and start-up options stay untouched.
bool CVorlaApp::openDocumentFile(const std::string& path) {
    if (!doc_->saveModified()) return false;
    if (!doc_->openDocument(path)) return false;
    std::error_code error;
    // Stored as an absolute path without dot segments, so /music/x/../a.mid and /music/a.mid share
    // one entry and the entry still works from another current folder. If the path cannot be made
    // absolute, it is recorded as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    addRecentFile(error ? path : absolute.lexically_normal().string());
    // Openings from the command line are excluded, because initInstance merges and applies the
    // options once after the last of them.
    if (!commandLineOpening_ && startup_.onLaterOpening(fileCount(), singleSong_, optionWords()))
        applyStartupOptions(startup_.flags(), *this);
    return true;
}

void CVorlaApp::registerCommands(CommandHandlers& commands) {
    commands.add(kCmdFileNew, [this] { doc_->saveModified() && doc_->onNewDocument(); });
    commands.add(kCmdFileOpen, [this] { fileOpenCommand(); });
    commands.add(kCmdFileSave, [this] {
        if (!doc_->pathName().empty())
            doc_->saveDocument(doc_->pathName());
        else if (const std::string name = askSaveName(); !name.empty())
            doc_->saveDocument(name);
    });
    commands.add(kCmdFileSaveAs, [this] {
        if (const std::string name = askSaveName(); !name.empty()) doc_->saveDocument(name);
    });
    commands.add(kCmdVersionBox, [this] { versionBoxCommand(); });
    commands.add(kCmdHelpContents, [this] { helpContentsCommand(); });
    for (int i = 0; i < kRecentFileCount; ++i) {
        commands.add(kCmdRecentFirst + i, [this, index = static_cast<size_t>(i)] {
            if (index < recent_.size()) openDocumentFile(std::string(recent_[index]));
        });
    }
}

namespace {

// Qt's own file dialog: wide enough for its columns, and the size, type and date columns as wide
// as what they show once the folder is read, so nothing is cut.
void fitFileColumns(QFileDialog& dialog) {
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!files || !model) return;  // a desktop's own dialog sizes itself
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 460)));
    auto fit = [files] {
        for (int column = 1; column < files->model()->columnCount(); ++column) files->resizeColumnToContents(column);
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [fit](const QString&) { fit(); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, fit);
}

}  // namespace

void CVorlaApp::fileOpenCommand() {
    std::string chosen;
    if (chooseFileToOpen) {
        chosen = chooseFileToOpen();
    } else {
        QFileDialog dialog(mainFrame(), QStringLiteral("開く"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setNameFilters(
            {QStringLiteral("リストファイル・MIDIファイル (*.mls *.mid *.rcp *.r36 *.g18 *.g36 *.lzh)"),
             QStringLiteral("リストファイル (*.mls)"),
             QStringLiteral("MIDIファイル (*.mid *.rcp *.r36 *.g18 *.g36 *.lzh)"),
             QStringLiteral("すべてのﾌｧｲﾙ (*.*) (*)")});
        dialog.setDirectory(shownPath(groups_->folders.values().listFileDir));
        fitFileColumns(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toStdString();
        // Whatever the user chose, the folder the dialog was in is remembered.
        const std::string folder = dialog.directory().absolutePath().toStdString();
        groups_->folders.edit([&](FolderSettings& folders) { folders.listFileDir = folder; });
    }
    if (!chosen.empty()) {
        const std::string folder = std::filesystem::path(chosen).parent_path().string();
        groups_->folders.edit([&](FolderSettings& folders) { folders.listFileDir = folder; });
        openDocumentFile(chosen);
    }
}

void CVorlaApp::versionBoxCommand() {
    VersionLines lines;
    char suffix[64] = {};
    if (api_->vorGetDllVersionEx) lines.engineVersion = api_->vorGetDllVersionEx(suffix);
    lines.engineSuffix = suffix;
    lines.programVersion = programVersion();
    auto deviceInfo = [this](const char* key) {
        char text[64] = {};
        if (!api_->vorGetDeviceInfo || api_->vorGetDeviceInfo(key, text, sizeof text) == 0) return std::string();
        return std::string(text);
    };
    lines.fluidSynthVersion = deviceInfo("fluidsynth-version");
    lines.rtMidiVersion = deviceInfo("rtmidi-version");
    lines.lzhLine = archive_ ? archive_->versionText() : "libarchive: Not loaded";
    if (api_->vorGetSmfk32Version) lines.converterVersion = api_->vorGetSmfk32Version();
    VersionBox box(
        lines, [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); }, mainFrame());
    box.exec();
}

void CVorlaApp::helpContentsCommand() {
    std::string manual = env_.manualPath;
    if (manual.empty()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/vorla95/manual/index.html");
        manual = QFileInfo::exists(installed) ? QFileInfo(installed).canonicalFilePath().toStdString()
                                              : std::string(VORLA_MANUAL_DIR) + "/index.html";
    }
    const bool opened =
        openUrl ? openUrl(manual) : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual)));
    // Without a browser the user still learns where the manual is.
    if (!opened)
        boxes().warn("ヘルプを表示するブラウザを起動できませんでした。\nマニュアルはここにあります：\n" + manual);
}

void CVorlaApp::exitInstance() {
    if (!instanceInitialised_) return;
    instanceInitialised_ = false;
    if (archive_) archive_->unload();
    if (settings_) {
        // The colour chooser keeps the user's custom colours while the program runs.
        for (int i = 0; i < 16; ++i) {
            const QColor c = QColorDialog::customColor(i);
            colours_[static_cast<size_t>(i)] = static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
                                               static_cast<uint32_t>(c.blue()) << 16;
        }
        writeTextSetting(*settings_, kSettingCustomColors, customColoursText(colours_));
        writeRecentFiles();
    }
    instance_.reset();  // the lock and the socket go
    qtTexts_.reset();
}

// ---- DocumentHost

int CVorlaApp::playListFocus() { return windows_ ? std::max(0, windows_->caretEntry(FocusedList::Plays)) : 0; }

void CVorlaApp::setPlayListFocus(int position) {
    if (windows_) windows_->setPlayListCaret(position);
}

void CVorlaApp::showMainFrame() {
    if (mainFrame()) mainFrame()->showAndRaise();
}

// The path argument is not used: the caption comes from the document's title, converted to UTF-8.
// doc_ is still null while the CVorlaDoc constructor runs, so a call from there is ignored.
void CVorlaApp::pathNameChanged(std::string_view) {
    if (mainFrame() && doc_) mainFrame()->setDocumentName(QString::fromStdString(cp932::toUtf8(doc_->title())));
}

std::string CVorlaApp::askSaveName() {
    if (chooseSaveName) return chooseSaveName();
    const QString name = QFileDialog::getSaveFileName(mainFrame(), QStringLiteral("名前を付けて保存"),
                                                      shownPath(groups_->folders.values().listFileDir),
                                                      QStringLiteral("リストファイル (*.mls)"));
    if (name.isEmpty()) return {};
    return name.endsWith(QStringLiteral(".mls"), Qt::CaseInsensitive) ? name.toStdString()
                                                                      : (name + QStringLiteral(".mls")).toStdString();
}

// ---- StartupActions, through the controller

int CVorlaApp::fileCount() const { return library() ? library()->files().count() : 0; }

void CVorlaApp::clearPlayList() { library()->plays().deleteAllItems(); }

void CVorlaApp::selectAll() { view()->selectAll(); }
void CVorlaApp::shuffle() { view()->shuffle(); }

void CVorlaApp::makeFileEntryCurrent(int index) { view()->makeFileSongCurrent(library()->files().getItem(index)); }

void CVorlaApp::playCurrent() { view()->playerKey(kKeyPlay); }
void CVorlaApp::startPlaying() { view()->startPlaying(); }
void CVorlaApp::hideMainFrame() { mainFrame()->hide(); }
void CVorlaApp::showPlayerWindow() { windows_->commands().run(kCmdShowPlayer); }

}  // namespace vorla
