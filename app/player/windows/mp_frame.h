// CMpFrame, the player frame: a caption-less top-level window holding the PlayerSkinView, a tool
// window without a taskbar button unless ShowInTaskbar asks for one. It keeps itself on the
// desktop, takes its size limits from the face, docks to the top or bottom edge of the work
// area while it is moved (and reserves that edge on X11), and stores where it was.
#pragma once

#include <QWidget>
#include <functional>

#include "app/player/player_commands.h"
#include "app/player/player_dock.h"
#include "app/settings/settings_store.h"

class QScreen;

namespace vorla {

class PlayerSkinView;

class CMpFrame : public QWidget {
    Q_OBJECT
public:
    CMpFrame(SettingsStore& store, PlayerCommands* commands, QWidget* parent = nullptr);
    ~CMpFrame() override;

    PlayerSkinView* view() const noexcept { return view_; }
    bool hasTaskbarButton() const noexcept { return showInTaskbar_; }
    const PlayerDock& dockState() const noexcept { return dock_; }
    bool docked() const noexcept { return dock_.docked(); }
    bool edgeReserved() const noexcept { return reserved_; }

    // The main frame's side of the closing rule: closing the player while the main frame is
    // hidden closes the main frame (and ends the program).
    void setMainFrameHooks(std::function<bool()> mainFrameHidden, std::function<void()> closeMainFrame);

    // ---- used by the view ----
    void beginMove(QPoint global);
    enum class SizeEdge { Left, Right };
    void beginSize(SizeEdge edge, QPoint global);
    void dragTo(QPoint global);
    void endDrag();
    void setTopmost(bool on);
    void setDockingEnabled(bool on);
    void minimise();  // only with a taskbar button
    // The face changed size or may change width: new limits, and the frame follows.
    void faceChanged();
    // The work area changed (a panel came or went): a docked frame follows it.
    void workAreaChanged();
    // The work area the dock uses: the screen's available area with the edge this frame
    // reserves itself given back.
    QRect workArea() const;

signals:
    // The frame was closed (its settings are written): the owner drops its display hook and
    // deletes the frame.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Dialogs shown while the player is always on top are kept above it too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScreen* currentScreen() const;
    void applyRect(const QRect& rect);
    void keepOnDesktop();
    void updateLimits();
    void updateReservation();
    FaceLimits faceLimits() const;
    void saveState();

    SettingsStore& store_;
    PlayerSkinView* view_ = nullptr;
    PlayerDock dock_;
    bool showInTaskbar_ = false;
    bool reserved_ = false;
    bool saved_ = false;
    bool followsScreen_ = false;
    bool placing_ = false;  // the frame moves itself: no keeping on screen in between
    enum class Drag { None, Move, SizeLeft, SizeRight } drag_ = Drag::None;
    QPoint dragStart_;
    QRect frameStart_;
    std::function<bool()> mainFrameHidden_;
    std::function<void()> closeMainFrame_;
};

}  // namespace vorla
