/*
 * Answers row queries by forwarding them to the file list or the play list, as kind_ says; it
 * stores no rows.
 */
#include "app/library/list_view_source.h"

namespace vorla {

int LibraryListSource::rowCount() const {
    return kind_ == ListKind::Files ? library_.files().count() : library_.plays().count();
}

const SongItem* LibraryListSource::rowItem(int row) const {
    return kind_ == ListKind::Files ? library_.files().getItem(row) : library_.plays().getItem(row);
}

}  // namespace vorla
