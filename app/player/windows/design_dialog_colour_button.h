// ColourButton: a push button showing a colour swatch beside its caption; a click (or Space or
// Enter on it) opens the colour chooser on the bound colour and stores the choice there, then
// tells its owner. Used by the design dialog and the list font dialog, so it is header-only:
// neither window library has to link the other.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstdint>
#include <functional>

namespace vorla {

// Colours are kept as 0x00BBGGRR; these convert at the edge.
inline QColor colourFromColorRef(uint32_t colour) {
    return QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}
inline uint32_t colorRefFromColour(const QColor& colour) {
    return uint32_t(colour.blue()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.red());
}

class ColourButton : public QPushButton {
public:
    explicit ColourButton(const QString& caption, QWidget* parent = nullptr) : QPushButton(caption, parent) {
        connect(this, &QPushButton::clicked, this, [this] { chooseColour(); });
        showSwatch();
    }

    // The value edited (0x00BBGGRR); the caller keeps it alive while bound. nullptr unbinds.
    void bind(uint32_t* colour) {
        colour_ = colour;
        setEnabled(colour_ != nullptr);
        showSwatch();
    }
    uint32_t* boundColour() const noexcept { return colour_; }

    // Called after the bound value took a new colour from the chooser.
    void setOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void chooseColour() {
        if (!colour_) return;
        // The application's custom colours are QColorDialog's own, shared by every chooser.
        QColorDialog chooser(colourFromColorRef(*colour_), this);
        chooser.setOption(QColorDialog::DontUseNativeDialog);
        if (chooser.exec() != QDialog::Accepted || !colour_) return;
        *colour_ = colorRefFromColour(chooser.currentColor());
        showSwatch();
        if (changed_) changed_();
    }

    void showSwatch() {
        const int side = fontMetrics().height();
        QPixmap swatch(side * 2, side);
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setBrush(colour_ ? colourFromColorRef(*colour_) : QColor(Qt::transparent));
        painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
        painter.end();
        setIcon(QIcon(swatch));
        setIconSize(swatch.size());
    }

    uint32_t* colour_ = nullptr;
    std::function<void()> changed_;
};

}  // namespace vorla
