// PlayerSkinView: the player face inside the player frame. It paints the face's picture and
// turns the mouse, the player keys, menu 150 and dropped files into the controller's commands
// and the frame's moves.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/commands/command_handlers.h"
#include "app/player/player_commands.h"
#include "app/player/player_skin.h"
#include "app/settings/settings_store.h"

class QMenu;

namespace vorla {

class CMpFrame;

class PlayerSkinView : public QWidget {
    Q_OBJECT
public:
    // The view builds its face from the store; commands may be null (nothing reacts then).
    PlayerSkinView(SettingsStore& store, PlayerCommands* commands, CMpFrame* frame, QWidget* parent = nullptr);
    ~PlayerSkinView() override;

    PlayerSkin& skin() noexcept { return skin_; }
    bool showTopmost() const noexcept { return showTopmost_; }
    bool dock() const noexcept { return dock_; }
    void setShowTopmost(bool on) { showTopmost_ = on; }
    // The width stored when the view goes (the frame's floating width while it is docked); 0:
    // the face's own.
    void setWidthToStore(int width) noexcept { widthToStore_ = width; }

    // A character key from the frame: space opens the menu, P S A R F press the player keys.
    void character(QChar c);
    // Runs a command of menu 150.
    void runCommand(int id) { menuCommands_.run(id); }
    // Sets the greying and checks of menu 150 as they are now.
    void prepareMenu(QMenu& menu) const;
    // Opens menu 150 at a global position (the tests find it as the view's child "menu150").
    void openMenu(QPoint global);
    // The face repaints what was drawn, on the next round of the event loop.
    void flushFace();
    // The same at once: the display tick paints and sends what it drew without posting an
    // update and waking the event loop again for it.
    void flushFaceNow();
    // The face is on the screen (shown, not minimised): only then is a tick worth drawing.
    bool faceOnScreen() const;
    // The face was rebuilt (side, design): the frame takes the new size.
    void faceRebuilt();

signals:
    void menuAboutToOpen(QMenu* menu);
    // The face came on the screen (shown, or its window restored from minimised).
    void faceShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void storeViewOptions();
    enum class Target { None, Button, PositionBar, Tempo, Volume };
    struct Hit {
        Target target = Target::None;
        int button = -1;
    };
    Hit hitTest(QPoint p) const;
    void pressTarget(QPoint p);
    void moveTarget(QPoint p);
    void releaseTarget(QPoint p);
    void rightPress(QMouseEvent* event);
    void stepGauge(int part, QPoint p, int step);
    void pressKey(char key);
    bool nearLeftEdge(QPoint p) const;
    bool nearRightEdge(QPoint p) const;
    bool sizable() const;
    void registerMenuCommands();
    bool taskbarButton() const;

    SettingsStore& store_;
    PlayerCommands* commands_;
    CMpFrame* frame_;
    CommandHandlers menuCommands_;  // menu 150
    PlayerSkin skin_;
    Hit capture_;
    bool rightPower_ = false;
    bool dragging_ = false;  // the frame moves or sizes with the pointer
    bool keyBusy_ = false;
    bool showTopmost_ = true;
    bool dock_ = true;
    int widthToStore_ = 0;
    QPointer<QMenu> menu_;
};

}  // namespace vorla
