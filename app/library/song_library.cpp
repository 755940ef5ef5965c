/*
 * Manages the file list, which owns the songs, and the play list, which holds only indexes into
 * the file list and may name a song several times. Whatever moves or removes a song in the file
 * list must therefore be followed by an adjustment of the play list's indexes. Changes to the
 * songs' vector are made under itemsMutex_, because the length worker reads it through lengthEntry
 * and reports back through storeLengths. The library on top sorts, shuffles, deletes and moves
 * songs through the clipboard, and the lists report their changes to the host.
 */
#include "app/library/song_library.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/library/clipboard_block.h"
#include "app/library/library_messages.h"
#include "app/library/library_text.h"
#include "app/modes/mode_detection.h"

namespace vorla {

// ---- file list ----

int FileList::insert(size_t position, std::unique_ptr<SongItem> item) {
    library_.modified_ = true;
    // The path is the key of the file list, compared without regard to case. A refused item is
    // freed here, since the list has taken ownership of it.
    if (!item || findPath(item->path()) >= 0) return -1;
    const bool wasEmpty = items_.empty();
    position = std::min(position, items_.size());
    {
        std::lock_guard lock(itemsMutex_);
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    }
    // An append moves no other song, so indexes held elsewhere stay right. An insertion further up
    // shifts every song behind it by one.
    if (position + 1 < items_.size()) library_.fileInserted(static_cast<int>(position));
    if (wasEmpty) library_.fileListBecame(false);
    // A bulk run tells the windows once, at its end (or when it lets them draw), not per song:
    // a list file of 100,000 songs would otherwise lay out both list windows 100,000 times.
    if (inBulk()) {
        changedInBulk_ = true;
    } else {
        library_.host_.fileListChanged();
        library_.worker_.start();
    }
    return static_cast<int>(position);
}

int FileList::addItem(std::unique_ptr<SongItem> item) { return insert(items_.size(), std::move(item)); }

int FileList::insertItem(int position, std::unique_ptr<SongItem> item) {
    return insert(position < 0 ? 0 : static_cast<size_t>(position), std::move(item));
}

void FileList::destroyAt(size_t index) {
    // Declared outside the lambda so that the song is destroyed only after the lock has been
    // released and the worker's rewind is over.
    std::unique_ptr<SongItem> doomed;
    // The songs behind it move up one place: the length worker starts again from the top.
    library_.worker_.rewindAround([&] {
        std::lock_guard lock(itemsMutex_);
        doomed = std::move(items_[index]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    });
    // The bulk snapshot holds bare pointers, so the song must leave it before doomed is freed at
    // the end of this method.
    if (bulk_) std::erase(*bulk_, doomed.get());
}

void FileList::deleteItem(int index) {
    if (index < 0 || index >= count()) return;
    library_.fileRemoved(index);
    // The reference dies in destroyAt, so the host and the library have to let go of the song
    // before that call.
    SongItem& item = *items_[static_cast<size_t>(index)];
    library_.host_.closeProperties(&item);
    library_.modified_ = true;
    library_.releaseIfCurrent(item);
    destroyAt(static_cast<size_t>(index));
    if (items_.empty()) library_.fileListBecame(true);
    library_.host_.fileListChanged();
}

void FileList::deleteAllItems() {
    if (items_.empty()) return;
    // The save callback runs while both lists are still full. After it the play list goes first,
    // as its entries would otherwise point at songs that no longer exist.
    if (library_.autoSave_) library_.autoSave_();
    library_.plays_.deleteAllItems();
    // Taking the last song each time moves no other song, so no index needs adjusting on the way.
    while (!items_.empty()) {
        library_.releaseIfCurrent(*items_.back());
        destroyAt(items_.size() - 1);
    }
    library_.host_.closeProperties(nullptr);
    library_.modified_ = true;
    library_.fileListBecame(true);
    library_.host_.fileListChanged();
}

SongItem* FileList::getItem(int index) const noexcept {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

// During a bulk run only the songs that were present at its start are compared. Two songs with the
// same path added within one run are therefore both accepted.
int FileList::findPath(std::string_view path) const {
    if (bulk_) {
        for (size_t i = 0; i < bulk_->size(); ++i) {
            if (equalIgnoringCase((*bulk_)[i]->path(), path)) return static_cast<int>(i);
        }
        return -1;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        if (equalIgnoringCase(items_[i]->path(), path)) return static_cast<int>(i);
    }
    return -1;
}

void FileList::beginBulk() {
    if (bulk_) return;  // already in a run: the first snapshot stays
    std::vector<const SongItem*> snapshot;
    snapshot.reserve(items_.size());
    for (const auto& item : items_) snapshot.push_back(item.get());
    bulk_ = std::move(snapshot);
}

void FileList::tellChangesSoFar() {
    if (!changedInBulk_) return;
    // Clearing the flag lets a run report several times, and endBulk then reports only what was
    // added since the last report.
    changedInBulk_ = false;
    library_.host_.fileListChanged();
}

void FileList::endBulk() {
    if (!bulk_) return;
    bulk_.reset();
    tellChangesSoFar();
    library_.worker_.start();
}

// Accepts only a permutation of the present songs: the same number, each one known and none twice.
// The checks come before the first change, so a refused order leaves the list as it was.
bool FileList::reorder(const std::vector<SongItem*>& order) {
    if (order.size() != items_.size()) return false;
    std::unordered_map<const SongItem*, size_t> oldIndex;
    oldIndex.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) oldIndex.emplace(items_[i].get(), i);
    std::unordered_set<const SongItem*> seen;
    for (SongItem* item : order) {
        if (!oldIndex.count(item) || !seen.insert(item).second) return false;
    }

    std::vector<std::unique_ptr<SongItem>> reordered;
    reordered.reserve(items_.size());
    std::vector<int> newIndexOf(items_.size());
    // Maps old places to new ones for the play list. Ordering A, B, C as C, A, B gives {1, 2, 0}:
    // A moves from 0 to 1, B from 1 to 2 and C from 2 to 0.
    for (size_t i = 0; i < order.size(); ++i) newIndexOf[oldIndex[order[i]]] = static_cast<int>(i);
    library_.worker_.rewindAround([&] {
        std::lock_guard lock(itemsMutex_);
        for (SongItem* item : order) reordered.push_back(std::move(items_[oldIndex[item]]));
        items_ = std::move(reordered);
    });
    library_.filesReordered(newIndexOf);
    library_.modified_ = true;
    library_.host_.fileListChanged();
    library_.host_.playListChanged();
    return true;
}

// The song is listed under path, while its title and format are read from realFile, so the two may
// differ. A file the prober rejects gives -1, and a path already listed gives its index without
// being probed again.
int FileList::addSong(const std::string& path, const std::string& realFile) {
    if (int found = findPath(path); found >= 0) return found;
    std::optional<TitleProbe> probe = library_.prober_.probeTitle(realFile);
    if (!probe) return -1;
    auto item = std::make_unique<SongItem>(path, probe->title);
    library_.detectMode(*item, path, probe->title, probe->memo, &probe->info);
    return addItem(std::move(item));
}

// Called for the length worker, so it takes the lock that changes to the list also take. The
// serial goes along because the index may belong to another song by the time the length is known.
std::optional<LengthSource::Entry> FileList::lengthEntry(size_t index) {
    std::lock_guard lock(itemsMutex_);
    if (index >= items_.size()) return std::nullopt;
    const SongItem& item = *items_[index];
    return Entry{item.serial(), item.path(), item.time()};
}

size_t FileList::lengthEntryCount() {
    std::lock_guard lock(itemsMutex_);
    return items_.size();
}

void FileList::storeLengths(const std::vector<Length>& lengths) {
    std::lock_guard lock(itemsMutex_);
    // Items that moved since they were seen are found by serial, through one map for the batch.
    std::unordered_map<uint64_t, SongItem*> bySerial;
    for (const Length& length : lengths) {
        SongItem* target = nullptr;
        // The index is only a hint and the serial decides. When they disagree, the map is built
        // once for the batch, and its pointers stay valid because the lock is held to the end.
        if (length.index < items_.size() && items_[length.index]->serial() == length.serial) {
            target = items_[length.index].get();
        } else {
            if (bySerial.empty()) {
                bySerial.reserve(items_.size());
                for (const auto& item : items_) bySerial.emplace(item->serial(), item.get());
            }
            auto found = bySerial.find(length.serial);
            if (found != bySerial.end()) target = found->second;
        }
        // No target means the song was deleted meanwhile, and its length is dropped. A time that
        // became known in the meantime is kept.
        if (target) target->setTimeIfUnknown(length.seconds);
    }
}

// ---- play list ----

void PlayList::fileInserted(int index) {
    // An insertion at 1 turns the entries {0, 2, 1} into {0, 3, 2}, so each one still names the
    // same song.
    for (int& entry : entries_) {
        if (entry >= index) ++entry;
    }
}

void PlayList::fileRemoved(int index) {
    // Runs backwards because deleteItem closes the gap, and a forward loop would skip the entry
    // that moves up. Removing file 1 from {1, 3, 1, 0} leaves {2, 0}: both entries for it go, and
    // 3 becomes 2.
    for (int position = count() - 1; position >= 0; --position) {
        int& entry = entries_[static_cast<size_t>(position)];
        if (entry == index) {
            deleteItem(position);
        } else if (entry > index) {
            --entry;
        }
    }
}

void PlayList::filesReordered(const std::vector<int>& newIndexOf) {
    // Each entry is used as a subscript without a check, so newIndexOf must cover every index the
    // play list can hold.
    for (int& entry : entries_) entry = newIndexOf[static_cast<size_t>(entry)];
}

// Does not check fileIndex, so callers must pass an index that exists in the file list. A position
// past the end becomes an append.
int PlayList::insertIndex(size_t position, int fileIndex) {
    const bool wasEmpty = entries_.empty();
    position = std::min(position, entries_.size());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), fileIndex);
    if (wasEmpty) library_.playListBecame(false);
    library_.host_.playListChanged();
    return static_cast<int>(position);
}

void PlayList::setEntries(std::vector<int> entries) {
    const bool wasEmpty = entries_.empty();
    entries_ = std::move(entries);
    // The library hears only of a change between empty and filled, while the host is told every
    // time.
    if (wasEmpty != entries_.empty()) library_.playListBecame(entries_.empty());
    library_.host_.playListChanged();
}

int PlayList::addIndex(int fileIndex) {
    if (fileIndex < 0 || fileIndex >= library_.files_.count()) return -1;
    return insertIndex(entries_.size(), fileIndex);
}

int PlayList::addItem(std::unique_ptr<SongItem> item) { return insertItem(count(), std::move(item)); }

// The item serves only to carry a path. The play list never owns a song, so it looks the path up
// in the file list, frees the item and stores the index, or returns -1 when the song is not listed
// there.
int PlayList::insertItem(int position, std::unique_ptr<SongItem> item) {
    if (!item) return -1;
    const int index = library_.files_.findPath(item->path());
    item.reset();
    if (index < 0) return -1;
    return insertIndex(position < 0 ? 0 : static_cast<size_t>(position), index);
}

void PlayList::deleteItem(int position) {
    if (position < 0 || position >= count()) return;
    entries_.erase(entries_.begin() + position);
    if (entries_.empty()) library_.playListBecame(true);
    library_.host_.playListChanged();
}

void PlayList::deleteAllItems() {
    if (entries_.empty()) return;
    setEntries({});
}

SongItem* PlayList::getItem(int position) const noexcept { return library_.files_.getItem(indexAt(position)); }

int PlayList::indexAt(int position) const noexcept {
    if (position < 0 || position >= count()) return -1;
    return entries_[static_cast<size_t>(position)];
}

// Translates song pointers back into file indexes. A song that occurs twice in the order gives its
// index twice, and a pointer that is not in the file list is left out.
void PlayList::reorder(const std::vector<SongItem*>& order) {
    std::unordered_map<const SongItem*, int> indexOf;
    for (int i = 0; i < library_.files_.count(); ++i) indexOf.emplace(library_.files_.getItem(i), i);
    std::vector<int> entries;
    entries.reserve(order.size());
    for (SongItem* item : order) {
        auto it = indexOf.find(item);
        if (it != indexOf.end()) entries.push_back(it->second);
    }
    setEntries(std::move(entries));
}

int64_t PlayList::totalTime(int n) const {
    int64_t total = 0;
    const int limit = std::min(n, count());
    for (int i = 0; i < limit; ++i) {
        // Unknown times are -1 and must not be added: 60, -1 and 30 make 90.
        if (const SongItem* item = getItem(i); item && item->time() >= 0) total += item->time();
    }
    return total;
}

// ---- the library ----

SongLibrary::SongLibrary(LibraryHost& host, SongProber& prober, SongArchive* archive, const ModeTable& modes,
                         uint32_t shuffleSeed, LengthWorkerOptions workerOptions)
    : host_(host),
      prober_(prober),
      archive_(archive),
      modes_(modes),
      shuffle_(shuffleSeed),
      worker_(files_, prober, archive, host, workerOptions) {}

// The worker reads the file list from its own thread, so it has to stop before the members are
// destroyed.
SongLibrary::~SongLibrary() { worker_.stop(); }

void SongLibrary::detectMode(SongItem& item, std::string_view path, std::string_view title, std::string_view memo,
                             const FileInformation* info) const {
    const int slot = detectModeSlot(modes_, path, title, memo, info);
    item.setDetectedMode(modes_.Modes[slot]);
}

namespace {

// Turns a raw selection into ascending valid positions without repeats: {4, 1, 7, 4} in a list of
// 5 becomes {1, 4}.
std::vector<int> sortedPositions(std::vector<int> selected, int count) {
    std::erase_if(selected, [count](int p) { return p < 0 || p >= count; });
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

}  // namespace

void SongLibrary::deleteSelected(ListKind list, std::vector<int> selected) {
    const int count = list == ListKind::Files ? files_.count() : plays_.count();
    std::vector<int> positions = sortedPositions(std::move(selected), count);
    // Works from the highest position down, so a deletion never shifts a position that is still to
    // come.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        if (list == ListKind::Files) {
            files_.deleteItem(*it);
        } else {
            plays_.deleteItem(*it);
        }
    }
}

void SongLibrary::deleteAllCommand(ListKind list, const std::function<void(bool)>& deleting) {
    const bool files = list == ListKind::Files;
    if (!host_.askYesNo(messages::cp932(files ? messages::kAskClearFileList : messages::kAskClearPlayList))) return;
    // The callback brackets the deletion with true and false, and it is not called at all when the
    // user declines.
    if (deleting) deleting(true);
    if (files) {
        files_.deleteAllItems();
    } else {
        plays_.deleteAllItems();
    }
    if (deleting) deleting(false);
}

// The result lists old positions in their new order: times 30, -1, 10 give {1, 2, 0}, with unknown
// times first. Equal keys keep their present order.
std::vector<size_t> sortOrder(const std::vector<const SongItem*>& items, SortKey key) {
    struct Keyed {
        std::string text;
        int32_t number = 0;
        size_t index = 0;
    };
    // The keys are taken once before sorting. The worker may store a time at any moment, and a
    // comparison that read it live could contradict itself in the middle of the sort.
    std::vector<Keyed> keyed(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const SongItem& item = *items[i];
        Keyed& k = keyed[i];
        k.index = i;
        switch (key) {
        case SortKey::FullPath: k.text = sortKeyIgnoringCase(item.path()); break;
        case SortKey::FileName: k.text = sortKeyIgnoringCase(displayName(item.path())); break;
        case SortKey::Title: k.text = sortKeyIgnoringCase(item.title()); break;
        case SortKey::Mode: k.text = sortKeyIgnoringCase(item.modeName()); break;
        case SortKey::Time: k.number = item.time(); break;
        case SortKey::Volume: k.number = item.volume(); break;
        }
    }
    const bool byNumber = key == SortKey::Time || key == SortKey::Volume;
    std::stable_sort(keyed.begin(), keyed.end(), [byNumber](const Keyed& a, const Keyed& b) {
        if (byNumber) return a.number < b.number;
        return a.text < b.text;
    });
    std::vector<size_t> order(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
    return order;
}

void SongLibrary::sort(ListKind list, int key) {
    if (key < 0 || key > static_cast<int>(SortKey::Volume)) return;
    std::vector<SongItem*> items;
    if (list == ListKind::Files) {
        for (int i = 0; i < files_.count(); ++i) items.push_back(files_.getItem(i));
    } else {
        for (int i = 0; i < plays_.count(); ++i) items.push_back(plays_.getItem(i));
    }
    if (items.empty()) return;
    const std::vector<size_t> order =
        sortOrder(std::vector<const SongItem*>(items.begin(), items.end()), static_cast<SortKey>(key));
    std::vector<SongItem*> sorted;
    sorted.reserve(items.size());
    for (size_t from : order) sorted.push_back(items[from]);
    items = std::move(sorted);
    if (list == ListKind::Files) {
        files_.reorder(items);
    } else {
        plays_.reorder(items);
    }
}

void SongLibrary::shuffle() {
    const size_t n = plays_.entries_.size();
    // Besides having nothing to shuffle, an empty list would make n - 1 wrap around, as n is
    // unsigned.
    if (n < 2) return;
    std::vector<int> entries = plays_.entries_;
    for (size_t i = n - 1; i >= 1; --i) {
        // The entry at i changes places with one from 0..i, itself included, and is then final.
        // The work is done on a copy, so setEntries tells the host once.
        const size_t r = static_cast<size_t>(shuffle_()) % (i + 1);
        std::swap(entries[i], entries[r]);
    }
    plays_.setEntries(std::move(entries));
}

// Fills the play list with each file-list song once, in order. Returns false only when the user
// refuses to have a filled play list replaced. With an empty file list it returns true and the
// play list ends up empty.
bool SongLibrary::selectAll() {
    if (plays_.count() > 0) {
        if (!host_.askYesNo(messages::cp932(messages::kAskReplacePlayList))) return false;
        plays_.deleteAllItems();
    }
    std::vector<int> entries(static_cast<size_t>(files_.count()));
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<int>(i);
    if (!entries.empty()) plays_.setEntries(std::move(entries));
    return true;
}

std::vector<const SongItem*> SongLibrary::selectedItems(ListKind list, const std::vector<int>& selected) const {
    const int count = list == ListKind::Files ? files_.count() : plays_.count();
    std::vector<const SongItem*> items;
    for (int position : sortedPositions(selected, count)) {
        const SongItem* item = list == ListKind::Files ? files_.getItem(position) : plays_.getItem(position);
        if (item) items.push_back(item);
    }
    return items;
}

// Returns true also when nothing is selected, false once a message about a failure has been shown.
// The cut methods rely on this to decide whether to delete.
bool SongLibrary::copy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard, bool additive) {
    if (!clipboard.open()) {
        host_.showMessage(messages::cp932(messages::kClipboardOpen));
        return false;
    }
    // Closes the clipboard on every way out from here on.
    struct Closer {
        Clipboard& clipboard;
        ~Closer() { clipboard.close(); }
    } closer{clipboard};

    // The old block has to be read before the clipboard is emptied. If there is none or it cannot
    // be parsed, an additive copy goes on as a plain one.
    std::optional<ClipboardBlock> old;
    if (additive) {
        if (auto data = clipboard.data()) old = parseClipboardBlock(*data);
    }
    if (!old && !clipboard.empty()) {
        host_.showMessage(messages::cp932(messages::kClipboardEmpty));
        return false;
    }
    const std::vector<const SongItem*> items = selectedItems(list, selected);
    if (items.empty()) return true;

    ClipboardBlock block = old ? std::move(*old) : ClipboardBlock{};
    const bool hadRecords = block.count > 0;
    bool fits = true;
    // After the first record that cannot be appended, the rest are skipped and the whole copy
    // fails; no partial block is stored.
    for (const SongItem* item : items) fits = fits && appendClipboardRecord(block.records, *item);
    block.count += items.size();
    std::optional<std::string> bytes = fits ? encodeClipboardBlock(block) : std::nullopt;
    // Existing records are cleared only once the extended block is encoded, so a failed encoding
    // leaves the old block on the clipboard.
    if (bytes && hadRecords) clipboard.empty();
    if (!bytes || !clipboard.setData(*bytes)) {
        host_.showMessage(messages::cp932(messages::kClipboardSet));
        return false;
    }
    return true;
}

void SongLibrary::copy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard) {
    copy(list, selected, clipboard, false);
}

void SongLibrary::additiveCopy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard) {
    copy(list, selected, clipboard, true);
}

void SongLibrary::cut(ListKind list, const std::vector<int>& selected, Clipboard& clipboard) {
    // The songs go only after the copy has succeeded, so a clipboard failure does not lose them.
    if (copy(list, selected, clipboard, false)) deleteSelected(list, selected);
}

void SongLibrary::additiveCut(ListKind list, const std::vector<int>& selected, Clipboard& clipboard) {
    if (copy(list, selected, clipboard, true)) deleteSelected(list, selected);
}

void SongLibrary::paste(ListKind list, std::optional<int> caret, Clipboard& clipboard, bool additive) {
    if (!clipboard.open()) return;
    std::optional<std::vector<ClipboardRecord>> records;
    if (auto data = clipboard.data()) records = decodeClipboardBlock(*data);
    // The records are decoded by now, so the clipboard need not stay open while the songs go in.
    clipboard.close();
    if (!records) return;
    int point = std::max(0, caret.value_or(0));
    for (ClipboardRecord& record : *records) {
        auto item = std::make_unique<SongItem>(std::move(record.path), std::move(record.title), record.modeName);
        if (list == ListKind::Files) {
            int at = additive ? files_.addItem(std::move(item)) : files_.insertItem(point, std::move(item));
            // The next song goes behind the one just placed, and a refused one leaves the point
            // alone. From caret 2, three songs of which the second is already listed land at 2 and
            // 3.
            if (at >= 0) point = at + 1;
        } else {
            int at = additive ? plays_.addItem(std::move(item)) : plays_.insertItem(point, std::move(item));
            if (at >= 0) point = at + 1;
        }
    }
}

void SongLibrary::paste(ListKind list, std::optional<int> caret, Clipboard& clipboard) {
    paste(list, caret, clipboard, false);
}

void SongLibrary::additivePaste(ListKind list, Clipboard& clipboard) { paste(list, std::nullopt, clipboard, true); }

}  // namespace vorla
