/*
 * Arranges the parts of a player design in two rows, held as one Show number per part. A move
 * finds the part, normalises the numbers, reorders the list from designRowParts and writes it back
 * as consecutive slots. Further functions carry one side's numbers in and out of a design and copy
 * a part's settings to the other side.
 */
#include "app/player/design_edit.h"

#include <algorithm>

namespace vorla {
namespace {

int rowBase(DesignRow row) { return row == DesignRow::Upper ? 0 : kLowerRowShow; }

bool validPart(int part) { return part >= 0 && part < kDesignPartCount; }

// The row and the slot of a part that a row shows; false when it is in none.
bool findInRows(const SideShows& shows, int part, DesignRow& row, size_t& slot) {
    for (DesignRow candidate : {DesignRow::Upper, DesignRow::Lower}) {
        const std::vector<int> parts = designRowParts(shows, candidate);
        const auto found = std::find(parts.begin(), parts.end(), part);
        if (found != parts.end()) {
            row = candidate;
            slot = size_t(found - parts.begin());
            return true;
        }
    }
    // row and slot are not set on this path, so callers may read them just after a true result.
    return false;
}

// Touches the listed parts alone; a part taken off the list needs its own -1, as in moveOutOfRow.
void writeRow(SideShows& shows, DesignRow row, const std::vector<int>& parts) {
    for (size_t slot = 0; slot < parts.size(); ++slot) shows[size_t(parts[slot])] = rowBase(row) + int(slot);
}

}  // namespace

std::vector<int> designRowParts(const SideShows& shows, DesignRow row) {
    std::array<int, kDesignPartCount> bySlot;
    bySlot.fill(-1);
    const int base = rowBase(row);
    for (int part = 0; part < kDesignPartCount; ++part) {
        const int slot = shows[size_t(part)] - base;
        // The two tests separate the rows: 1003 gives slot 1003 for the upper row, which is too
        // large, and slot 3 for the lower one, while 5 lies below the lower row's base.
        if (shows[size_t(part)] >= base && slot < kDesignPartCount) bySlot[size_t(slot)] = part;
    }
    std::vector<int> parts;
    for (int part : bySlot) {
        // With Show values 0, 1 and 3 in use, slot 2 is empty and the row has two parts.
        if (part < 0) break;
        parts.push_back(part);
    }
    return parts;
}

std::vector<int> designHiddenParts(const SideShows& shows) {
    std::vector<int> hidden;
    DesignRow row;
    size_t slot;
    for (int part = 0; part < kDesignPartCount; ++part)
        if (!findInRows(shows, part, row, slot)) hidden.push_back(part);
    return hidden;
}

void normaliseDesignRows(SideShows& shows) {
    // The list is built before the loop starts, so the writes do not disturb it.
    for (int part : designHiddenParts(shows)) shows[size_t(part)] = -1;
}

bool moveIntoRow(SideShows& shows, int part, DesignRow row) {
    if (!validPart(part)) return false;
    const std::vector<int> hidden = designHiddenParts(shows);
    if (std::find(hidden.begin(), hidden.end(), part) == hidden.end()) return false;
    normaliseDesignRows(shows);
    // The row's length is its first free slot: a lower row of two parts gives 1002.
    shows[size_t(part)] = rowBase(row) + int(designRowParts(shows, row).size());
    return true;
}

bool moveOutOfRow(SideShows& shows, int part) {
    DesignRow row;
    size_t slot;
    if (!validPart(part) || !findInRows(shows, part, row, slot)) return false;
    normaliseDesignRows(shows);
    std::vector<int> parts = designRowParts(shows, row);
    parts.erase(parts.begin() + std::ptrdiff_t(slot));
    shows[size_t(part)] = -1;
    // Renumbering closes the gap: taking 7 out of 4, 7, 2 moves part 2 from slot 2 to slot 1.
    writeRow(shows, row, parts);
    return true;
}

bool moveUpInRow(SideShows& shows, int part) {
    DesignRow row;
    size_t slot;
    if (!validPart(part) || !findInRows(shows, part, row, slot) || slot == 0) return false;
    normaliseDesignRows(shows);
    std::vector<int> parts = designRowParts(shows, row);
    std::swap(parts[slot], parts[slot - 1]);
    writeRow(shows, row, parts);
    return true;
}

bool moveDownInRow(SideShows& shows, int part) {
    DesignRow row;
    size_t slot;
    if (!validPart(part) || !findInRows(shows, part, row, slot)) return false;
    std::vector<int> parts = designRowParts(shows, row);
    // Tested before normalising, so a refused move leaves the numbers exactly as they were.
    if (slot + 1 >= parts.size()) return false;
    normaliseDesignRows(shows);
    std::swap(parts[slot], parts[slot + 1]);
    writeRow(shows, row, parts);
    return true;
}

SideShows sideShows(const PlayerDesign& design, int side) {
    SideShows shows;
    for (size_t part = 0; part < shows.size(); ++part) shows[part] = design.parts[part].show[size_t(side)];
    return shows;
}

void setSideShows(PlayerDesign& design, int side, const SideShows& shows) {
    for (size_t part = 0; part < shows.size(); ++part) design.parts[part].show[size_t(side)] = shows[part];
}

bool hasPartPanel(int part) noexcept {
    // The surface is -1 and would fail validPart, so it is accepted first.
    return part == kDesignSurface || (validPart(part) && part != kPowerButton && part != kPosBar);
}

void copyPartToOtherSide(PlayerDesign& design, int part, int from) {
    if (!hasPartPanel(part) || (from != kSideA && from != kSideB)) return;
    // 1 - from gives the other side as long as the two sides are numbered 0 and 1.
    const size_t a = size_t(from), b = size_t(1 - from);
    // Works on whatever type holds a pair of per-side values. show is not passed to it, so the
    // other side keeps its own place in the rows.
    auto copy = [a, b](auto& perSide) { perSide[b] = perSide[a]; };
    if (part == kDesignSurface) {
        copy(design.surface.topColor);
        copy(design.surface.bottomColor);
        copy(design.surface.texture);
        copy(design.surface.opacity);
        return;
    }
    PartSettings& settings = design.parts[size_t(part)];
    const int shown = settings.show[b];
    // The changes are made on a copy of the part and assigned back together at the end.
    PartSettings copied = settings;
    copy(copied.foreColor);
    copy(copied.backColor);
    copy(copied.exForeColor);
    copy(copied.exShadowColor);
    copy(copied.font);
    copy(copied.drawEx);
    copy(copied.showFileName);
    copy(copied.eraseZero);
    copy(copied.style);
    copy(copied.color1);
    copy(copied.color2);
    copy(copied.color3);
    copied.show[b] = shown;
    settings = copied;
}

}  // namespace vorla
