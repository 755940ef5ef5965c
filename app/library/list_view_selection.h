// The selection of a list window (extended multiple selection: a caret, an anchor for Shift
// ranges, any set of selected rows) and the rules that decide, from how a selection change came
// about, whether it puts songs into the play list.
#pragma once

#include <vector>

namespace vorla {

class ListSelection {
public:
    // The list now has count rows: selections past the end go, the caret stays inside.
    void resize(int count);
    int count() const noexcept { return static_cast<int>(selected_.size()); }
    int caret() const noexcept { return caret_; }  // -1: none
    bool isSelected(int row) const noexcept;
    std::vector<int> selectedRows() const;  // ascending
    int selectedCount() const noexcept { return selectedCount_; }

    // A left click: alone selects only the row; Shift selects the range from the anchor
    // (Ctrl keeps what else was selected); Ctrl alone toggles the row.
    void click(int row, bool shift, bool ctrl);
    // Dragging the pressed button over row: the range from the anchor.
    void dragTo(int row);
    // A cursor key moved the caret to row: alone selects it only, Shift the range from the
    // anchor, Ctrl moves the caret only.
    void moveCaret(int row, bool shift, bool ctrl);
    void selectOnly(int row);
    void toggle(int row);
    void selectAll();
    void clear();
    void setCaret(int row);
    // A list given the focus without a click: the caret goes to the first selected row, or to
    // the first row (selected alone) when none is; nothing when it has a caret already.
    void caretToSelectedOrFirst();

private:
    bool valid(int row) const noexcept { return row >= 0 && row < count(); }
    void set(int row, bool on);
    void selectRange(int from, int to);

    std::vector<char> selected_;
    int selectedCount_ = 0;
    int caret_ = -1;
    int anchor_ = -1;
};

// How the last selection change came about.
enum class ChangeSource : int { Mouse = 0, Space = 1, Key = 2 };

// The file list's selection type: a click adds to the play list ("選択（クリック）"), or a
// double click does ("ダブルクリック").
enum class SelectionType : int { Click = 0, DoubleClick = 1 };

// The mouse and keyboard state of a list window.
struct ListInputState {
    ChangeSource source = ChangeSource::Key;
    bool rightHeld = false;
    bool menuSuppressed = false;
    bool spaceAtEnd = false;  // Space already reached the last row
};

struct SelectionChange {
    ChangeSource source;
    SelectionType type;
    bool locked;
    bool rightHeld;
    bool shiftOrCtrl;
};

// Whether a file-list selection change appends the selected songs to the play list.
bool selectionChangeAdds(const SelectionChange& change) noexcept;

enum class FileDoubleClick { AppendToPlayList, PlayAtOnce };
FileDoubleClick fileListDoubleClick(SelectionType type, bool locked) noexcept;

}  // namespace vorla
