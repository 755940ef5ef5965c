/*
 * Shows text in a window whose font is shared through a settings group. The constructor applies
 * the group's font and subscribes to its changes; changeFont() only writes to the group, and the
 * change signal brings the new font back through applyFont(), which also resizes the window. Text
 * arrives through openFile() or openText(), and every way of closing passes through closeEvent(),
 * which reports once through onClosed.
 */
#include "app/shell/windows/text_viewer_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/settings/settings_groups.h"
#include "app/settings/settings_store.h"
#include "app/shell/viewer_text.h"
#include "app/shell/windows/shell_pictures.h"
#include "app/widgets/command_menus.h"

namespace vorla {

// An empty face name means no font is stored, and the other fields are then ignored. Height may be
// negative, so its absolute value is the pixel size; 0 keeps the system font's size, as Qt accepts
// only sizes above zero.
QFont TextViewerWindow::qtFont(const ViewerFontSettings& stored) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (stored.font.faceName.empty()) return font;
    font.setFamily(QString::fromStdString(stored.font.faceName));
    if (stored.font.height != 0) font.setPixelSize(std::abs(stored.font.height));
    font.setWeight(static_cast<QFont::Weight>(stored.font.weight));
    font.setItalic(stored.font.italic != 0);
    return font;
}

// QFontInfo supplies the pixel size because QFont::pixelSize() is -1 for a font set in points. A
// 16-pixel font is stored as -16, and qtFont() turns it back into 16.
ViewerFontSettings TextViewerWindow::storedFont(const QFont& font) {
    const QFontInfo info(font);
    ViewerFontSettings chosen;
    chosen.font = {font.family().toStdString(), -info.pixelSize(), font.weight(), font.italic() ? 1 : 0};
    return chosen;
}

TextViewerWindow::TextViewerWindow(SettingsGroup<ViewerFontSettings>& font, QWidget* parent)
    : QWidget(parent, Qt::Window),
      font_(font),
      text_(new QPlainTextEdit(this)),
      menu_(buildMenu(kMenuTextViewer, this)) {
    setObjectName(QStringLiteral("TextViewerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Replaces the text box's built-in menu with a signal. Its position is relative to the
    // viewport, so the mapping below goes through the viewport, not the box.
    text_->setContextMenuPolicy(Qt::CustomContextMenu);
    commands_.add(
        kCmdCopy, [this] { text_->copy(); }, [this] { return text_->textCursor().hasSelection(); });
    commands_.add(kCmdViewerFont, [this] { changeFont(); });
    connectCommands(menu_, commands_);
    connect(text_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(text_->viewport()->mapToGlobal(at)); });
    // The default chooser; a caller may assign another. It writes to font only on OK.
    chooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) font = chosen;
        return ok;
    };
    applyFont(qtFont(font_.values()));
    connect(&font_, &SettingsGroupSignals::changed, this, [this] { applyFont(qtFont(font_.values())); });
}

// Sizes the window from the font, dropping any size the user gave it. With 8-pixel average
// characters, 16-pixel lines, a 17-pixel scroll bar, a frame of 1 and a margin of 4, frame is 10,
// the width 648 + 17 + 10 = 675 and the height 480 + 10 = 490.
void TextViewerWindow::applyFont(const QFont& font) {
    text_->setFont(font);
    const QFontMetrics metrics(font);
    const int frame = 2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin());
    const int width = 81 * metrics.averageCharWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + frame;
    resize(width, 30 * metrics.lineSpacing() + frame);
}

// On failure it returns before touching the text or the title.
bool TextViewerWindow::openFile(const std::string& path) {
    const std::optional<std::string> text = readViewerFile(path);
    if (!text) return false;
    text_->setPlainText(QString::fromStdString(*text));
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
    return true;
}

void TextViewerWindow::openText(const std::string& bytes, const QString& title) {
    text_->setPlainText(QString::fromStdString(viewerTextOf(bytes)));
    setWindowTitle(title);
}

void TextViewerWindow::changeFont() {
    QFont font = text_->font();
    if (!chooseFont || !chooseFont(font)) return;
    // In the settings file at once; this viewer and every other open one follow.
    font_.set(storedFont(font));
}

void TextViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Cleared after the call, so a second close event reports nothing. TextViewerWindows clears it
// beforehand when it closes a viewer itself, which keeps that from being reported as the user's
// doing.
void TextViewerWindow::closeEvent(QCloseEvent* event) {
    if (onClosed) onClosed();
    onClosed = nullptr;
    QWidget::closeEvent(event);
}

}  // namespace vorla
