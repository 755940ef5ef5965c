/*
 * Holds the file-list window together: a client widget without a Qt layout whose lists, splitter
 * and button bars are placed by layoutFrame. A client resize, a separator change or new list
 * frames lead to layoutClient, which computes all rectangles anew from the current sizes. Closing
 * depends on the player frame: while it exists a visible frame just hides, and the player's
 * destruction later triggers the real close. The stored placement is read in showAtStart and
 * written in closeEvent.
 */
#include "app/shell/windows/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/control/playback_state.h"
#include "app/fonts/default_font_table.h"
#include "app/settings/program_settings.h"
#include "app/shell/windows/button_bars.h"
#include "app/shell/windows/shell_pictures.h"
#include "app/shell/windows/window_fitting.h"
#include "app/widgets/command_menus.h"

namespace vorla {

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splitter"));
    setCursor(Qt::SplitVCursor);
}

// Keeps a wanted top within the limits, and the lower limit wins if the two cross. With limits 104
// and 292, 350 becomes 292 and 50 becomes 104. Without a limits function the value comes back
// unchanged.
int SplitterBar::clamped(int clientY) const {
    const auto [low, high] = limits ? limits() : std::pair<int, int>{clientY, clientY};
    return std::max(low, std::min(clientY, std::max(low, high)));
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // Remembers where inside the bar it was grabbed, so the bar does not jump to the pointer:
    // grabbed at 3, with the pointer at 200 in the client, its top is 197.
    grabOffset_ = qRound(event->position().y());
    // The line is a child of the bar's parent, so it shares the bar's coordinates; it is created
    // on the first drag and reused afterwards.
    if (!ghost_) ghost_ = new QRubberBand(QRubberBand::Line, parentWidget());
    ghost_->setObjectName(QStringLiteral("splitterGhost"));
    ghost_->setGeometry(geometry());
    ghost_->show();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    // The bar itself stays put during the drag and just the line moves, so mapToParent keeps a
    // fixed origin until the release.
    const int top = clamped(mapToParent(event->position().toPoint()).y() - grabOffset_);
    ghost_->setGeometry(x(), top, width(), height());
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    const int top = clamped(mapToParent(event->position().toPoint()).y() - grabOffset_);
    if (ghost_) ghost_->hide();
    if (released) released(top);
}

CMainFrame::CMainFrame(SettingsStore& settings, CommandHandlers& commands, QWidget* parent)
    : QMainWindow(parent), settings_(settings), commands_(commands) {
    setObjectName(QStringLiteral("VorlaFileListWindow"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_QuitOnClose, false);  // the program decides when it ends
    commands_.add(kCmdExit, [this] { exitCommand(); });
    commands_.add(kCmdShowFileList, [this] { showAndRaise(); });
    buildMenuBar(menuBar());
    connectCommands(menuBar(), commands_);
    for (QAction* action : menuBar()->findChildren<QAction*>())
        if (action->data().isValid()) addAction(action);  // the shortcuts work while the bar is hidden too

    QFont statusFont(QString::fromUtf8(kFaceMsPGothic.data(), static_cast<qsizetype>(kFaceMsPGothic.size())));
    statusFont.setPixelSize(12);
    statusBar()->setFont(statusFont);
    statusBar()->setSizeGripEnabled(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->installEventFilter(this);
    setCentralWidget(client_);
    splitter_ = new SplitterBar(client_);
    // The limits are worked out at each call, since the client height and list minimums can
    // change. With minimums of 100 each and a height of 400 they are 104 and 292; at height 180
    // the upper one would be 72 and is raised to 104.
    splitter_->limits = [this] {
        const int h = client_->height();
        const int low = fileMinimum() + 4;
        return std::pair<int, int>{low, std::max(low, h - playMinimum() - 8)};
    };
    splitter_->released = [this](int top) { setSeparator(top); };
    // currentLayout reads both bars without a null check, so they must exist before the first
    // layout.
    transportBar_ = new ButtonBar(143, commands_, client_);
    buttonBar_ = new ButtonBar(101, commands_, client_);

    separator_ = static_cast<int>(readNumberSetting(settings_, kSettingSeparator));
    updateMinimumSize();
    resize(600, 420);
    setDocumentName(QStringLiteral("無題"));
}

CMainFrame::~CMainFrame() = default;

// Needs both the widget and its height function; until setListFrames has supplied them, the
// general list minimum is used.
int CMainFrame::fileMinimum() const {
    return fileWidget_ && minimumHeight_ ? minimumHeight_(fileWidget_) : listFrameMinHeight(0, 0);
}

int CMainFrame::playMinimum() const {
    return playWidget_ && minimumHeight_ ? minimumHeight_(playWidget_) : listFrameMinHeight(0, 0);
}

void CMainFrame::updateMinimumSize() {
    // The frame less the client plus the client's own minimum; 280 x 200 at the least.
    const int lists = fileMinimum() + playMinimum() + 16;
    // The client must fit the taller of two columns, the lists or the bars. List minimums of 100
    // each give 216, where the splitter still has the range 104 to 108.
    const int bars = transportBar_->sizeHint().height() + buttonBar_->sizeHint().height() + 12;
    client_->setMinimumSize(transportBar_->width() + 120, std::max(lists, bars));
    setMinimumSize(280, 200);
}

void CMainFrame::setListFrames(QWidget* fileFrame, QWidget* playFrame, std::function<int(QWidget*)> minimumHeight) {
    fileFrame->setParent(client_);
    playFrame->setParent(client_);
    fileWidget_ = fileFrame;
    playWidget_ = playFrame;
    // Stored before updateMinimumSize and layoutClient, which both ask it for the lists' heights.
    minimumHeight_ = std::move(minimumHeight);
    // setParent hides a widget, so each frame has to be shown again explicitly.
    fileFrame->show();
    playFrame->show();
    updateMinimumSize();
    layoutClient();
}

void CMainFrame::setController(PlaybackState* controller) {
    controller_ = controller;
    transportBar_->setController(controller);
    buttonBar_->setController(controller);
    // Comes after the bars have the controller, because their refresh reads the play button's face
    // from it.
    refreshCommands();
}

void CMainFrame::setDocumentName(const QString& name) { setWindowTitle(QStringLiteral("Vorla [FILE LIST] - ") + name); }

// Fills the fixed menu slots from the front and hides the rest. Two paths show as 1 and 2; an
// empty list hides all the slots and the separating rule as well.
void CMainFrame::setRecentFiles(const QStringList& paths) {
    bool any = false;
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = commandAction(this, kCmdRecentFirst + i);
        if (!action) continue;
        const bool shown = i < paths.size();
        action->setVisible(shown);
        if (shown) {
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(paths[i]));
            action->setProperty("path", paths[i]);
            any = true;
        }
    }
    if (QAction* rule = menuBar()->findChild<QAction*>(QStringLiteral("recentRule"))) rule->setVisible(any);
}

void CMainFrame::setPlayerFrame(QWidget* player) {
    playerFrame_ = player;
    if (!player) return;
    // Closing the player while the file list is hidden ends the program; queued, so the player is
    // gone for good before anything else runs.
    connect(
        player, &QObject::destroyed, this,
        [this] {
            // firstShown_ keeps a frame that has not been started yet from closing. A frame
            // started hidden counts as started, so it does close here. By now playerFrame_ is
            // null, so closeEvent takes the path that stores the placement.
            if (!isVisible() && firstShown_) close();
        },
        Qt::QueuedConnection);
}

WindowPlacement CMainFrame::placement() const {
    // A minimized or maximized frame reports its restored rectangle, so its normal size survives a
    // restart.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    uint32_t state = kShowNormal;
    // Tested first: a frame hidden while maximized counts as hidden.
    if (isHidden())
        state = kShowHidden;
    else if (isMinimized())
        state = kShowMinimized;
    else if (isMaximized())
        state = kShowMaximized;
    // Right and bottom are exclusive here, while QRect::right() is the last pixel inside. Left 100
    // and width 600 give 700, where QRect::right() would give 699.
    return {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height(), state};
}

void CMainFrame::showAtStart(bool hidden) {
    if (firstShown_) return;
    firstShown_ = true;
    WindowPlacement place = placement();
    // The frame is not shown yet, so placement() would report it as hidden; the fallback must ask
    // for a normal window.
    place.showState = kShowNormal;
    const std::string stored = readTextSetting(settings_, kSettingWindowPos, formatPlacement(place));
    // Text that does not parse leaves the current placement in use.
    if (const auto parsed = parsePlacement(stored)) place = *parsed;
    place = placementOnScreen(place, workAreas(), frameMargins(*this));
    // Set before the show state is applied, so that a maximized or minimized start has this
    // rectangle to return to.
    setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
    layoutClient();
    // The geometry is already applied, so a later showAndRaise brings the frame up in the right
    // place.
    if (hidden) return;
    switch (place.showState) {
    case kShowHidden: break;
    case kShowMinimized: showMinimized(); break;
    case kShowMaximized: showMaximized(); break;
    default: show(); break;
    }
    // The frame's size comes with the window manager's reply, which moves nothing: look for it.
    fitOnWorkAreaWhenFramed(*this);
}

void CMainFrame::exitCommand() {
    if (playerFrame_) {
        // Hidden first, because the handler in setPlayerFrame closes the frame only if it is not
        // visible when the player is gone.
        hide();
        playerFrame_->close();
        return;
    }
    close();
}

void CMainFrame::showAndRaise() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::refreshCommands() {
    transportBar_->refresh();
    buttonBar_->refresh();
    refreshCommandStates(menuBar(), commands_);
}

void CMainFrame::setSeparator(int separator) {
    separator_ = separator;
    layoutClient();
}

FrameLayout CMainFrame::currentLayout() const {
    return layoutFrame(client_->width(), client_->height(), separator_, fileMinimum(), playMinimum(),
                       transportBar_->width(), transportBar_->sizeHint().height(), buttonBar_->sizeHint().height());
}

void CMainFrame::layoutClient() {
    const FrameLayout layout = currentLayout();
    auto place = [](QWidget* w, const LayoutRect& r) {
        if (w) w->setGeometry(r.x, r.y, r.width, r.height);
    };
    place(fileWidget_, layout.fileList);
    place(splitter_, layout.splitter);
    place(playWidget_, layout.playList);
    place(transportBar_, layout.transportBar);
    place(buttonBar_, layout.buttonBar);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The client has no layout manager, so its resize events are what keeps the children in place.
    // The event is still passed on for normal handling.
    if (watched == client_ && event->type() == QEvent::Resize) layoutClient();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::storePlacement() { writeTextSetting(settings_, kSettingWindowPos, formatPlacement(placement())); }

// A visible frame with a player hides and refuses the close. Otherwise the first close runs the
// callback, stores the placement and emits frameClosed; further closes are accepted without
// repeating any of that.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (playerFrame_ && isVisible()) {
        hide();
        event->ignore();
        return;
    }
    if (closedForGood_) {
        event->accept();
        return;
    }
    if (beforeClose_) beforeClose_();
    // A hidden frame is stored as shown, so the next start shows it.
    storePlacement();
    closedForGood_ = true;
    event->accept();
    emit frameClosed();
}

}  // namespace vorla
