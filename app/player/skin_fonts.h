// Fonts of the player face: the default face names, the Qt font of a stored font description,
// and the substitutions that map the stored Windows face names to installed families.
#pragma once

#include <QFont>

#include "app/player/player_design.h"

namespace vorla {

// Pixel height of a font description: a negative height is the characters' pixel size, a
// positive one the cell height, 0 the usual 12 pixels.
int fontPixelHeight(const FontSpec& description) noexcept;
QFont makeFont(const FontSpec& description);
QFont makeFont(const FontSpec& description, int pixelHeight);

}  // namespace vorla
