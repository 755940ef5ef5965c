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
    return false;
}

void writeRow(SideShows& shows, DesignRow row, const std::vector<int>& parts) {
    for (size_t slot = 0; slot < parts.size(); ++slot) shows[size_t(parts[slot])] = rowBase(row) + int(slot);
}

}  // namespace

std::vector<int> designRowParts(const SideShows& shows, DesignRow row) {
    std::array<int, kDesignPartCount> slots;
    slots.fill(-1);
    const int base = rowBase(row);
    for (int part = 0; part < kDesignPartCount; ++part) {
        const int slot = shows[size_t(part)] - base;
        if (shows[size_t(part)] >= base && slot < kDesignPartCount) slots[size_t(slot)] = part;
    }
    std::vector<int> parts;
    for (int part : slots) {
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
    for (int part : designHiddenParts(shows)) shows[size_t(part)] = -1;
}

bool moveIntoRow(SideShows& shows, int part, DesignRow row) {
    if (!validPart(part)) return false;
    const std::vector<int> hidden = designHiddenParts(shows);
    if (std::find(hidden.begin(), hidden.end(), part) == hidden.end()) return false;
    normaliseDesignRows(shows);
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
    if (slot + 1 >= parts.size()) return false;
    normaliseDesignRows(shows);
    std::swap(parts[slot], parts[slot + 1]);
    writeRow(shows, row, parts);
    return true;
}

}  // namespace vorla
