// The list font dialog "ﾌｫﾝﾄの設定": a font chooser with the list's four colour buttons, editing a
// copy of one list's look; look() gives the copy once the dialog was accepted.
#pragma once

#include <QDialog>
#include <QFont>

#include "app/shell/other_settings_model.h"

class QFontDialog;
class QLabel;

namespace vorla {

class ColourButton;

// A list look's font as a Qt font (the stored face name, mapped by the application's font
// substitutions) and back.
QFont fontOfListAppearance(const ListAppearance& look);
void putFontIntoListAppearance(const QFont& font, ListAppearance& look);

class ListFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit ListFontDialog(const ListAppearance& look, QWidget* parent = nullptr);

    // The edited look; the font fields change only when another font was chosen, so a stored
    // face name that the chooser shows by its substitute is kept as it was.
    ListAppearance look() const;
    QFontDialog* fontChooser() const noexcept { return chooser_; }

private:
    void showSample();

    ListAppearance look_;
    QFont shownFont_;  // the chooser's font as opened
    QFontDialog* chooser_ = nullptr;
    QLabel* sample_ = nullptr;
};

}  // namespace vorla
