/*
 * Builds a column of push buttons whose meaning lies in their command ids. A press runs the id
 * through the shared command handlers, and refresh asks the same handlers whether the id is
 * enabled. The id is carried in each button's object name, so no separate table of buttons is
 * kept.
 */
#include "app/shell/windows/button_bars.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/control/playback_state.h"
#include "app/shell/windows/shell_pictures.h"

namespace vorla {

ButtonBar::ButtonBar(int dialog, const CommandHandlers& commands, QWidget* parent)
    : QWidget(parent), commands_(commands), dialog_(dialog) {
    setObjectName(QStringLiteral("dialog%1").arg(dialog));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (dialog == 143) {
        QPushButton* play = addButton(kCtlPlayButton, QStringLiteral(" Play"));
        play->setIcon(QIcon(buttonPicture(kPicturePlay, devicePixelRatioF())));
        addButton(kCtlPauseButton, QStringLiteral(" Pause"));
    } else {
        addButton(kCtlSelectAll, QStringLiteral("全選択"));
        addButton(kCtlShuffle, QStringLiteral("シャッフル"));
        addButton(kCtlShowPlayer, QStringLiteral("MIDI Player"));
        addButton(kCtlStartPlaying, QStringLiteral("演奏開始"));
    }
    setFixedWidth(96);
    refresh();
}

QPushButton* ButtonBar::addButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    // The name is the link back to the command: id 1090 gives "ctl1090", which button() searches
    // for and refresh() turns back into 1090 by dropping three characters. Changing the prefix
    // means changing all three places.
    button->setObjectName(QStringLiteral("ctl%1").arg(id));
    button->setMinimumHeight(26);
    layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, id] { commands_.run(id); });
    return button;
}

QPushButton* ButtonBar::button(int id) const { return findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id)); }

void ButtonBar::refresh() {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const int id = b->objectName().mid(3).toInt();
        b->setEnabled(commands_.enabled(id));
    }
    if (dialog_ == 143) {
        QPushButton* play = button(kCtlPlayButton);
        // Without a controller, as during the constructor's own refresh, the button shows the Play
        // face.
        const bool stop = controller_ && controller_->playButtonShowsStop();
        play->setText(stop ? QStringLiteral(" Stop") : QStringLiteral(" Play"));
        play->setIcon(QIcon(buttonPicture(stop ? kPictureStop : kPicturePlay, devicePixelRatioF())));
        // Text, icon and this property change together, so the property tells which picture is
        // shown.
        play->setProperty("picture", stop ? kPictureStop : kPicturePlay);
    }
}

}  // namespace vorla
