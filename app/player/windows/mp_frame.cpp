/*
 * Runs the frameless window around the player face and works out where it may stand and how large
 * it may be. The view reports a drag through beginMove or beginSize, dragTo and endDrag; the dock
 * turns a move into a rectangle, and applyRect sets it. While placing_ or drag_ is set, move and
 * resize events skip the correction that pulls the frame back onto the desktop. Size limits depend
 * on the face and on the docked state, so both are brought up to date before a new rectangle is
 * applied. Position, edge and width are saved once, on close or destruction.
 */
#include "app/player/windows/mp_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/player/windows/player_skin_view.h"
#include "app/player/windows/x11_strut.h"
#include "app/settings/program_settings.h"

namespace vorla {
namespace {

// Qt::Tool keeps the frame out of the taskbar, Qt::Window gives it a button there.
Qt::WindowFlags frameFlags(bool taskbar, bool topmost) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | (taskbar ? Qt::Window : Qt::Tool);
    if (topmost) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace

QScreen* CMpFrame::currentScreen() const { return screen() ? screen() : QGuiApplication::primaryScreen(); }

CMpFrame::CMpFrame(SettingsStore& store, PlayerCommands* commands, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("CMpFrame"));
    setWindowTitle(QStringLiteral("Vorla[MIDI Player]"));
    showInTaskbar_ = readNumberSetting(store, kSettingShowInTaskbar) != 0;
    setGeometry(100, 100, 300, 80);
    // The view reads its options while it is built, and the flags and the dock below depend on
    // them, so it has to exist first.
    view_ = new PlayerSkinView(store, commands, this, this);
    setWindowFlags(frameFlags(showInTaskbar_, view_->showTopmost()));
    // A taskbar button and docking exclude each other: the frame never registers then.
    dock_.setRegistered(view_->dock() && !showInTaskbar_);
    placing_ = true;
    // Qt clamps a resize to the minimum and maximum size, so the limits must fit the face before
    // it is sized.
    updateLimits();
    resize(view_->skin().size());
    const QScreen* desktop = currentScreen();
    move(storedPosition(readNumberSetting(store, kSettingPosX), readNumberSetting(store, kSettingPosY), size(),
                        desktop ? desktop->virtualGeometry() : QRect(0, 0, 1024, 768)));
    const int64_t edge = readNumberSetting(store, kSettingDocked);
    // Only 1 and 3 count as a stored edge; with another number, or without a registered dock, the
    // frame stays floating at the position restored above.
    if (dock_.registered() && (edge == 1 || edge == 3)) {
        const QRect r = dock_.dockAt(static_cast<DockEdge>(edge), workArea(), view_->skin().size().width(),
                                     view_->skin().size().height());
        view_->skin().setDocked(true);
        updateLimits();
        applyRect(r);
    }
    placing_ = false;
    keepOnDesktop();
    if (QScreen* s = screen()) connect(s, &QScreen::availableGeometryChanged, this, &CMpFrame::workAreaChanged);
    // Installed last, because eventFilter reads view_ for windows of the whole application.
    qApp->installEventFilter(this);
}

CMpFrame::~CMpFrame() {
    // Covers a frame destroyed without a close event; after a close, saved_ makes this a no-op. It
    // needs view_, so it runs before the view is deleted, and the view's destructor then stores
    // the width it was handed.
    saveState();
    if (reserved_) reserveScreenEdge(this, true, QRect(), QRect());
    // The filter must go before view_ becomes null, since eventFilter dereferences it.
    qApp->removeEventFilter(this);
    // The face goes while this is still the player: an open menu of it closes now, and whoever
    // the focus then returns to may still reach the player window without meeting a bare QWidget.
    delete std::exchange(view_, nullptr);
}

void CMpFrame::saveState() {
    if (saved_) return;
    saved_ = true;
    writeNumberSetting(store_, kSettingPosX, x());
    writeNumberSetting(store_, kSettingPosY, y());
    writeNumberSetting(store_, kSettingDocked, static_cast<int>(dock_.edge()));
    // Docked, the face is as wide as the screen: the width kept is the one it floats with.
    view_->setWidthToStore(dock_.docked() ? std::max(dock_.floatingWidth(), view_->skin().naturalWidth()) : 0);
}

void CMpFrame::setMainFrameHooks(std::function<bool()> mainFrameHidden, std::function<void()> closeMainFrame) {
    mainFrameHidden_ = std::move(mainFrameHidden);
    closeMainFrame_ = std::move(closeMainFrame);
}

QRect CMpFrame::workArea() const {
    QScreen* s = currentScreen();
    if (!s) return QRect(0, 0, 1024, 768);
    QRect wa = s->availableGeometry();
    if (reserved_) {  // our own reservation is no part of what we dock against
        const QRect full = s->geometry();
        // The edge is given back only once the screen's area shows it as taken. With a frame 80
        // high on a screen starting at 0, an available top of 80 becomes 0 again, while a top of 0
        // is left alone.
        if (dock_.edge() == DockEdge::Top && wa.top() >= full.top() + height()) wa.setTop(wa.top() - height());
        if (dock_.edge() == DockEdge::Bottom && wa.bottom() <= full.bottom() - height())
            wa.setBottom(wa.bottom() + height());
    }
    return wa;
}

FaceLimits CMpFrame::faceLimits() const {
    const PlayerSkin& skin = view_->skin();
    return {skin.naturalWidth(), skin.size().height(), skin.stretchable()};
}

void CMpFrame::updateLimits() {
    const FaceLimits face = faceLimits();
    setMinimumSize(minimumFrameSize(face));
    setMaximumSize(maximumFrameSize(face, dock_.docked()));
}

// The earlier value of placing_ is put back instead of false, so a call from the constructor does
// not end the constructor's own placing phase.
void CMpFrame::applyRect(const QRect& rect) {
    const bool before = placing_;
    placing_ = true;
    setGeometry(rect);
    placing_ = before;
}

void CMpFrame::keepOnDesktop() {
    QScreen* s = currentScreen();
    if (!s || dock_.docked()) return;
    // The limit is the virtual geometry, so a frame may stand across several screens. The flag
    // keeps the resulting move event from entering this method again.
    const QPoint p = keepOnScreen(geometry(), s->virtualGeometry());
    if (p != pos()) {
        const bool before = placing_;
        placing_ = true;
        move(p);
        placing_ = before;
    }
}

// Docked, the reservation is renewed with the present geometry on every call; floating, it is
// withdrawn once. reserved_ holds what the request returned, and workArea relies on it.
void CMpFrame::updateReservation() {
    QScreen* s = currentScreen();
    if (!s || !edgeReservationAvailable()) return;
    if (dock_.docked()) {
        reserved_ = reserveScreenEdge(this, dock_.edge() == DockEdge::Top, geometry(), s->geometry());
    } else if (reserved_) {
        reserveScreenEdge(this, true, QRect(), s->geometry());
        reserved_ = false;
    }
}

void CMpFrame::beginMove(QPoint global) {
    drag_ = Drag::Move;
    dragStart_ = global;
    // dragTo adds the whole pointer offset to this starting rectangle, so rounding or clamping in
    // one step does not carry over into the next.
    frameStart_ = geometry();
    dock_.begin(workArea(), view_->skin().size().width(), view_->skin().naturalWidth());
}

void CMpFrame::beginSize(SizeEdge edge, QPoint global) {
    drag_ = edge == SizeEdge::Left ? Drag::SizeLeft : Drag::SizeRight;
    dragStart_ = global;
    frameStart_ = geometry();
    dock_.begin(workArea(), view_->skin().size().width(), view_->skin().naturalWidth());
}

void CMpFrame::dragTo(QPoint global) {
    const QPoint delta = global - dragStart_;
    const PlayerSkin& skin = view_->skin();
    switch (drag_) {
    case Drag::Move:
        applyRect(dock_.moving(frameStart_.translated(delta), global, skin.size().width(), skin.size().height()));
        break;
    case Drag::SizeLeft: {
        // The right edge stays put. A frame at x 100 and 300 wide, pulled 50 to the right, becomes
        // 250 wide at x 150; with a natural width of 280 it stops at x 120.
        const int width = std::max(frameStart_.width() - delta.x(), skin.naturalWidth());
        applyRect(QRect(frameStart_.right() + 1 - width, frameStart_.top(), width, frameStart_.height()));
        break;
    }
    case Drag::SizeRight:
        applyRect(QRect(frameStart_.topLeft(),
                        QSize(std::max(frameStart_.width() + delta.x(), skin.naturalWidth()), frameStart_.height())));
        break;
    case Drag::None: break;
    }
}

void CMpFrame::endDrag() {
    const Drag drag = drag_;
    drag_ = Drag::None;
    // A sizing drag, or a move without a registered dock, cannot change the docked state, so only
    // the desktop check is left to do.
    if (drag != Drag::Move || !dock_.registered()) {
        keepOnDesktop();
        return;
    }
    // Read before finish, which settles the new docked state; the comparison below needs the old
    // one.
    const bool wasDocked = dock_.docked();
    const QRect r = dock_.finish(geometry(), faceLimits());
    view_->skin().setDocked(dock_.docked());
    updateLimits();
    applyRect(r);
    if (wasDocked && !dock_.docked()) {
        // Floating again: a face without stretching parts takes its natural width.
        view_->skin().rebuild();
        view_->faceRebuilt();
    }
    keepOnDesktop();
    updateReservation();
}

void CMpFrame::setTopmost(bool on) {
    // setWindowFlags hides a visible window, so its visibility is noted first and restored
    // afterwards.
    const bool visible = isVisible();
    setWindowFlags(frameFlags(showInTaskbar_, on));
    if (visible) show();
}

void CMpFrame::setDockingEnabled(bool on) {
    if (showInTaskbar_) return;
    if (on) {
        dock_.setRegistered(true);
        return;
    }
    // A docked frame is floated beside the pointer before the dock is unregistered, and its screen
    // edge is released. Switching docking on merely registers the dock; the frame stays where it
    // is until it is moved.
    if (dock_.docked()) {
        const QRect r = dock_.undock(QCursor::pos(), faceLimits());
        view_->skin().setDocked(false);
        updateLimits();
        applyRect(r);
        view_->skin().rebuild();
        view_->faceRebuilt();
        keepOnDesktop();
        updateReservation();
    }
    dock_.setRegistered(false);
}

void CMpFrame::minimise() {
    if (showInTaskbar_) showMinimized();
}

void CMpFrame::faceChanged() {
    updateLimits();
    const QSize face = view_->skin().size();
    if (dock_.docked()) {
        applyRect(dock_.workAreaChanged(workArea(), face.height()));
    } else {
        applyRect(QRect(pos(), face));
    }
    // An unchanged frame size brings no resize event, so the view is fitted here too.
    view_->setGeometry(rect());
    updateReservation();
}

void CMpFrame::workAreaChanged() {
    // During a drag the dock works with the area it received at the start, so a change is not
    // applied in between.
    if (!dock_.docked() || drag_ != Drag::None) return;
    const QRect r = dock_.workAreaChanged(workArea(), view_->skin().size().height());
    // The frame's own reservation can alter the available area and lead back here; an unchanged
    // rectangle ends that round.
    if (r != geometry()) {
        applyRect(r);
        updateReservation();
    }
}

void CMpFrame::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1)
        view_->character(text.front());
    else
        QWidget::keyPressEvent(event);
}

void CMpFrame::closeEvent(QCloseEvent* event) {
    // Written before closed() is emitted, so the owner finds the settings in the store.
    saveState();
    event->accept();
    emit closed();
    if (mainFrameHidden_ && closeMainFrame_ && mainFrameHidden_()) closeMainFrame_();
}

void CMpFrame::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!placing_ && drag_ == Drag::None) keepOnDesktop();
}

bool CMpFrame::eventFilter(QObject* watched, QEvent* event) {
    // A modal window (a dialog, a message box) would open under an always-on-top player and
    // could not be reached: it is kept above as well, before it is mapped.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() && view_->showTopmost()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && isVisible()) keepAbove(widget);
    }
    return QWidget::eventFilter(watched, event);
}

void CMpFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A tool window has no taskbar button: the window manager is told so.
    if (!showInTaskbar_) skipTaskbar(this);
    // The window handle exists only once the native window is created, so this waits for a show;
    // the flag stops later shows from connecting again. Earlier screens stay connected, which does
    // little, as workAreaChanged reads the current screen.
    if (QWindow* window = windowHandle(); window && !followsScreen_) {
        followsScreen_ = true;
        connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
            view_->skin().setDevicePixelRatio(devicePixelRatioF());
            view_->update();
            if (screen)
                connect(screen, &QScreen::availableGeometryChanged, this, &CMpFrame::workAreaChanged,
                        Qt::UniqueConnection);
        });
    }
    if (dock_.docked() && !reserved_) updateReservation();  // a stored edge docked at creation
}

void CMpFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // view_ is null while the frame is being built or torn down.
    if (view_) view_->setGeometry(rect());
    if (!placing_ && drag_ == Drag::None) keepOnDesktop();
}

}  // namespace vorla
