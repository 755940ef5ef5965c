// Row editing of the design dialog on one side's Show values (one per part, in part order):
// -1 hidden, 0..14 a slot of the upper row, 1000..1014 a slot of the lower row. Each move keeps
// the rows without gaps, so the Show values of a row stay 0, 1, 2, ... in slot order.
#pragma once

#include <array>
#include <vector>

#include "app/player/player_design.h"

namespace vorla {

inline constexpr int kDesignPartCount = 15;
inline constexpr int kDesignSurface = -1;   // "(Surface)": in the parts list, never in a row
inline constexpr int kLowerRowShow = 1000;  // Show of the lower row's first slot
using SideShows = std::array<int, kDesignPartCount>;

enum class DesignRow { Upper = 0, Lower = 1 };

// The parts a row shows, in slot order: a later part in part order wins a slot and a row ends at
// its first empty slot.
std::vector<int> designRowParts(const SideShows& shows, DesignRow row);
// Every part no row shows, in part order (the parts list after "(Surface)").
std::vector<int> designHiddenParts(const SideShows& shows);
// Gives every part the Show of what is seen: parts no row shows become -1 (a part behind a gap
// would otherwise come back when its row grows into its slot).
void normaliseDesignRows(SideShows& shows);

// Each move returns false and changes nothing when it does not apply: the surface, a part that
// is not where the move takes it from, the first entry moved up, the last moved down.
bool moveIntoRow(SideShows& shows, int part, DesignRow row);  // appended to the row
bool moveOutOfRow(SideShows& shows, int part);                // those below it move up
bool moveUpInRow(SideShows& shows, int part);
bool moveDownInRow(SideShows& shows, int part);

// One side's Show values of a design, and back.
SideShows sideShows(const PlayerDesign& design, int side);
void setSideShows(PlayerDesign& design, int side, const SideShows& shows);

// Whether a part (or the surface) has a settings panel: all but "POWER Button" and "Pos. Bar".
bool hasPartPanel(int part) noexcept;
// "設定をもう一方のサイドにコピー": every setting of the part on side from, except where it is
// shown, becomes the part's setting on the other side; for the surface its colours, texture and
// opacity. A part without a panel is left alone.
void copyPartToOtherSide(PlayerDesign& design, int part, int from);

}  // namespace vorla
