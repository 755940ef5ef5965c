// The shell's pictures, drawn here at the screen's pixel ratio: the program's icon (resource 2),
// the play button's pictures 144 (play) and 145 (stop), and the version box's 307 x 50,
// 16-colour picture.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace vorla {

QIcon programIcon();
// 144 or 145; 16 x 16 device-independent pixels.
QPixmap buttonPicture(int resource, qreal devicePixelRatio = 1.0);
// An indexed image with a 16-entry colour table, so it can be tinted by its palette.
QImage versionPicture();

}  // namespace vorla
