/*
 * Builds the program's windows around one controller (view_) and one song library and carries
 * changes between them. User actions arrive as commands or list signals, go to the controller or
 * the library, and come back as callbacks that refresh the lists, the player face, the tray icon
 * and the desktop remote. Settings take their own path: an edit of a group raises its changed
 * signal, and the windows follow that. Callbacks can arrive before later members are made or after
 * they are gone, hence the null checks. On the way out the windows go first, then the controller,
 * then the library.
 */
#include "app/shell/program/program_windows.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "app/archive/archive_access.h"
#include "app/commands/command_ids.h"
#include "app/commands/message_boxes.h"
#include "app/control/vorla_view.h"
#include "app/files/windows/add_files_command.h"
#include "app/files/windows/refresh_dialog.h"
#include "app/files/windows/search_dialog.h"
#include "app/files/windows/song_properties_dialog.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "app/modes/port_setup.h"
#include "app/modes/windows/midi_settings_dialog.h"
#include "app/modes/windows/quick_port_setup_dialog.h"
#include "app/player/player_design.h"
#include "app/player/windows/controller_player_commands.h"
#include "app/player/windows/design_dialog.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_face_display.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_groups.h"
#include "app/settings/settings_store.h"
#include "app/shell/mpris/desktop_remote.h"
#include "app/shell/other_settings_model.h"
#include "app/shell/windows/main_frame.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/shell/windows/shell_pictures.h"
#include "app/shell/windows/text_viewer_windows.h"
#include "app/shell/windows/tray_icon.h"
#include "app/widgets/command_menus.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla {
ProgramWindows::ProgramWindows(EngineApi& api, SettingsGroups& groups, MessageBoxes& boxes,
                               archive::ArchiveAccess* archive)
    : api_(api), groups_(groups), settings_(groups.store()), boxes_(boxes) {
    SettingsStore& settings = settings_;
    view_ = std::make_unique<CVorlaView>(api, groups, boxes, archive);
    textViewers_ = std::make_unique<TextViewerWindows>(groups_.viewerFont);
    connectController();
    prober_ = std::make_unique<EngineSongProber>(api);
    // Without an archive songArchive_ stays null, and the library below is given that null
    // pointer.
    if (archive) songArchive_ = std::make_unique<FilesSongArchive>(*archive);
    // The library and the properties windows are handed the same table. The choice between the
    // controller's table and fallbackModes_ is made once, here.
    const ModeTable& modes = view_->modeTable() ? *view_->modeTable() : fallbackModes_;
    // The library gets this object to report to and may do so from its own constructor, when no
    // list window exists. The null checks in fileListChanged, playListChanged and buttonsChanged
    // absorb those early calls.
    library_ = std::make_unique<SongLibrary>(*this, *prober_, songArchive_.get(), modes);
    view_->setLibrary(library_.get());
    devices_ = std::make_unique<EngineMidiDevices>(api);

    SongPropertiesServices services;
    services.modes = &modes;
    services.prober = prober_.get();
    services.archives = archive;
    services.devices = devices_.get();
    services.messages = &boxes;
    services.openTextViewer = [this](const std::string& bytes, const std::string& title) {
        return textViewers_->open(bytes, TextEncoding::Cp932, title) != 0;
    };
    // The edited entry can be on show in both lists, on the desktop and on the player's face, so
    // all of them are refreshed without asking which entry it was.
    services.entryChanged = [this](SongItem&) {
        if (fileList_) fileList_->viewport()->update();
        if (playList_) playList_->viewport()->update();
        if (remote_) remote_->refreshSoon();  // the title the desktop shows
        if (display_) {
            display_->songChanged(view_->currentSong());
            display_->refresh();
        }
    };
    properties_ = std::make_unique<SongPropertiesWindows>(std::move(services));

    // Both sets of commands are in the table before the main frame and the tray icon receive it.
    // The handlers read the member pointers when they run, so the lists they act on need not exist
    // yet.
    view_->registerCommands(commands_);
    registerCommands();
    frame_ = std::make_unique<CMainFrame>(settings, commands_);
    frame_->setController(view_.get());
    const ListSettings& lists = groups_.lists.values();
    // Remembers the mask the lists are built with, so that takeListSettings can tell a change of
    // columns from any other change in the group.
    shownColumns_ = lists.columns;
    const int columns = static_cast<int>(lists.columns);
    // The lists and their frames are made without a parent. Once setListFrames has run they belong
    // to the main frame, and the destructor only clears the pointers to them.
    fileList_ = new FileListWindow(*library_, columns);
    playList_ = new PlayListWindow(*library_, columns);
    fileList_->setObjectName(QStringLiteral("fileList"));
    playList_->setObjectName(QStringLiteral("playList"));
    fileList_->setPartner(playList_);
    playList_->setPartner(fileList_);
    connectLists();
    fileList_->setAppearance(lists.fileList);
    playList_->setAppearance(lists.playList);
    fileList_->takeWidths(settings);
    fileList_->setLocked(lists.locked);
    fileList_->setSelectionType(lists.selectionType != 0 ? SelectionType::DoubleClick : SelectionType::Click);
    // Called directly so that the menu item shows the stored lock from the start, whether or not
    // setLocked signalled a change. It also edits the lists group, which is not yet connected to
    // takeListSettings at this point.
    lockChanged(fileList_->locked());
    fileFrame_ = new ListFrame(fileList_, true, false);
    playFrame_ = new ListFrame(playList_, false, true);
    fileFrame_->setPlayListFrame(playFrame_);
    playFrame_->setFileListFrame(fileFrame_);
    frame_->setListFrames(fileFrame_, playFrame_, [](QWidget* w) {
        auto* listFrame = qobject_cast<ListFrame*>(w);
        return listFrame ? listFrame->minimumFrameHeight() : 24;
    });

    tray_ = std::make_unique<TrayIcon>(commands_);
    tray_->setController(view_.get());

    // The windows follow their settings groups whoever changed them.
    connect(&groups_.lists, &SettingsGroupSignals::changed, this, &ProgramWindows::takeListSettings);
    connect(&groups_.playerFrame, &SettingsGroupSignals::changed, this, [this] {
        // destroyWindow has already hidden the icon; without this test a settings change during
        // the shutdown could bring it back.
        if (!destroyed_) tray_->setShown(groups_.playerFrame.values().showInTray);
    });

    // Files dropped on the player join the lists as the lists take dropped files.
    playerCommands_ = std::make_unique<ControllerPlayerCommands>(
        *view_, *library_, commands_, [this](ListKind list, const std::vector<std::string>& paths) {
            for (const std::string& path : paths) {
                // A list file ends the loop: paths before it have been added, paths after it are
                // not looked at. Dropping a.mid, b.mls and c.mid adds a.mid, opens b.mls and
                // leaves c.mid out.
                if (hasExtension(path, ".mls")) {
                    if (openList) openList(path);
                    return;
                }
                // The play list refers to songs by their index in the file list, so a song dropped
                // for the play list joins the file list first. A negative index means there is no
                // entry to refer to.
                const int index = library_->files().addSong(path, path);
                if (index >= 0 && list == ListKind::Plays) library_->plays().addIndex(index);
            }
        });

    ViewRemotePlayer::Hooks remoteHooks;
    remoteHooks.openFile = [this](const std::string& path) {
        view_->playFileSong(library_->files().getItem(library_->files().addSong(path, path)));
    };
    remoteHooks.raise = [this] { frame_->showAndRaise(); };
    remoteHooks.quit = [this] { frame_->exitCommand(); };
    remote_ = std::make_unique<DesktopRemote>(*view_, std::move(remoteHooks));
    remote_->start();
    connect(view_.get(), &CVorlaView::currentSongChanged, this, &ProgramWindows::songInPlayChanged);
}

void ProgramWindows::connectController() {
    CVorlaView* view = view_.get();
    connect(view, &CVorlaView::buttonsChanged, this, &ProgramWindows::buttonsChanged);
    connect(view, &CVorlaView::playerWindowWanted, this, &ProgramWindows::showPlayerWindow);
    connect(view, &CVorlaView::playerWindowClosing, this, &ProgramWindows::closePlayerWindow);
    connect(view, &CVorlaView::fileListRowsChanged, this, &ProgramWindows::repaintFileList);
    connect(view, &CVorlaView::playListCaretMoved, this, &ProgramWindows::setPlayListCaret);
    // The controller asks for the caret when it needs one, so the list windows stay the only
    // holders of the selection and nothing has to be kept in step.
    view->setCaretSource([this](FocusedList list) { return caretEntry(list); });
    view->setTextViewers(textViewers_.get());
    // The lambda holds the bare controller pointer while the viewers outlive the controller, so
    // the destructor must clear it before the controller goes.
    textViewers_->closedByUser = [view](int id) { view->textViewerClosed(id); };
    view->setModeEditor([this](int commandId, ModeTable& table) { return editModes(commandId, table); });
}

void ProgramWindows::connectLists() {
    CVorlaView* view = view_.get();
    for (LibraryListWindow* list :
         {static_cast<LibraryListWindow*>(fileList_), static_cast<LibraryListWindow*>(playList_)}) {
        connect(list, &LibraryListWindow::focused, view, [view](ListKind kind) {
            view->setFocusedList(kind == ListKind::Plays ? FocusedList::Plays : FocusedList::Files);
        });
        connect(list, &LibraryListWindow::propertiesWanted, this, &ProgramWindows::showProperties);
        connect(list, &LibraryListWindow::listFileDropped, this, [this](const std::string& path) {
            if (openList) openList(path);
        });
        connect(list, &ListWindow::nextPaneWanted, this, &ProgramWindows::focusNextPane);
        // The row of the song in play is asked for through a function, so songInPlayChanged only
        // has to mark the lists as changed and need not send them a row number.
        list->setPlayingRow([view](ListKind kind) {
            return kind == ListKind::Plays ? view->playingPlayEntry() : view->playingFileEntry();
        });
    }
    connect(fileList_, &FileListWindow::playAtOnceWanted, view,
            [this, view](int fileIndex) { view->playFileSong(library_->files().getItem(fileIndex)); });
    connect(fileList_, &FileListWindow::stringSearchWanted, this, &ProgramWindows::stringSearch);
    connect(fileList_, &FileListWindow::lockChanged, this, &ProgramWindows::lockChanged);
    connect(playList_, &PlayListWindow::startPlayingWanted, view, &CVorlaView::startPlayingFrom);
}

ProgramWindows::~ProgramWindows() {
    // Must come first: it stores the column widths and the splitter position, which are read from
    // windows deleted below. It does nothing if it has run already.
    destroyWindow();
    // Its hooks call the main frame, the library and the controller, so it goes while all three
    // still exist.
    remote_.reset();
    // A player frame waiting for its deferred deletion goes now, while the settings it writes
    // and the controller it shows are still there; the controller lets go of its face first.
    view_->setPlayerDisplay(nullptr);
    display_.reset();
    // A player can be open (player_) or already closed and waiting for its deferred deletion
    // (closingPlayer_), and both can exist when one was reopened quickly.
    for (CMpFrame* player : {player_.data(), closingPlayer_.data()}) {
        if (!player) continue;
        // The main frame watches the player and ends the program when it hides. Cutting the
        // connection keeps this deletion from starting another exit in the middle of the clean-up.
        QObject::disconnect(player, nullptr, frame_.get(), nullptr);
        // Deleting a QObject also removes its posted events, so a deleteLater still waiting for
        // this frame does not free it a second time.
        delete player;
    }
    // From here the controller's ways back into this object are cut, so nothing it does while
    // ending can ask for a caret, a viewer or a dialog.
    view_->setTextViewers(nullptr);
    textViewers_->closedByUser = nullptr;
    view_->setCaretSource({});
    view_->setModeEditor({});
    // The worker's thread calls repaintFileList, which reads fileList_, so it has to stop before
    // the list windows are deleted.
    library_->stopLengthWorker();
    properties_->closeAll();  // they hold entries of the library
    frame_.reset();           // the list windows go with it
    fileList_ = nullptr;
    playList_ = nullptr;
    view_->setLibrary(nullptr);
    view_.reset();
    library_.reset();
}

void ProgramWindows::destroyWindow() {
    if (destroyed_) return;
    // Set before the work rather than after it, so a call that comes back in while the windows
    // close returns at once and the tray icon's settings handler already sees it.
    destroyed_ = true;
    properties_->closeAll();
    tray_->setShown(false);
    view_->onDestroyWindow();
    // The placement of the splitter and the columns' widths go with the windows.
    fileList_->storeWidths(settings_);
    writeNumberSetting(settings_, kSettingSeparator, frame_->separator());
    settings_.flush();
}

// Runs for a change to anything in the lists group, including the lock that lockChanged writes.
// Looks and columns are therefore compared first; setting the column mask again without need would
// throw away the widths the user has dragged.
void ProgramWindows::takeListSettings() {
    if (!fileList_ || !playList_) return;
    const ListSettings& lists = groups_.lists.values();
    if (fileList_->appearance() != lists.fileList) fileList_->setAppearance(lists.fileList);
    if (playList_->appearance() != lists.playList) playList_->setAppearance(lists.playList);
    fileList_->setSelectionType(lists.selectionType != 0 ? SelectionType::DoubleClick : SelectionType::Click);
    if (shownColumns_ != lists.columns) {
        shownColumns_ = lists.columns;
        // Both lists take the default widths for the file list's present width.
        const int width = fileList_->width();
        fileList_->setColumnMask(static_cast<int>(lists.columns), width);
        playList_->setColumnMask(static_cast<int>(lists.columns), width);
        fileFrame_->update();
        playFrame_->update();
    }
}

QWidget* ProgramWindows::playerWindow() const { return player_; }

void ProgramWindows::buttonsChanged() {
    if (!frame_) return;  // the library reports its empty lists while it is being made
    frame_->refreshCommands();
    if (display_) display_->playStateChanged(view_->playButtonShowsStop());
    songInPlayChanged();
}

void ProgramWindows::songInPlayChanged() {
    // Called on every change of the buttons too: what did not change is left alone.
    if (fileList_) fileList_->markChanged();
    if (playList_) playList_->markChanged();
    const std::string name = view_->songInPlayName();
    QString tip = QStringLiteral("Vorla95 : MIDI Player");
    if (!name.empty()) tip += QLatin1Char('\n') + QString::fromStdString(name);
    // tip_ also serves a player window opened later: showPlayerWindow gives it the stored text
    // itself, because for an unchanged song this method returns here.
    if (tip == tip_) return;
    tip_ = tip;
    if (tray_) tray_->setToolTip(tip_);
    if (player_) player_->setToolTip(tip_);
}

// Makes the player when there is none and otherwise only brings the open one forward. A close
// empties player_ at once, so the next call builds a new frame and face even if the old frame is
// still waiting to be deleted.
void ProgramWindows::showPlayerWindow() {
    if (!player_) {
        player_ = new CMpFrame(settings_, playerCommands_.get());
        display_ = std::make_unique<PlayerFaceDisplay>(*player_->view(), view_.get(), library_.get());
        view_->setPlayerDisplay(display_.get());
        // Closed: its settings are written; the frame goes once its close has finished, and the
        // main frame, watching it, ends the program when it is hidden then.
        connect(player_, &CMpFrame::closed, this, [this] {
            // The controller lets go of the face before it is destroyed on the next line; the
            // other order would leave it with a dangling pointer.
            view_->setPlayerDisplay(nullptr);
            display_.reset();
            // Out of player_ at once: while the frame is being destroyed (the focus moving to a
            // list on its way) it is no CMpFrame any more, and nothing may reach it as one.
            closingPlayer_ = player_;
            player_ = nullptr;
            if (closingPlayer_) closingPlayer_->deleteLater();
        });
        frame_->setPlayerFrame(player_);
        player_->setToolTip(tip_);
        display_->songChanged(view_->currentSong());
        // A song already loaded (paused, stopped) shows its length and place in the new face.
        if (view_->songLoaded() && view_->statusBlock())
            display_->songLoaded(*view_->currentSong(), *view_->statusBlock());
        songInPlayChanged();
    }
    player_->show();
    player_->raise();
}

void ProgramWindows::closePlayerWindow() {
    // Only asks the frame to close. player_ and display_ are cleared by the handler of its closed
    // signal, which showPlayerWindow connected.
    if (player_) player_->close();
}

void ProgramWindows::focusFileListAtStart() {
    // The rows are brought up to date before the caret is placed among them. A negative caret
    // scrolls to row 0 instead.
    fileList_->rowsChanged();
    fileList_->selection().caretToSelectedOrFirst();
    fileList_->scrollToRow(std::max(0, fileList_->selection().caret()));
    fileList_->setFocus(Qt::OtherFocusReason);
    // Told to the controller directly, because a widget in a window that is not active yet gets no
    // focus event from setFocus until the window is activated.
    view_->setFocusedList(FocusedList::Files);
}

// Answers -1 when there is no caret to give: the list windows are not there, or neither of the two
// lists is the one asked for.
int ProgramWindows::caretEntry(FocusedList list) {
    if (!fileList_ || !playList_) return -1;
    if (list == FocusedList::Files) return fileList_->selection().caret();
    if (list == FocusedList::Plays) return playList_->selection().caret();
    return -1;
}

void ProgramWindows::setPlayListCaret(int position) {
    if (!playList_) return;
    // The play list may have changed since the window last counted its rows, so they are taken
    // over before position is used as a row.
    playList_->rowsChanged();
    playList_->selection().selectOnly(position);
    playList_->selection().setCaret(position);
    playList_->scrollToRow(position);
    playList_->viewport()->update();
}

void ProgramWindows::repaintFileList() {
    // The length worker's thread calls this too.
    if (!fileList_) return;
    // Widgets may be touched only from the GUI thread, so the repaint is queued to the viewport's
    // own thread. The empty qOverload picks the update() without arguments.
    QMetaObject::invokeMethod(fileList_->viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

// The first function given to add does the work. The next tells whether the command is available,
// as for the song properties, and the last whether it is checked, as for the lock.
void ProgramWindows::registerCommands() {
    commands_.add(kCmdOtherSettings, [this] { otherSettingsCommand(); });
    commands_.add(kCmdPlayerDesign, [this] { designCommand(); });
    commands_.add(kCmdAddFiles, [this] { addFilesCommand(kCmdAddFiles); });
    commands_.add(kCmdAddFolder, [this] { addFilesCommand(kCmdAddFolder); });
    commands_.add(
        kCmdSongProperties, [this] { openProperties(view_->currentSong()); },
        [this] { return view_->currentSong() != nullptr; });
    commands_.add(kCmdRefreshFileList, [this] { refreshCommand(); });
    // The search reads the file list and fills the play list, whichever list has the focus.
    commands_.add(kCmdStringSearch, [this] { stringSearch(); });
    // The lock belongs to the file list.
    commands_.add(
        kCmdLockFileList, [this] { fileList_->runCommand(kCmdLockFileList); }, {},
        [this] { return fileList_ && fileList_->locked(); });
    // The list-editing commands go to the list that had the focus last.
    for (int id : {kCmdCut, kCmdAdditiveCut, kCmdCopy, kCmdAdditiveCopy, kCmdPaste, kCmdAdditivePaste, kCmdDelete,
                   kCmdDeleteAll, kCmdProperties, kCmdSortFullPath, kCmdSortFileName, kCmdSortTitle, kCmdSortMode}) {
        // id is captured by value because each handler outlives the loop. The target list is
        // chosen when the command runs, and any focus other than the play list leads to the file
        // list.
        commands_.add(id, [this, id] {
            LibraryListWindow* list = view_->focusedList() == FocusedList::Plays
                                          ? static_cast<LibraryListWindow*>(playList_)
                                          : static_cast<LibraryListWindow*>(fileList_);
            list->runCommand(id);
            frame_->refreshCommands();
        });
    }
}

// The texts passed in here and to showMessage are CP932, while the message boxes take UTF-8.
bool ProgramWindows::askYesNo(std::string_view question) { return boxes_.askYesNo(cp932::toUtf8(question)); }

void ProgramWindows::showMessage(std::string_view text) { boxes_.warn(cp932::toUtf8(text)); }

void ProgramWindows::fileListChanged() {
    if (fileList_) fileList_->listsChanged();
    // The play list is told as well, because its rows refer to entries of the file list.
    if (playList_) playList_->listsChanged();
    if (remote_) remote_->refreshSoon();
}

void ProgramWindows::playListChanged() {
    if (playList_) playList_->listsChanged();
    if (display_) display_->playListChanged();
    if (remote_) remote_->refreshSoon();  // whether there is a next or a previous song
}

// Lets waiting events run in the middle of the caller's work, so other handlers of this class can
// run nested inside it.
void ProgramWindows::processPendingMessage() { QCoreApplication::processEvents(); }

void ProgramWindows::showStepText(std::string_view text) {
    // A step reported before the main frame exists is dropped, as the step window is made on that
    // frame. Later steps reuse the same window.
    if (!frame_) return;
    if (!stepWindow_) stepWindow_ = new RefreshStepWindow(frame_.get());
    stepWindow_->showStepText(text);
}

// The first call starts a clock, and the dialog appears at the first call that finds 1000 ms gone.
// With calls at 0, 400 and 1200 ms, the first two show nothing and the third opens it. The result
// turns false once the user has cancelled; stopping is then up to the caller.
bool ProgramWindows::longWorkProgress(std::string_view text, size_t done) {
    if (!longWorkClock_.isValid()) longWorkClock_.start();
    if (!longWork_ && longWorkClock_.elapsed() >= 1000) {
        longWork_ = std::make_unique<QProgressDialog>(QString::fromStdString(cp932::toUtf8(text)),
                                                      QStringLiteral("キャンセル"), 0, 0, frame_.get());
        longWork_->setWindowTitle(QStringLiteral("Vorla95"));
        longWork_->setWindowModality(Qt::WindowModal);
        // QProgressDialog has a delay of its own before it shows; the clock above has already done
        // the waiting.
        longWork_->setMinimumDuration(0);
        longWork_->show();
    }
    if (longWork_) {
        // No total is passed in, so the bar's range is 0 to 0, which Qt draws as a busy indicator,
        // and the count done goes into the label.
        longWork_->setLabelText(QString::fromStdString(cp932::toUtf8(text)) + QStringLiteral("\n%1").arg(done));
        longWork_->setValue(0);
    }
    // The program keeps answering (a later start, the Cancel button) while the work goes on.
    QCoreApplication::processEvents();
    return !(longWork_ && longWork_->wasCanceled());
}

void ProgramWindows::longWorkEnded() {
    longWork_.reset();
    // Makes the next long work begin its own one-second wait. With the old start time left in
    // place, its dialog would open on the first call.
    longWorkClock_.invalidate();
}

// A null item means every entry, so all properties windows close. The windows hold pointers to
// entries, which is why the ones concerned have to close before an entry goes away.
void ProgramWindows::closeProperties(const SongItem* item) {
    if (!properties_) return;
    if (item)
        properties_->closeForEntry(item);
    else
        properties_->closeAll();
}

void ProgramWindows::showProperties(ListKind list, int row) {
    openProperties(list == ListKind::Plays ? library_->plays().getItem(row) : library_->files().getItem(row));
}

void ProgramWindows::stringSearch() {
    runStringSearchCommand(frame_.get(), [this](std::string_view text) { return library_->stringSearch(text); });
    frame_->refreshCommands();
}

void ProgramWindows::openProperties(SongItem* entry) {
    // Null is accepted and ignored; currentSong gives it when there is no song.
    if (entry) properties_->open(*entry);
}

void ProgramWindows::focusNextPane(bool forward) {
    // The ring: file list, play list, the play and pause buttons, then the four of the lower bar.
    QWidget* focused = QApplication::focusWidget();
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QWidget* next = nullptr;
    if (focused == fileList_)
        next = forward ? static_cast<QWidget*>(playList_) : frame_->findChild<QWidget*>(QStringLiteral("ctl1033"));
    else if (focused == playList_)
        next = forward ? frame_->findChild<QWidget*>(QStringLiteral("ctl1090")) : static_cast<QWidget*>(fileList_);
    // A button that is disabled or not found leaves the step to Qt's focus chain. Going forward
    // from the play list with ctl1090 disabled, the focus moves to the widget after the play list
    // in that chain.
    if (next && !next->isEnabled()) next = nullptr;
    if (next)
        next->setFocus(reason);
    else if (focused)
        (forward ? focused->nextInFocusChain() : focused->previousInFocusChain())->setFocus(reason);
}

void ProgramWindows::lockChanged(bool locked) {
    // The edit raises the group's changed signal, which leads back into takeListSettings; the
    // looks and columns are unchanged there, so the round ends.
    groups_.lists.edit([locked](ListSettings& lists) { lists.locked = locked; });
    // The menu bar's item shows the lock however it was switched.
    if (QAction* item = commandAction(frame_.get(), kCmdLockFileList)) item->setChecked(locked);
}

// The dialog gets the caller's own table, no copy being made here, and the result tells the
// controller whether the user accepted. Any command other than the quick set-up opens the full
// settings dialog.
bool ProgramWindows::editModes(int commandId, ModeTable& table) {
    if (commandId == kCmdPortQuickSetup) {
        QuickPortSetupDialog dialog(table, &settings_, api_, boxes_, frame_.get());
        return dialog.exec() == QDialog::Accepted;
    }
    MidiSettingsDialog dialog(table, &settings_, api_, boxes_, frame_.get());
    return dialog.exec() == QDialog::Accepted;
}

void ProgramWindows::designCommand() {
    DesignDialogHooks hooks;
    hooks.openPlayerSide = [this]() -> std::optional<int> {
        // An empty optional says that no player is open, which no side number, 0 included, could
        // say.
        if (!player_) return std::nullopt;
        return player_->view()->skin().side();
    };
    hooks.reloadPlayer = [this] { reloadPlayerDesign(); };
    DesignDialog dialog(settings_, std::move(hooks), frame_.get());
    dialog.exec();
}

void ProgramWindows::reloadPlayerDesign() {
    if (!player_) return;
    PlayerSkinView* face = player_->view();
    // Only the design inside the existing skin is replaced. The view and the display stay the same
    // objects, so the controller's pointer to the display remains good.
    face->skin().setDesign(loadPlayerDesign(settings_, face->skin().defaults()));
    face->faceRebuilt();
    // The new face starts blank: the song and the play list are written into it again.
    if (display_) {
        display_->songChanged(view_->currentSong());
        display_->refresh();
    }
}

void ProgramWindows::addFilesCommand(int id) {
    const AddFilesMode mode = id == kCmdAddFolder ? AddFilesMode::FromFolder : AddFilesMode::Files;
    // A local copy serves as the starting folder and comes back as the one to remember; the edit
    // below stores it in the group.
    std::string folder = groups_.folders.values().midiFileDir;
    runAddFilesCommand(mode, *library_, *prober_, settings_, folder, boxes_, frame_.get());
    groups_.folders.edit([&](FolderSettings& folders) { folders.midiFileDir = folder; });
    // The dialog's choices are in the settings file at once: in the one write of the folder, or
    // in their own when the folder stayed (nothing is written when nothing changed).
    settings_.flush();
    frame_->refreshCommands();
}

void ProgramWindows::refreshCommand() {
    runRefreshCommand(frame_.get(), [this](const RefreshOptions& options) { library_->refresh(options); });
    frame_->refreshCommands();
}

void ProgramWindows::otherSettingsCommand() {
    // Nothing is applied to the windows here: the sheet edits the settings groups, and the
    // connections made in the constructor carry the changes on. The player's state is passed as a
    // function, so it is read when the sheet asks.
    OtherSettingsSheet sheet(
        groups_, [this] { return !player_.isNull(); }, boxes_, frame_.get());
    sheet.exec();
}

}  // namespace vorla
