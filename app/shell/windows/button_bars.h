// The controller's two button bars in the main frame: dialog 143 with the play button (1090,
// " Play" / " Stop" with pictures 144 / 145) and the pause button (1091) at the top right, and
// dialog 101 with "全選択" (1027), "シャッフル" (1031), "MIDI Player" (1032) and "演奏開始" (1033)
// at the bottom right. A button press runs its id through the commands; its rule enables it.
#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace vorla {

class CommandHandlers;
class PlaybackState;

class ButtonBar : public QWidget {
    Q_OBJECT
public:
    // dialog: 101 or 143.
    // commands outlives the bar.
    ButtonBar(int dialog, const CommandHandlers& commands, QWidget* parent = nullptr);
    void setController(PlaybackState* controller) noexcept { controller_ = controller; }
    // Reads the enabled states and the play button's face again.
    void refresh();
    QPushButton* button(int id) const;

private:
    QPushButton* addButton(int id, const QString& text);
    const CommandHandlers& commands_;
    PlaybackState* controller_ = nullptr;
    int dialog_;
};

}  // namespace vorla
