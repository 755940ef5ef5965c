// The default fonts: four face names chosen from what is installed, and the families that stand
// in for the stored face names on this system.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

// Face names as the settings keep them (UTF-8 here; the stored texts are their CP932 forms).
inline constexpr std::string_view kFaceHgGothicEPro = "ＨＧｺﾞｼｯｸE-PRO";
inline constexpr std::string_view kFaceMsPGothic = "ＭＳ Ｐゴシック";
inline constexpr std::string_view kFaceMsGothic = "ＭＳ ゴシック";
inline constexpr std::string_view kFaceArial = "Arial";
inline constexpr std::string_view kFaceVerdana = "Verdana";

struct DefaultFont {
    std::string faceName;  // UTF-8
    int height = 0;        // 0: the face's default; negative: pixel size
    int weight = 400;
};

using DefaultFontTable = std::array<DefaultFont, 4>;

// installed: whether a face name is an installed family (with the substitutions below applied,
// as the font system sees it).
DefaultFontTable buildDefaultFontTable(const std::function<bool(std::string_view)>& installed);

struct FontSubstitution {
    std::string_view faceName;
    std::vector<std::string_view> families;  // tried in order
};
// The stored face names and the installed families drawn in their place.
const std::vector<FontSubstitution>& fontSubstitutions();

// Hands fontSubstitutions() to Qt's font matching, once per process (every window that draws a
// stored face name calls it; later calls do nothing). Needs a QGuiApplication.
void installFontSubstitutions();
// buildDefaultFontTable with what this system has installed: a Japanese face counts as installed
// when a family stands in for it. Installs the substitutions first.
DefaultFontTable installedDefaultFontTable();

}  // namespace vorla
