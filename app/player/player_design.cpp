/*
 * Keeps the fixed tables of the face parts, builds the default design and moves a design between
 * memory and the settings store. A part's kind decides which fields besides Show are stored, so
 * loading and saving run through matching switches and must use the same keys. Loading starts from
 * a copy of the defaults, which puts each field's fallback in place. upgradePlayerSettings has to
 * come before a load, since it may delete the sections a load reads. buildRowTable then turns the
 * show numbers into row slots.
 */
#include "app/player/player_design.h"

#include <limits>

#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

// Indexed by PartIndex, so the order must match that enum. Each name is also a section in the
// store: rename one and the values saved under the old name are no longer found.
constexpr std::string_view kNames[kPartCount] = {
    "POWER Button", "File name", "Title",  "Buttons", "Song number", "Time",  "Position", "Pos. Bar",
    "Level",        "Logo",      "Level2", "Tempo",   "Mode",        "Total", "Volume",
};

// Parallel to kNames. Mode is a Text part, although its defaults are copied from a number part, so
// neither EraseZero nor Style is stored for it.
constexpr PartKind kKinds[kPartCount] = {
    PartKind::Button,       PartKind::Text,   PartKind::Title,       PartKind::ButtonStrip, PartKind::Number,
    PartKind::Number,       PartKind::Number, PartKind::PositionBar, PartKind::LevelMeter,  PartKind::Logo,
    PartKind::ChannelLevel, PartKind::Number, PartKind::Text,        PartKind::Number,      PartKind::Number,
};

// A show number holds row and slot in one: 1003 is slot 3 of the lower row.
constexpr int kLowerRow = 1000;
constexpr int64_t kMaxColor = 0xFFFFFF;
// Stays within 32 bits so that the casts to int in font() cannot change a value.
constexpr int64_t kAnyNumber = std::numeric_limits<int32_t>::max();

// The slash makes the part a child of the player section; upgradePlayerSettings looks for such
// children to recognise a store already in use.
std::string sectionOf(std::string_view name) {
    std::string s(kPlayerSection);
    s += '/';
    s += name;
    return s;
}

// The digit is the side index plus one: side B (0) ends in 1 and side A (1) in 2, so side A's
// "Show" is stored as "Show2".
std::string sideKey(std::string_view key, int side) {
    std::string k(key);
    k += side == kSideB ? '1' : '2';
    return k;
}

// Fonts carry the side digit in the middle, as in "Font2_Height" for side A, so sideKey cannot
// build these keys.
std::string fontKey(int side, std::string_view what) {
    std::string k = side == kSideB ? "Font1_" : "Font2_";
    k += what;
    return k;
}

// One section of the store, read as decimal text with a range and a fallback per value.
class PartStorage {
public:
    PartStorage(const SettingsStore& store, std::string_view name) : store_(store), section_(sectionOf(name)) {}

    // Nothing is clamped: an opacity stored as 150 with a default of 30 loads as 30, not 100.
    int64_t number(const std::string& key, int64_t low, int64_t high, int64_t fallback) const {
        int64_t value = 0;
        if (!store_.contains(section_, key)) return fallback;
        if (!parseSettingsNumber(store_.readText(section_, key, ""), value)) return fallback;
        return value < low || value > high ? fallback : value;
    }
    // The value already in the field is the fallback, so the field must hold its default before
    // the call. Each side falls back on its own.
    template <class T>
    void side(PerSide<T>& field, std::string_view key, int64_t low, int64_t high) const {
        for (int s : {kSideB, kSideA})
            field[s] = static_cast<T>(number(sideKey(key, s), low, high, static_cast<int64_t>(field[s])));
    }
    void text(PerSide<std::string>& field, std::string_view key) const {
        for (int s : {kSideB, kSideA}) field[s] = store_.readText(section_, sideKey(key, s), field[s]);
    }
    void font(PerSide<FontSpec>& field) const {
        for (int s : {kSideB, kSideA}) {
            FontSpec& f = field[s];
            f.height = static_cast<int>(number(fontKey(s, "Height"), -kAnyNumber, kAnyNumber, f.height));
            f.weight = static_cast<int>(number(fontKey(s, "Weight"), -kAnyNumber, kAnyNumber, f.weight));
            f.italic = static_cast<int>(number(fontKey(s, "Italic"), 0, 255, f.italic));
            // The stored bytes are CP932 and must be converted before use as UTF-8. An empty name
            // leaves the default face in place.
            if (store_.contains(section_, fontKey(s, "Name"))) {
                const std::string name = cp932::toUtf8(store_.readText(section_, fontKey(s, "Name"), ""));
                if (!name.empty()) f.name = name;
            }
        }
    }
    void show(PerSide<int>& field) const {
        for (int s : {kSideB, kSideA}) {
            // The full 64-bit range is let through so that a stored 500 reaches normaliseShow and
            // hides the part; a range check here would bring back the default slot instead. Only a
            // missing or unparsable value gives the default.
            const int64_t raw = number(sideKey("Show", s), std::numeric_limits<int64_t>::min(),
                                       std::numeric_limits<int64_t>::max(), field[s]);
            field[s] = normaliseShow(raw);
        }
    }

private:
    const SettingsStore& store_;
    std::string section_;
};

// Counterpart of PartStorage: it builds section and keys with the same helpers, so loading finds
// what it writes. Values go out without range checks; those happen on reading.
class PartWriter {
public:
    PartWriter(SettingsStore& store, std::string_view name) : store_(store), section_(sectionOf(name)) {}

    template <class T>
    void side(const PerSide<T>& field, std::string_view key) {
        for (int s : {kSideB, kSideA})
            store_.writeText(section_, sideKey(key, s), std::to_string(static_cast<int64_t>(field[s])));
    }
    void text(const PerSide<std::string>& field, std::string_view key) {
        for (int s : {kSideB, kSideA}) store_.writeText(section_, sideKey(key, s), field[s]);
    }
    void font(const PerSide<FontSpec>& field) {
        for (int s : {kSideB, kSideA}) {
            store_.writeText(section_, fontKey(s, "Height"), std::to_string(field[s].height));
            store_.writeText(section_, fontKey(s, "Weight"), std::to_string(field[s].weight));
            store_.writeText(section_, fontKey(s, "Italic"), std::to_string(field[s].italic));
            store_.writeText(section_, fontKey(s, "Name"), cp932::fromUtf8Lossy(field[s].name));
        }
    }

private:
    SettingsStore& store_;
    std::string section_;
};

// Side A comes first here although its index is 1; a braced PerSide{a, b} would put the two values
// on the wrong sides.
template <class T>
PerSide<T> both(T a, T b) {  // side A first, as the default tables read
    PerSide<T> v;
    v[kSideA] = a;
    v[kSideB] = b;
    return v;
}

constexpr Colorref kBlack = rgb(0, 0, 0);
constexpr Colorref kSilver = rgb(192, 192, 192);

// Sets what text, title and number parts share. Show keeps its -1 on both sides, so the part stays
// hidden until the caller gives it a slot.
PartSettings textDefaults(Colorref foreA, Colorref foreB, Colorref labelA, Colorref labelB, FontSpec fontA,
                          FontSpec fontB) {
    PartSettings p;
    p.foreColor = both(foreA, foreB);
    p.backColor = both(kBlack, kBlack);
    p.exForeColor = both(labelA, labelB);
    p.exShadowColor = both(kBlack, kBlack);
    p.font = both(std::move(fontA), std::move(fontB));
    p.drawEx = both(1, 1);
    return p;
}

FontSpec entry(const DefaultFontTable& fonts, int n, int height, int weight = 400, int italic = 0) {
    return {fonts[static_cast<size_t>(n)].faceName, height, weight, italic};
}

}  // namespace

// Any index outside 0..14 means the surface, so -1 can stand for it; partKind follows the same
// rule.
std::string_view partName(int index) noexcept {
    return index >= 0 && index < kPartCount ? kNames[index] : kSurfaceName;
}

PartKind partKind(int index) noexcept { return index >= 0 && index < kPartCount ? kKinds[index] : PartKind::Surface; }

bool hasFont(PartKind kind) noexcept {
    return kind == PartKind::Text || kind == PartKind::Title || kind == PartKind::Number;
}

// loadPlayerDesign accepts styles from 0 to this count minus one. A new style needs its count
// raised here, or its stored number loads as the default.
int styleCount(int index) noexcept {
    switch (index) {
    case kSongNumber: return 2;
    case kTime: return 4;
    case kPosition: return 2;
    case kTempo: return 2;
    default: return 1;
    }
}

std::string_view sampleText(int index, int style) noexcept {
    switch (index) {
    case kSongNumber: return style == 1 ? "0000/0000" : "000/000";
    // The braces give samples its own scope; without them the later case labels would jump past
    // its initialisation, which does not compile.
    case kTime: {
        constexpr std::string_view samples[] = {"00:00/00:00", "00:00:0/00:00:0", "00:00:00/00:00:00",
                                                "00:00:000/00:00:000"};
        return samples[style >= 0 && style < 4 ? style : 0];
    }
    case kPosition: return style == 1 ? "0000:00:0000/0000:00:0000" : "0000:00:0000";
    case kTempo: return style == 1 ? "000.0" : "000";
    case kTotal: return "00:00:00/00:00:00";
    case kVolume: return "100%";
    case kFileName: return "WWWWWWWW.WWW";
    case kTitle: return "AAAAAAAAAAAAAAAA";
    case kMode: return "GS(SC55map)";
    default: return {};
    }
}

std::string_view labelText(int index) noexcept {
    switch (index) {
    case kFileName: return "File";
    case kTitle: return "Title";
    case kSongNumber: return "No.";
    case kTime: return "Time";
    case kPosition: return "Pos.";
    case kTempo: return "BPM";
    case kMode: return "Mode";
    case kTotal: return "Total";
    case kVolume: return "Vol";
    default: return {};
    }
}

// The gap between the rows and the numbers past the lower one both hide the part: 15, 999 and 1015
// all give -1. The checks come before the cast, so a huge number cannot be cut down to a valid
// slot.
int normaliseShow(int64_t show) noexcept {
    if (show < -1) return -1;
    if (show >= kPartCount && show < kLowerRow) return -1;
    if (show >= kLowerRow + kPartCount) return -1;
    return static_cast<int>(show);
}

// The show numbers of each side fill their rows without a gap, because a row ends at its first
// empty slot. Side A uses upper slots 0 to 4 and lower slots 0 to 6; side B uses upper slots 0 to
// 4 and leaves its lower row empty. Taking a part out of the middle means renumbering those after
// it.
PlayerDesign defaultPlayerDesign(const DefaultFontTable& fonts) {
    PlayerDesign d;
    d.surface.topColor = both(rgb(127, 127, 127), rgb(140, 136, 230));
    d.surface.bottomColor = both(rgb(0, 0, 0), rgb(33, 32, 62));
    d.surface.opacity = both(30, 30);

    auto& parts = d.parts;
    parts[kPowerButton].show = both(3, 4);

    parts[kFileName] = textDefaults(rgb(250, 250, 120), rgb(200, 255, 200), kSilver, rgb(200, 255, 200),
                                    entry(fonts, 0, -13), entry(fonts, 1, -13));
    parts[kFileName].show = both(0, -1);

    parts[kTitle] = textDefaults(rgb(254, 186, 252), rgb(254, 186, 252), kSilver, rgb(254, 186, 252),
                                 entry(fonts, 0, -13, 700, 1), entry(fonts, 1, -13, 700, 1));
    parts[kTitle].show = both(1, 0);
    parts[kTitle].showFileName = both(0, 1);

    parts[kButtons].show = both(2, 3);
    parts[kButtons].foreColor = both(rgb(255, 255, 255), rgb(255, 255, 255));

    const auto number = [&](Colorref foreA, Colorref foreB, Colorref labelB) {
        PartSettings p = textDefaults(foreA, foreB, kSilver, labelB, entry(fonts, 2, -12, 700), entry(fonts, 3, -11));
        p.eraseZero = both(1, 1);
        return p;
    };
    parts[kSongNumber] = number(rgb(160, 250, 252), rgb(160, 250, 252), rgb(160, 250, 252));
    parts[kSongNumber].show = both(kLowerRow + 0, -1);
    const PartSettings asTime = number(rgb(172, 251, 166), rgb(255, 255, 200), rgb(255, 255, 200));
    // Copies the whole part, show included, so the slots below must be set after this loop. Mode,
    // Total and Volume get none and stay hidden on both sides.
    for (int i : {kTime, kPosition, kTempo, kMode, kTotal, kVolume}) parts[static_cast<size_t>(i)] = asTime;
    parts[kMode].eraseZero = both(0, 0);  // a text part: no such field
    parts[kTime].show = both(kLowerRow + 1, 1);
    parts[kPosition].show = both(kLowerRow + 2, -1);
    parts[kTempo].show = both(kLowerRow + 3, -1);

    parts[kPosBar].show = both(kLowerRow + 4, -1);

    parts[kLevel].show = both(kLowerRow + 5, -1);
    parts[kLevel].backColor = both(kBlack, kBlack);
    parts[kLevel].color1 = both(rgb(0, 91, 0), rgb(0, 91, 0));
    parts[kLevel].color2 = both(rgb(255, 255, 100), rgb(255, 255, 100));
    parts[kLevel].color3 = both(rgb(255, 50, 50), rgb(255, 50, 50));

    parts[kLevel2].show = both(kLowerRow + 6, 2);
    parts[kLevel2].backColor = both(kBlack, kBlack);
    parts[kLevel2].color1 = both(rgb(63, 70, 118), rgb(15, 77, 0));
    parts[kLevel2].color2 = both(rgb(255, 255, 255), rgb(100, 255, 100));

    parts[kLogo].show = both(4, -1);
    parts[kLogo].color1 = both(rgb(240, 240, 100), rgb(240, 240, 100));
    parts[kLogo].color2 = both(rgb(100, 100, 240), rgb(100, 100, 240));
    return d;
}

PlayerDesign loadPlayerDesign(const SettingsStore& store, const PlayerDesign& defaults) {
    PlayerDesign d = defaults;
    {
        const PartStorage in(store, kSurfaceName);
        in.side(d.surface.topColor, "TopColor", 0, kMaxColor);
        in.side(d.surface.bottomColor, "BottomColor", 0, kMaxColor);
        in.text(d.surface.texture, "Texture");
        in.side(d.surface.opacity, "Opacity", 0, 100);
    }
    for (int i = 0; i < kPartCount; ++i) {
        PartSettings& p = d.parts[static_cast<size_t>(i)];
        const PartStorage in(store, partName(i));
        in.show(p.show);
        // Keep these cases in step with savePlayerDesign: a field handled in only one of the two
        // loses the user's change at the next load.
        switch (const PartKind kind = partKind(i)) {
        case PartKind::ButtonStrip: in.side(p.foreColor, "ForeColor", 0, kMaxColor); break;
        case PartKind::Text:
        case PartKind::Title:
        case PartKind::Number:
            in.side(p.foreColor, "ForeColor", 0, kMaxColor);
            in.side(p.backColor, "BackColor", 0, kMaxColor);
            in.font(p.font);
            in.side(p.exForeColor, "ExForeColor", 0, kMaxColor);
            in.side(p.exShadowColor, "ExShadowColor", 0, kMaxColor);
            in.side(p.drawEx, "DrawEx", 0, 1);
            if (kind == PartKind::Title) in.side(p.showFileName, "ShowFileName", 0, 1);
            if (kind == PartKind::Number) {
                in.side(p.eraseZero, "EraseZero", 0, 1);
                // The limit depends on the part: Time takes 0 to 3, Tempo 0 to 1, and Total, with
                // a single style, just 0.
                in.side(p.style, "Style", 0, styleCount(i) - 1);
            }
            break;
        case PartKind::LevelMeter:
        case PartKind::ChannelLevel:
            in.side(p.color1, "Color1", 0, kMaxColor);
            in.side(p.color2, "Color2", 0, kMaxColor);
            if (kind == PartKind::LevelMeter) in.side(p.color3, "Color3", 0, kMaxColor);
            in.side(p.backColor, "BackColor", 0, kMaxColor);
            break;
        case PartKind::Logo:
            in.side(p.color1, "Color1", 0, kMaxColor);
            in.side(p.color2, "Color2", 0, kMaxColor);
            break;
        default: break;
        }
    }
    return d;
}

// Fields equal to their defaults are written as well, so a later change to the default design does
// not reach values already saved.
void savePlayerDesign(SettingsStore& store, const PlayerDesign& d) {
    {
        PartWriter out(store, kSurfaceName);
        out.side(d.surface.topColor, "TopColor");
        out.side(d.surface.bottomColor, "BottomColor");
        out.text(d.surface.texture, "Texture");
        out.side(d.surface.opacity, "Opacity");
    }
    for (int i = 0; i < kPartCount; ++i) {
        const PartSettings& p = d.parts[static_cast<size_t>(i)];
        PartWriter out(store, partName(i));
        // Hidden parts are written too, as -1; otherwise a part the user hid could return to its
        // default slot on loading.
        out.side(p.show, "Show");
        switch (const PartKind kind = partKind(i)) {
        case PartKind::ButtonStrip: out.side(p.foreColor, "ForeColor"); break;
        case PartKind::Text:
        case PartKind::Title:
        case PartKind::Number:
            out.side(p.foreColor, "ForeColor");
            out.side(p.backColor, "BackColor");
            out.font(p.font);
            out.side(p.exForeColor, "ExForeColor");
            out.side(p.exShadowColor, "ExShadowColor");
            out.side(p.drawEx, "DrawEx");
            if (kind == PartKind::Title) out.side(p.showFileName, "ShowFileName");
            if (kind == PartKind::Number) {
                out.side(p.eraseZero, "EraseZero");
                out.side(p.style, "Style");
            }
            break;
        case PartKind::LevelMeter:
        case PartKind::ChannelLevel:
            out.side(p.color1, "Color1");
            out.side(p.color2, "Color2");
            if (kind == PartKind::LevelMeter) out.side(p.color3, "Color3");
            out.side(p.backColor, "BackColor");
            break;
        case PartKind::Logo:
            out.side(p.color1, "Color1");
            out.side(p.color2, "Color2");
            break;
        default: break;
        }
    }
}

// Does nothing once the stored version is 2511 or newer, so it can be called repeatedly. In a used
// store, version 1500 loses its design and 2400 keeps it, and both end at 2511.
void upgradePlayerSettings(SettingsStore& store) {
    const int64_t version = readNumberSetting(store, kSettingCurrentVersion);
    if (version >= kPlayerSettingsVersion) return;
    // Only a store that an older version wrote loses its design: one with a version below 2000,
    // or with parts but no version. A new user's store has neither, and whatever it holds under
    // "MIDI Player" (the tray option, say) was chosen in this version.
    const ProgramSetting& row = *findProgramSetting(kSettingCurrentVersion);
    const bool olderStore = store.contains(row.section, row.key) || !store.childSections(kPlayerSection).empty();
    if (version < 2000 && olderStore) {
        store.deleteSection(sectionOf(kSurfaceName));
        for (int i = 0; i < kPartCount; ++i) store.deleteSection(sectionOf(partName(i)));
        store.deleteSection(kPlayerSection);
    }
    // Has to follow the deletions, so that none of them can remove the new version.
    writeNumberSetting(store, kSettingCurrentVersion, kPlayerSettingsVersion);
}

// Parts are entered in index order, each overwriting what its slot holds. If Title (2) and Time
// (5) both ask for upper slot 1, Time takes it and Title appears in no row.
RowTable buildRowTable(const PlayerDesign& design) {
    RowTable rows;
    for (SideRows& side : rows)
        for (auto& row : side) row.fill(-1);
    for (int s : {kSideB, kSideA}) {
        for (int i = 0; i < kPartCount; ++i) {
            const int show = design.parts[static_cast<size_t>(i)].show[s];
            // The ranges are tested again because a design edited in memory need not have passed
            // through normaliseShow; a stray number would index outside the row.
            if (show >= 0 && show < kPartCount) rows[s][0][static_cast<size_t>(show)] = i;
            if (show >= kLowerRow && show < kLowerRow + kPartCount)
                rows[s][1][static_cast<size_t>(show - kLowerRow)] = i;
        }
    }
    return rows;
}

// A row of {5, -1, 3, ...} gives 1, so the part in slot 2 is left out. A full row gives 15; the
// bound is tested before the slot is read.
int rowLength(const std::array<int, kPartCount>& row) noexcept {
    int n = 0;
    while (n < kPartCount && row[static_cast<size_t>(n)] >= 0) ++n;
    return n;
}

}  // namespace vorla
