/*
 * Edits a private copy of a list's look. The colour buttons write straight into that copy, while
 * the font stays in the chooser and is merged in when look() is called. Either kind of change
 * redraws the sample line. Two helpers convert between the look's signed pixel height and a Qt
 * font.
 */
#include "app/shell/windows/other_settings_font_dialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "app/player/windows/design_dialog_colour_button.h"
#include "app/widgets/dialog_buttons.h"

namespace vorla {

QFont fontOfListLook(const ListAppearance& look) {
    QFont font(QString::fromStdString(look.font.faceName));
    // A negative height is the character height in pixels; a positive one the cell height,
    // close enough to a pixel size here; 0 keeps the default size.
    if (look.font.height != 0) font.setPixelSize(std::max(1, std::abs(look.font.height)));
    // QFont accepts weights from 1 to 1000, so a stored 0 becomes 1.
    font.setWeight(QFont::Weight(std::clamp(look.font.weight, 1, 1000)));
    font.setItalic(look.font.italic != 0);
    return font;
}

void putFontIntoListLook(const QFont& font, ListAppearance& look) {
    look.font.faceName = font.family().toStdString();
    int pixels = font.pixelSize();
    // A font set in points reports a pixel size of -1, so the size is worked out at 96 dots per
    // inch: 9 points give 12 pixels, stored as -12.
    if (pixels <= 0) pixels = qRound(font.pointSizeF() * 96.0 / 72.0);
    look.font.height = -pixels;
    look.font.weight = font.weight();
    look.font.italic = font.italic() ? 1 : 0;
}

ListFontDialog::ListFontDialog(const ListAppearance& look, QWidget* parent) : QDialog(parent), look_(look) {
    setWindowTitle(QStringLiteral("ﾌｫﾝﾄの設定"));

    chooser_ = new QFontDialog(this);
    chooser_->setObjectName(QStringLiteral("fontChooser"));
    chooser_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    chooser_->setWindowFlags(Qt::Widget);
    chooser_->setSizeGripEnabled(false);
    // The chooser lists installed families in point sizes: show it the family the stored face
    // resolves to, at the same size.
    const QFont listFont = fontOfListLook(look_);
    QFont shown(QFontInfo(listFont).family());
    // The reverse of the conversion in putFontIntoListLook: 12 pixels are offered as 9 points.
    shown.setPointSizeF(QFontInfo(listFont).pixelSize() * 72.0 / 96.0);
    shown.setWeight(listFont.weight());
    shown.setItalic(listFont.italic());
    chooser_->setCurrentFont(shown);
    // Read back from the chooser instead of taken from shown, so that look() compares two fonts
    // that both came from the chooser.
    shownFont_ = chooser_->currentFont();
    // Connected after the initial font is set, because showSample uses sample_, which is created
    // further down.
    connect(chooser_, &QFontDialog::currentFontChanged, this, &ListFontDialog::showSample);

    auto* colours = new QGroupBox(QStringLiteral("色"), this);
    auto* grid = new QGridLayout(colours);
    const struct {
        int id;
        const char* caption;
        // A pointer to member lets one loop bind each button to its own colour field.
        uint32_t ListColours::*colour;
    } buttons[] = {
        {1097, "文字色", &ListColours::text},
        {1098, "背景色", &ListColours::background},
        {1099, "選択された項目の文字色", &ListColours::selectedText},
        {1100, "選択された項目の背景色", &ListColours::selectedBackground},
    };
    int slot = 0;
    for (const auto& entry : buttons) {
        auto* button = new ColourButton(QString::fromUtf8(entry.caption), colours);
        button->setObjectName(QStringLiteral("ctl%1").arg(entry.id));
        // The button gets the address of the field inside look_, so a chosen colour is in the copy
        // before showSample runs.
        button->bind(&(look_.colours.*entry.colour));
        button->setOnChanged([this] { showSample(); });
        // Two buttons to a row: slot 3 lands in row 1, column 1. The sample then spans both
        // columns of row 2.
        grid->addWidget(button, slot / 2, slot % 2);
        ++slot;
    }
    sample_ = new QLabel(QStringLiteral("01:23  Song タイトル あいう"), colours);
    sample_->setObjectName(QStringLiteral("sample"));
    // Without this the label would not paint the Window colour that showSample sets.
    sample_->setAutoFillBackground(true);
    sample_->setMinimumHeight(40);
    grid->addWidget(sample_, 2, 0, 1, 2);

    QDialogButtonBox* box = okCancelButtons(this, QStringLiteral("キャンセル"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addWidget(colours);
    layout->addWidget(box);
    showSample();
}

ListAppearance ListFontDialog::look() const {
    ListAppearance result = look_;
    // Any difference, even in size alone, rewrites all the font fields, the face name included.
    // Returning to the font first shown counts as no change.
    if (chooser_->currentFont() != shownFont_) putFontIntoListLook(chooser_->currentFont(), result);
    return result;
}

void ListFontDialog::showSample() {
    QPalette palette = sample_->palette();
    // The sample shows the normal text and background colours; the two selection colours do not
    // appear in it.
    palette.setColor(QPalette::Window, colourFromColorRef(look_.colours.background));
    palette.setColor(QPalette::WindowText, colourFromColorRef(look_.colours.text));
    sample_->setPalette(palette);
    sample_->setFont(chooser_->currentFont());
}

}  // namespace vorla
