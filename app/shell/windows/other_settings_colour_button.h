// ColourButton: a push button showing a colour swatch beside its caption; clicking it (or Space
// or Enter on it) opens the colour chooser on the bound colour and stores the choice there.
#pragma once

#include <QColor>
#include <QPushButton>
#include <cstdint>

namespace vorla {

// Colours are kept as 0x00BBGGRR; these convert at the edge.
QColor colourFromColorRef(uint32_t colour);
uint32_t colorRefFromColour(const QColor& colour);

class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(const QString& caption, QWidget* parent = nullptr);

    // The value edited (0x00BBGGRR); the caller keeps it alive while bound. nullptr unbinds.
    void bind(uint32_t* colour);
    uint32_t* boundColour() const noexcept { return colour_; }

signals:
    // The bound value took a new colour from the chooser.
    void colourChanged(ColourButton* button);

private:
    void chooseColour();
    void showSwatch();

    uint32_t* colour_ = nullptr;
};

}  // namespace vorla
