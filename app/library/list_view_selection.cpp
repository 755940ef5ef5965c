/*
 * Keeps a 0/1 flag for each row of a list window, a running count of the set flags, the caret row
 * and the anchor row where Shift ranges start. Clicks, drags and cursor keys come down to clear,
 * selectRange, selectOnly and toggle, and single flags change through set, which keeps the count
 * exact. Two free functions decide separately whether a selection change or a double click feeds
 * the play list.
 */
#include "app/library/list_view_selection.h"

#include <algorithm>

namespace vorla {

void ListSelection::resize(int count) {
    count = std::max(0, count);
    // Cut-off rows leave the count while their flags can still be read: with rows 1 and 4
    // selected, shrinking from 5 rows to 3 takes the count from 2 to 1.
    if (count < this->count()) {
        for (int row = count; row < this->count(); ++row) selectedCount_ -= selected_[row] ? 1 : 0;
    }
    selected_.resize(static_cast<size_t>(count), 0);
    // An empty list gives count - 1 = -1, which is also the value for no caret.
    if (caret_ >= count) caret_ = count - 1;
    if (anchor_ >= count) anchor_ = count - 1;
}

bool ListSelection::isSelected(int row) const noexcept { return valid(row) && selected_[row]; }

std::vector<int> ListSelection::selectedRows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(selectedCount_));
    for (int row = 0; row < count(); ++row)
        if (selected_[row]) rows.push_back(row);
    return rows;
}

void ListSelection::set(int row, bool on) {
    // Without this return, selecting a row twice would count it twice.
    if (selected_[row] == on) return;
    selected_[row] = on;
    selectedCount_ += on ? 1 : -1;
}

void ListSelection::selectRange(int from, int to) {
    if (from > to) std::swap(from, to);
    for (int row = std::max(0, from); row <= to && row < count(); ++row) set(row, true);
}

void ListSelection::click(int row, bool shift, bool ctrl) {
    if (!valid(row)) return;
    if (shift) {
        if (!ctrl) clear();
        // Shift leaves the anchor where it is: with the anchor at 3, a click on 6 selects 3..6 and
        // a later one on 1 selects 1..3.
        selectRange(valid(anchor_) ? anchor_ : row, row);
        caret_ = row;
        return;
    }
    if (ctrl) {
        toggle(row);
        return;
    }
    selectOnly(row);
}

void ListSelection::dragTo(int row) {
    if (!valid(row)) return;
    clear();
    selectRange(valid(anchor_) ? anchor_ : row, row);
    caret_ = row;
}

void ListSelection::moveCaret(int row, bool shift, bool ctrl) {
    if (!valid(row)) return;
    if (shift) {
        clear();
        selectRange(valid(anchor_) ? anchor_ : row, row);
        caret_ = row;
    } else if (ctrl) {
        caret_ = row;
    } else {
        selectOnly(row);
    }
}

void ListSelection::selectOnly(int row) {
    if (!valid(row)) return;
    clear();
    set(row, true);
    caret_ = anchor_ = row;
}

void ListSelection::toggle(int row) {
    if (!valid(row)) return;
    set(row, !selected_[row]);
    caret_ = anchor_ = row;
}

void ListSelection::selectAll() {
    std::fill(selected_.begin(), selected_.end(), 1);
    selectedCount_ = count();
}

void ListSelection::clear() {
    std::fill(selected_.begin(), selected_.end(), 0);
    selectedCount_ = 0;
}

void ListSelection::setCaret(int row) {
    if (valid(row)) caret_ = row;
}

bool selectionChangeAdds(const SelectionChange& change) noexcept {
    if (change.source == ChangeSource::Key) return false;
    // Space passes this test, so it can add songs in double-click mode too.
    if (change.source == ChangeSource::Mouse && change.type == SelectionType::DoubleClick) return false;
    if (change.locked || change.rightHeld || change.shiftOrCtrl) return false;
    return true;
}

FileDoubleClick fileListDoubleClick(SelectionType type, bool locked) noexcept {
    return type == SelectionType::DoubleClick && !locked ? FileDoubleClick::AppendToPlayList
                                                         : FileDoubleClick::PlayAtOnce;
}

void ListSelection::caretToSelectedOrFirst() {
    if (caret_ >= 0 || count() == 0) return;
    for (int row = 0; row < count(); ++row) {
        if (isSelected(row)) {
            caret_ = anchor_ = row;
            return;
        }
    }
    selectOnly(0);
}

}  // namespace vorla
