/*
 * Converts between QColor and 0x00BBGGRR words, and lets a button edit one such word in place
 * through a borrowed pointer. bind() sets the pointer, chooseColour() reads and writes through it,
 * and showSwatch() redraws the icon from it after either one.
 */
#include "app/shell/windows/other_settings_colour_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace vorla {

// The top byte is ignored: 0x000080FF gives red 255, green 128, blue 0.
QColor colourFromColorRef(uint32_t colour) {
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

uint32_t colorRefFromColour(const QColor& colour) {
    return uint32_t(colour.blue()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.red());
}

ColourButton::ColourButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    connect(this, &QPushButton::clicked, this, &ColourButton::chooseColour);
    showSwatch();
}

void ColourButton::bind(uint32_t* colour) {
    colour_ = colour;
    setEnabled(colour_ != nullptr);
    showSwatch();
}

void ColourButton::chooseColour() {
    if (!colour_) return;
    // The application's custom colours are QColorDialog's own, shared by every chooser.
    QColorDialog chooser(colourFromColorRef(*colour_), this);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    // exec() runs its own event loop, so bind(nullptr) may have happened meanwhile; the pointer is
    // tested again before the write.
    if (chooser.exec() != QDialog::Accepted || !colour_) return;
    *colour_ = colorRefFromColour(chooser.currentColor());
    showSwatch();
    emit colourChanged(this);
}

void ColourButton::showSwatch() {
    const int side = fontMetrics().height();
    QPixmap swatch(side * 2, side);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(colour_ ? colourFromColorRef(*colour_) : QColor(Qt::transparent));
    // A one-pixel outline reaches one pixel past the given size, hence the minus 1.
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    painter.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

}  // namespace vorla
