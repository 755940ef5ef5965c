#include "tests/e2e/program_fonts.h"

#include <QFont>
#include <QStringList>

#include "app/shell/default_font_table.h"

namespace vorla::e2e {

void useProgramFonts() {
    auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
    for (const FontSubstitution& substitution : fontSubstitutions()) {
        QStringList targets;
        for (std::string_view family : substitution.families) targets << text(family);
        QFont::insertSubstitutions(text(substitution.faceName), targets);
    }
}

}  // namespace vorla::e2e
