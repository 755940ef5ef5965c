// The file-list window: the menu bar (resource 2), the status bar with the menus' help texts, the
// two list frames with the splitter bar between them, and the two button bars. Closing it while
// the player frame exists only hides it; otherwise it stores its placement and the program ends.
#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>

#include "app/shell/frame_layout.h"
#include "app/shell/window_placement.h"

class QRubberBand;

namespace vorla {

class ButtonBar;
class CommandHandlers;
class PlaybackState;
class SettingsStore;

// The 4-pixel bar between the lists; a drag shows a line that follows the pointer within the
// limits and sets the separator on release.
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget* parent);
    // The separator a drag may reach: [low, high] in the client's coordinates.
    std::function<std::pair<int, int>()> limits;
    std::function<void(int)> released;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int clamped(int clientY) const;
    QRubberBand* ghost_ = nullptr;
    int grabOffset_ = 0;
    bool dragging_ = false;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // settings and commands outlive the frame. The menu bar, its accelerators and the button bars
    // run their commands through commands; the frame registers exit (32831) and show (32785).
    CMainFrame(SettingsStore& settings, CommandHandlers& commands, QWidget* parent = nullptr);
    ~CMainFrame() override;

    void setController(PlaybackState* controller);
    // Called before the frame closes for good (stops the background length calculation).
    void setBeforeClose(std::function<void()> beforeClose) { beforeClose_ = std::move(beforeClose); }

    // "Vorla [FILE LIST] - <name>"; name is UTF-8.
    void setDocumentName(const QString& name);
    // The recent files (UTF-8 paths), most recent first; at most four are shown.
    void setRecentFiles(const QStringList& paths);

    // The player frame while it exists (its destruction is watched: when the main frame is
    // hidden then, the main frame closes and the program ends).
    void setPlayerFrame(QWidget* player);
    QWidget* playerFrame() const { return playerFrame_; }

    // First activation: the stored placement (or the current one) applied, shown hidden when
    // hidden is set (the start-up option M).
    void showAtStart(bool hidden);
    bool firstShown() const noexcept { return firstShown_; }
    WindowPlacement placement() const;

    // Exit (32831): with a player frame, hide and close the player; else close.
    void exitCommand();
    // Shows and raises the frame (32785).
    void showAndRaise();
    // Re-reads the buttons' and menu items' states from the commands' rules.
    void refreshCommands();

    // The two lists' frames (until then the client holds the splitter and the button bars only);
    // the frame takes them as children. minimumHeight gives each frame's minimum height.
    void setListFrames(QWidget* fileFrame, QWidget* playFrame, std::function<int(QWidget*)> minimumHeight);
    QWidget* fileFrame() const noexcept { return fileWidget_; }
    QWidget* playFrame() const noexcept { return playWidget_; }

    int separator() const noexcept { return separator_; }
    void setSeparator(int separator);
    FrameLayout currentLayout() const;

signals:
    // The program's private message 0x463: a path to open.
    void openPathRequested(const QString& path);
    // The frame closed for good.
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutClient();
    void storePlacement();
    int fileMinimum() const;
    int playMinimum() const;
    void updateMinimumSize();

    SettingsStore& settings_;
    PlaybackState* controller_ = nullptr;
    CommandHandlers& commands_;
    std::function<void()> beforeClose_;
    QPointer<QWidget> playerFrame_;
    QWidget* client_ = nullptr;
    QWidget* fileWidget_ = nullptr;
    QWidget* playWidget_ = nullptr;
    std::function<int(QWidget*)> minimumHeight_;
    SplitterBar* splitter_ = nullptr;
    ButtonBar* transportBar_ = nullptr;
    ButtonBar* buttonBar_ = nullptr;
    int separator_ = kDefaultSeparator;
    bool firstShown_ = false;
    bool closedForGood_ = false;
};

}  // namespace vorla
