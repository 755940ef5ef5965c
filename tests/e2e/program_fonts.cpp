/*
 * Forwards to the application's own substitution routine, so no second font table is kept here.
 */
#include "tests/e2e/program_fonts.h"

#include <QFont>
#include <QStringList>

#include "app/fonts/default_font_table.h"

namespace vorla::e2e {

void useProgramFonts() { installFontSubstitutions(); }

}  // namespace vorla::e2e
