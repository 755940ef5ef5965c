// The text viewer: a read-only text of at most 61439 bytes (CP932 or UTF-8) in the font stored
// as Settings/ViewerFont (the fixed system font by default), 81 average characters wide and 30
// lines high. Menu 143 on the right button; Escape closes it.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "app/commands/command_handlers.h"
#include "app/settings/settings_groups.h"

class QMenu;
class QPlainTextEdit;

namespace vorla {

class TextViewerWindow : public QWidget {
    Q_OBJECT
public:
    // font (the program's viewer-font group) outlives the viewer; every open viewer follows its
    // changes. The viewer deletes itself when it closes.
    TextViewerWindow(SettingsGroup<ViewerFontSettings>& font, QWidget* parent = nullptr);
    // false when the file cannot be read: no viewer is to be shown.
    bool openFile(const std::string& path);
    // bytes: CP932 or UTF-8; cut at 61439 bytes.
    void openText(const std::string& bytes, const QString& title);
    QPlainTextEdit* textBox() const noexcept { return text_; }
    QMenu* menu() const noexcept { return menu_; }
    // The font chooser of the menu; chooseFont returns false on cancel.
    std::function<bool(QFont&)> chooseFont;
    void changeFont();
    // Told when the viewer closes.
    std::function<void()> onClosed;

    // The group's font as Qt draws it (the fixed system font while none is stored), and back.
    static QFont qtFont(const ViewerFontSettings& stored);
    static ViewerFontSettings storedFont(const QFont& font);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFont(const QFont& font);
    SettingsGroup<ViewerFontSettings>& font_;
    QPlainTextEdit* text_;
    QMenu* menu_;
    CommandHandlers commands_;  // menu 143: copy, greyed without a selection, and the font
};

}  // namespace vorla
