#include "app/fonts/default_font_table.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace vorla {

DefaultFontTable buildDefaultFontTable(const std::function<bool(std::string_view)>& installed) {
    // The fallback is taken without asking whether it is installed. If Verdana is missing, the
    // last entry becomes kFaceMsPGothic with height 0 and weight 400 in any case.
    auto pick = [&](std::string_view wanted, std::string_view fallback) {
        return DefaultFont{std::string(installed(wanted) ? wanted : fallback), 0, 400};
    };
    return {pick(kFaceHgGothicEPro, kFaceMsPGothic), pick(kFaceMsPGothic, kFaceMsGothic),
            pick(kFaceArial, kFaceMsPGothic), pick(kFaceVerdana, kFaceMsPGothic)};
}

const std::vector<FontSubstitution>& fontSubstitutions() {
    // The proportional Japanese faces go to IPA's proportional Gothic, the fixed one to the fixed
    // Gothic; the Latin faces to their metric twins.
    static const std::vector<FontSubstitution> table{
        {kFaceMsPGothic, {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
        {kFaceMsGothic, {"IPAGothic", "DejaVu Sans Mono"}},
        {kFaceHgGothicEPro, {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
        {kFaceArial, {"Liberation Sans", "DejaVu Sans"}},
        {kFaceVerdana, {"DejaVu Sans", "Liberation Sans"}},
    };
    return table;
}

namespace {

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void installFontSubstitutions() {
    // The initialiser of a local static runs once, even with several threads, so repeated calls do
    // not register the lists again.
    static const bool installed = [] {
        for (const FontSubstitution& substitution : fontSubstitutions()) {
            QStringList targets;
            for (std::string_view family : substitution.families) targets << qtText(family);
            QFont::insertSubstitutions(qtText(substitution.faceName), targets);
        }
        return true;
    }();
    (void)installed;
}

DefaultFontTable installedDefaultFontTable() {
    installFontSubstitutions();
    const QStringList families = QFontDatabase::families();
    auto installed = [&](std::string_view face) { return families.contains(qtText(face)); };
    auto available = [&](std::string_view face) {
        if (installed(face)) return true;
        if (face != kFaceMsPGothic && face != kFaceMsGothic) return false;
        for (const QString& family : QFont::substitutes(qtText(face)))
            if (families.contains(family)) return true;
        return false;
    };
    return buildDefaultFontTable(available);
}

}  // namespace vorla
