/*
 * Shows the skin's picture as a widget and turns mouse, keys, menu choices and dropped files into
 * player commands, skin changes or frame drags. A left press is hit-tested once and kept in
 * capture_, and the moves and the release that follow go to that target wherever the pointer is. A
 * press on no target becomes a drag that the frame carries out. The skin collects its changed
 * area, which flushFace or flushFaceNow hands to Qt. Both commands_ and frame_ may be null, so
 * they are checked before use.
 */
#include "app/player/windows/player_skin_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/player/windows/mp_frame.h"
#include "app/settings/program_settings.h"
#include "app/widgets/command_menus.h"
#include "shared/status_access.h"

namespace vorla {
namespace {

// Indexed by button number: button 0 sends P, 1 sends S, 2 sends A, 3 sends R and 4 sends F. The
// Power button has no key and is handled apart in releaseTarget.
constexpr char kButtonKeys[] = {'P', 'S', 'A', 'R', 'F'};
// Widths in pixels of the zones where a press sizes the frame. On a face 300 wide they are x 0 to
// 10 on the left and 290 to 299 on the right.
constexpr int kLeftSizeZone = 11;
constexpr int kRightSizeZone = 10;

}  // namespace

PlayerSkinView::PlayerSkinView(SettingsStore& store, PlayerCommands* commands, CMpFrame* frame, QWidget* parent)
    : QWidget(parent), store_(store), commands_(commands), frame_(frame) {
    setObjectName(QStringLiteral("PlayerSkinView"));
    // Qt does not clear the background first, so the picture has to cover the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a pressed button are needed to show the sizing cursor near the edges.
    setMouseTracking(true);
    setAcceptDrops(true);
    showTopmost_ = readNumberSetting(store, kSettingShowTopmost) != 0;
    dock_ = readNumberSetting(store, kSettingDock) != 0;
    skin_.create(store, devicePixelRatioF());
    resize(skin_.size());
    registerMenuCommands();
}

bool PlayerSkinView::taskbarButton() const { return frame_ && frame_->hasTaskbarButton(); }

void PlayerSkinView::registerMenuCommands() {
    CommandHandlers& c = menuCommands_;
    // The transport items sit in "ﾎﾞﾀﾝ(&B)", which prepareMenu greys as a whole without a song.
    const auto entry = [this] { return commands_ && commands_->hasCurrentEntry(); };
    c.add(kCmdPlay, [this] { pressKey('P'); });
    c.add(kCmdPause, [this] { pressKey('A'); });
    c.add(kCmdStop, [this] { pressKey('S'); });
    c.add(kCmdPrevious, [this] { pressKey('R'); });
    c.add(kCmdNext, [this] { pressKey('F'); });
    for (const SpeedCommand& speed : kSpeedCommands) {
        c.add(speed.id, [this, percent = speed.percent] {
            // The face takes the new speed only if the player accepts it, or if there is no player
            // to ask.
            if (!commands_ || commands_->setSpeed(percent)) skin_.showSpeed(percent);
            flushFace();
        });
    }
    // The entry check serves twice: it sets the item's state when the menu is prepared and is
    // repeated on the click, as the song may have gone in between.
    c.add(
        kCmdDocuments,
        [this, entry] {
            if (entry()) commands_->showDocument();
        },
        entry);
    c.add(
        kCmdProperties,
        [this, entry] {
            if (entry()) commands_->showProperties();
        },
        entry);
    c.add(kCmdSwitchSide, [this] {
        skin_.switchSide();
        faceRebuilt();
    });
    c.add(
        kCmdTopmost,
        [this] {
            showTopmost_ = !showTopmost_;
            if (frame_) frame_->setTopmost(showTopmost_);
            storeViewOptions();
        },
        {}, [this] { return showTopmost_; });
    // With a taskbar button the item is disabled and unchecked, but dock_ keeps the stored choice.
    c.add(
        kCmdDocking,
        [this] {
            if (taskbarButton()) return;
            dock_ = !dock_;
            if (frame_) frame_->setDockingEnabled(dock_);
            storeViewOptions();
        },
        [this] { return !taskbarButton(); }, [this] { return !taskbarButton() && dock_; });
    c.add(kCmdShowFileList, [this] {
        if (commands_) commands_->showFileList();
    });
    c.add(
        kCmdMinimise,
        [this] {
            if (frame_) frame_->minimise();
        },
        [this] { return taskbarButton(); });
    c.add(kCmdClose, [this] {
        if (frame_) frame_->close();
    });
}

// widthToStore_ comes from the frame, which has to set it before it deletes the view.
PlayerSkinView::~PlayerSkinView() { skin_.saveWidthAndSide(widthToStore_); }

void PlayerSkinView::storeViewOptions() {
    // A choice of the menu is in the settings file at once.
    writeNumberSetting(store_, kSettingShowTopmost, showTopmost_ ? 1 : 0);
    writeNumberSetting(store_, kSettingDock, dock_ ? 1 : 0);
    store_.flush();
}

void PlayerSkinView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPointF(0, 0), skin_.picture());
}

void PlayerSkinView::showEvent(QShowEvent*) { emit faceShown(); }

void PlayerSkinView::resizeEvent(QResizeEvent*) {
    // A width the skin already has is left alone, so a resize that follows from the skin's own
    // rebuild does not lay it out again.
    if (width() != skin_.size().width()) skin_.resizeToWidth(width());
    update();
}

void PlayerSkinView::flushFace() {
    const QRect dirty = skin_.takeDirty();
    if (!dirty.isNull()) update(dirty);
}

// Unlike update, repaint draws before it returns; displayTick depends on that when it reports a
// drawn tick.
void PlayerSkinView::flushFaceNow() {
    const QRect dirty = skin_.takeDirty();
    if (!dirty.isNull()) repaint(dirty);
}

bool PlayerSkinView::faceOnScreen() const { return isVisible() && !window()->isMinimized(); }

void PlayerSkinView::faceRebuilt() {
    // Inside a frame, the frame sets the view's size along with its own limits; a view on its own
    // sizes itself.
    if (frame_)
        frame_->faceChanged();
    else
        resize(skin_.size());
    update();
}

// ---- hit testing and the targets ----

PlayerSkinView::Hit PlayerSkinView::hitTest(QPoint p) const {
    // The first match wins, so a button lying over a bar or gauge gets the press.
    const int button = skin_.buttonAt(p);
    if (button >= 0) return {Target::Button, button};
    if (skin_.partRect(kPosBar).contains(p)) return {Target::PositionBar, -1};
    if (skin_.gaugeBox(kTempo).contains(p)) return {Target::Tempo, -1};  // left of the box: no hit
    if (skin_.partRect(kVolume).contains(p)) return {Target::Volume, -1};
    return {};
}

// A docked frame takes its width from the dock, so the edges do not size it then.
bool PlayerSkinView::sizable() const { return skin_.canChangeWidth() && !(frame_ && frame_->docked()); }
bool PlayerSkinView::nearLeftEdge(QPoint p) const { return p.x() < kLeftSizeZone; }
bool PlayerSkinView::nearRightEdge(QPoint p) const { return p.x() >= width() - kRightSizeZone; }

void PlayerSkinView::pressTarget(QPoint p) {
    switch (capture_.target) {
    // A press only shows the button down; its command waits for a release inside it.
    case Target::Button: skin_.setPressedButton(capture_.button); break;
    case Target::PositionBar: {
        const QRect bar = skin_.partRect(kPosBar);
        const auto seek = skin_.positionBar().press(p.x() - bar.left(), commands_ && commands_->songLoaded());
        if (seek && commands_) commands_->seek(*seek);
        skin_.redrawPositionBar();
        break;
    }
    case Target::Tempo: stepGauge(kTempo, p, 10); break;
    case Target::Volume: stepGauge(kVolume, p, 10); break;
    case Target::None: break;
    }
    flushFace();
}

void PlayerSkinView::moveTarget(QPoint p) {
    switch (capture_.target) {
    case Target::Button:
        // The button comes up when the pointer leaves it and goes down again on return, as
        // capture_ still holds it.
        skin_.setPressedButton(skin_.buttonRect(capture_.button).contains(p) ? capture_.button : -1);
        break;
    case Target::PositionBar:
        if (skin_.positionBar().dragging()) {
            skin_.positionBar().move(p.x() - skin_.partRect(kPosBar).left());
            skin_.redrawPositionBar();
        }
        break;
    default: break;
    }
    flushFace();
}

void PlayerSkinView::releaseTarget(QPoint p) {
    const Hit target = capture_;
    // Cleared before the target acts, so that a command which leads to further mouse events does
    // not meet the old capture.
    capture_ = {};
    switch (target.target) {
    case Target::Button: {
        const bool inside = skin_.buttonRect(target.button).contains(p);
        skin_.setPressedButton(-1);
        flushFace();
        if (!inside) break;
        if (target.button == static_cast<int>(SkinButton::Power)) {
            if (frame_) frame_->close();
        } else {
            pressKey(kButtonKeys[std::clamp(target.button, 0, 4)]);
        }
        break;
    }
    case Target::PositionBar: {
        const auto seek = skin_.positionBar().release(p.x() - skin_.partRect(kPosBar).left());
        if (seek && commands_) commands_->seek(*seek);
        skin_.redrawPositionBar();
        flushFace();
        break;
    }
    default: break;
    }
}

void PlayerSkinView::stepGauge(int part, QPoint p, int step) {
    const QRect box = skin_.gaugeBox(part);
    // Without a box there is no middle to compare with, so the press does nothing.
    if (box.isEmpty()) return;
    // The left half steps down and the right half up: in a box at x 40, 60 wide, x 69 lowers the
    // value and x 70 raises it.
    const int sign = p.x() < box.left() + box.width() / 2 ? -1 : 1;
    const StatusBlock* status = skin_.statusBlock();
    if (part == kTempo) {
        // Steps start from the player's status if there is one, otherwise from the value shown.
        // The result is clamped, so 495 plus 10 gives a speed of 500, and 15 minus 10 gives 10.
        const int now = status ? VOR_STATUS_GET(status, Speed) : skin_.shownSpeed();
        const int speed = std::clamp(now + sign * step, 10, 500);
        if (!commands_ || commands_->setSpeed(speed)) skin_.showSpeed(speed);
    } else {
        const int now = status ? VOR_STATUS_GET(status, Volume) : skin_.shownVolume();
        const int volume = std::clamp(now + sign * step, 0, 100);
        if (!commands_ || commands_->setVolume(volume)) skin_.showVolume(volume);
    }
    flushFace();
}

void PlayerSkinView::pressKey(char key) {
    if (keyBusy_ || !commands_) return;  // a key while the previous one is handled is dropped
    keyBusy_ = true;
    commands_->playerKey(key);
    keyBusy_ = false;
}

// ---- mouse ----

void PlayerSkinView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        rightPress(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    capture_ = hitTest(p);
    if (capture_.target != Target::None) {
        pressTarget(p);
        return;
    }
    if (!frame_) return;
    dragging_ = true;
    const QPoint global = event->globalPosition().toPoint();
    if (sizable() && nearLeftEdge(p))
        frame_->beginSize(CMpFrame::SizeEdge::Left, global);
    else if (sizable() && nearRightEdge(p))
        frame_->beginSize(CMpFrame::SizeEdge::Right, global);
    else
        frame_->beginMove(global);
}

void PlayerSkinView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (dragging_ && frame_) {
        // Global coordinates are used because the view moves along with the frame, which would
        // shift local ones during the drag.
        frame_->dragTo(event->globalPosition().toPoint());
        return;
    }
    if (rightPower_) {
        skin_.setPressedButton(skin_.buttonRect(static_cast<int>(SkinButton::Power)).contains(p)
                                   ? static_cast<int>(SkinButton::Power)
                                   : -1);
        flushFace();
    }
    if (capture_.target != Target::None) moveTarget(p);
    if (sizable() && rect().contains(p) && (nearLeftEdge(p) || nearRightEdge(p)))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void PlayerSkinView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right release matters only after a right press on Power; let go inside the button, it
        // minimises the frame instead of closing it.
        if (!rightPower_) return;
        rightPower_ = false;
        const bool inside = skin_.buttonRect(static_cast<int>(SkinButton::Power)).contains(p);
        skin_.setPressedButton(-1);
        flushFace();
        if (inside && frame_) frame_->minimise();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (dragging_) {
        dragging_ = false;
        if (frame_) frame_->endDrag();
        return;
    }
    releaseTarget(p);
}

void PlayerSkinView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (skin_.gaugeBox(kTempo).contains(p)) stepGauge(kTempo, p, 1);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Qt sends a double click in place of the second press, so a target is pressed and released
    // here in one go and quick clicks each count. The real release that follows finds capture_
    // empty and does nothing.
    capture_ = hitTest(p);
    if (capture_.target == Target::None) {
        runCommand(kCmdSwitchSide);
        return;
    }
    pressTarget(p);
    releaseTarget(p);
}

// The right button makes fine steps of 1 where the left makes steps of 10; away from Power and the
// gauges it opens the menu.
void PlayerSkinView::rightPress(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (skin_.buttonRect(static_cast<int>(SkinButton::Power)).contains(p)) {
        rightPower_ = true;
        skin_.setPressedButton(static_cast<int>(SkinButton::Power));
        flushFace();
    } else if (skin_.gaugeBox(kTempo).contains(p)) {
        stepGauge(kTempo, p, 1);
    } else if (skin_.partRect(kVolume).contains(p)) {
        stepGauge(kVolume, p, 1);
    } else {
        openMenu(event->globalPosition().toPoint());
    }
}

// ---- keys, menu, drops ----

void PlayerSkinView::character(QChar c) {
    // Lower and upper case act alike. A character outside Latin-1 becomes 0 and matches no key.
    const char key = c.toUpper().toLatin1();
    if (key == ' ') {
        openMenu(frame_ ? frame_->geometry().topLeft() : mapToGlobal(QPoint(0, 0)));
        return;
    }
    if (key == 'P' || key == 'S' || key == 'A' || key == 'R' || key == 'F') pressKey(key);
}

void PlayerSkinView::prepareMenu(QMenu& menu) const {
    // The item states are set first, then the button submenu as a whole, whose items carry no
    // condition of their own.
    refreshCommandStates(&menu, menuCommands_);
    if (QMenu* buttons = menu.findChild<QMenu*>(QStringLiteral("menuButtons")))
        buttons->setEnabled(commands_ && commands_->hasCurrentEntry());
}

void PlayerSkinView::openMenu(QPoint global) {
    if (menu_) menu_->deleteLater();
    // A fresh menu is built for each opening, and its states are set before menuAboutToOpen is
    // emitted, so receivers get it prepared.
    menu_ = buildMenu(kMenuPlayer, this);
    connectCommands(menu_, menuCommands_);
    prepareMenu(*menu_);
    // A menu hides before the chosen action is triggered, so deletion is put off through the event
    // queue; deleting it at once would take the action away too.
    connect(menu_, &QMenu::aboutToHide, menu_, &QObject::deleteLater, Qt::QueuedConnection);
    emit menuAboutToOpen(menu_);
    menu_->popup(global);
}

void PlayerSkinView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PlayerSkinView::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    // URLs that are not local files are skipped. If none is left, the drop is not accepted and the
    // player gets nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty()) return;
    event->acceptProposedAction();
    if (commands_) dropFiles(*commands_, paths);
}

}  // namespace vorla
