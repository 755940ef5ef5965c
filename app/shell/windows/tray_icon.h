// The tray icon: tooltip "Vorla95 : MIDI Player", a left click shows the player (32800), the
// right button opens menu 152 with PLAY grey while a song plays and STOP and PAUSE grey otherwise.
// Where the desktop has no tray nothing is shown and the setting stays as it is.
#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace vorla {

class CommandHandlers;
class PlaybackState;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The menu's items run through commands, which outlives the icon.
    explicit TrayIcon(const CommandHandlers& commands, QObject* parent = nullptr);
    ~TrayIcon() override;
    void setController(PlaybackState* controller) noexcept { controller_ = controller; }
    // Adds or removes the icon (the ShowInTrayNotifyWnd setting).
    void setShown(bool shown);
    bool shown() const noexcept { return shown_; }
    // Whether the icon is really in a tray (false on a desktop without one).
    bool visibleInTray() const;
    QMenu* menu() const noexcept { return menu_; }
    // The grey rules of the menu, as when it opens.
    void updateMenu();
    // A left click on the icon.
    void activate();
    // The icon's tip ("Vorla95 : MIDI Player" and the song playing).
    void setToolTip(const QString& tip);
    const QString& toolTip() const noexcept { return tip_; }

private:
    const CommandHandlers& commands_;
    PlaybackState* controller_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    bool shown_ = false;
    QString tip_ = QStringLiteral("Vorla95 : MIDI Player");
};

}  // namespace vorla
