#include "app/shell/default_font_table.h"

namespace vorla {

DefaultFontTable buildDefaultFontTable(const std::function<bool(std::string_view)>& installed) {
    auto pick = [&](std::string_view wanted, std::string_view fallback) {
        // The fallback is taken without asking whether it is installed, so a slot is never left
        // empty.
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

}  // namespace vorla
