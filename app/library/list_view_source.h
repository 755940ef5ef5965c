// What a list window shows: rows of song items (references, never copies) in some list. The file
// list and the play list of the library are two; the add-files dialog brings its own.
#pragma once

#include "app/library/song_library.h"

namespace vorla {

class SongItem;

class ListSource {
public:
    virtual ~ListSource() = default;
    virtual int rowCount() const = 0;
    // nullptr outside 0..rowCount()-1.
    virtual const SongItem* rowItem(int row) const = 0;
    // A click on the title of a column of this kind (1..5) sorts with the key of that number.
    virtual void sortByColumn(int kind) = 0;
};

// One of the library's two lists.
class LibraryListSource final : public ListSource {
public:
    LibraryListSource(SongLibrary& library, ListKind kind) : library_(library), kind_(kind) {}
    int rowCount() const override;
    const SongItem* rowItem(int row) const override;
    void sortByColumn(int kind) override { library_.sort(kind_, kind); }
    SongLibrary& library() const noexcept { return library_; }
    ListKind kind() const noexcept { return kind_; }

private:
    SongLibrary& library_;
    ListKind kind_;
};

}  // namespace vorla
