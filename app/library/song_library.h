// The song library: the file list, which owns every song once, and the play list, the positions
// of songs in the file list that the controller plays in order; with the list commands and the
// maintenance jobs. Every operation runs on the user-interface thread; only the background
// length worker runs beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/length_worker.h"
#include "app/library/library_services.h"
#include "app/library/song_item.h"
#include "shared/mode_table.h"

namespace vorla {

class SongLibrary;

// Sort keys, as the list windows pass them (a column title's kind number is its key).
enum class SortKey : int { FullPath = 0, FileName = 1, Title = 2, Mode = 3, Time = 4, Volume = 5 };

// The items in the order of key, stable: element i is the index in items of the i-th. Texts
// compare without regard to case. Each item's key is taken once: the length worker may fill in
// a time meanwhile, and a text's folded form is made once instead of in every comparison.
std::vector<size_t> sortOrder(const std::vector<const SongItem*>& items, SortKey key);

class FileList final : public LengthSource {
public:
    explicit FileList(SongLibrary& library) : library_(library) {}

    // Appends or inserts (before position; past the end appends) unless the path is present
    // (without regard to case): then the item is destroyed and the result is -1. Either way the
    // document is marked modified.
    int addItem(std::unique_ptr<SongItem> item);
    int insertItem(int position, std::unique_ptr<SongItem> item);
    // Removes one item; play-list entries of it go, later ones move down by one.
    void deleteItem(int index);
    // Saves automatically first (when switched on), then empties both lists.
    void deleteAllItems();
    SongItem* getItem(int index) const noexcept;
    // The first item with this path (without regard to case); during a bulk run only the items
    // present when the run began count.
    int findPath(std::string_view path) const;
    int count() const noexcept { return static_cast<int>(items_.size()); }
    // A bulk run: items added meanwhile are not searched for each other, and the windows are
    // told of the changes once at the end (or at tellChangesSoFar, before they may draw).
    void beginBulk();
    void endBulk();
    void tellChangesSoFar();
    bool inBulk() const noexcept { return bulk_.has_value(); }
    // Puts the same items into the given order; the play list keeps naming the same songs in the
    // same order. false (nothing changed) when order is not a permutation of the items.
    bool reorder(const std::vector<SongItem*>& order);
    // Probes realFile, detects the mode and adds the song under path; the index of the song when
    // it is already present; -1 when the engine cannot read it.
    int addSong(const std::string& path, const std::string& realFile);

    // LengthSource: the worker's view, under the list's lock.
    std::optional<Entry> lengthEntry(size_t index) override;
    size_t lengthEntryCount() override;
    void storeLengths(const std::vector<Length>& lengths) override;

private:
    friend class SongLibrary;
    int insert(size_t position, std::unique_ptr<SongItem> item);
    void destroyAt(size_t index);

    SongLibrary& library_;
    std::vector<std::unique_ptr<SongItem>> items_;
    std::optional<std::vector<const SongItem*>> bulk_;  // the snapshot of a bulk run
    bool changedInBulk_ = false;  // items came in during the bulk run and the windows were not told
    // Guards items_ against the length worker; only this thread changes items_.
    mutable std::mutex itemsMutex_;
};

class PlayList {
public:
    explicit PlayList(SongLibrary& library) : library_(library) {}

    // Appends a file-list index; its position, or -1 for an index outside the file list.
    int addIndex(int fileIndex);
    // The offered item is destroyed; the song of its path is appended (inserted before position)
    // when it is in the file list, else -1.
    int addItem(std::unique_ptr<SongItem> item);
    int insertItem(int position, std::unique_ptr<SongItem> item);
    void deleteItem(int position);
    void deleteAllItems();
    SongItem* getItem(int position) const noexcept;
    int indexAt(int position) const noexcept;  // -1 out of range
    int count() const noexcept { return static_cast<int>(entries_.size()); }
    const std::vector<int>& entries() const noexcept { return entries_; }
    // Rebuilds the entries to name these items (file-list items) in this order.
    void reorder(const std::vector<SongItem*>& order);
    // Seconds of the first n entries, unknown times left out.
    int64_t totalTime(int n) const;

private:
    friend class SongLibrary;
    // The file list changed under the entries (file-list positions): the library tells the play
    // list so that every entry keeps naming the same song; entries of a removed song go.
    void fileInserted(int index);
    void fileRemoved(int index);
    void filesReordered(const std::vector<int>& newIndexOf);
    int insertIndex(size_t position, int fileIndex);
    void setEntries(std::vector<int> entries);

    SongLibrary& library_;
    std::vector<int> entries_;
};

enum class ListKind { Files, Plays };

struct RefreshOptions {
    bool checkExistence = true;      // "ファイルの存在確認"
    bool addFromSameFolders = true;  // "同じフォルダからファイルを追加"
    bool rejudgeModes = false;       // "モードの再判定"
};

class SongLibrary {
public:
    // modes: the mode table that detection reads (the engine's shared block); archive may be
    // null (no archive support). The shuffle generator is seeded once, here.
    SongLibrary(LibraryHost& host, SongProber& prober, SongArchive* archive, const ModeTable& modes,
                uint32_t shuffleSeed = std::random_device{}(), LengthWorkerOptions workerOptions = {});
    ~SongLibrary();
    SongLibrary(const SongLibrary&) = delete;
    SongLibrary& operator=(const SongLibrary&) = delete;

    // The controller told of the lists' changes (the caller's; null for none).
    void setPlayback(LibraryPlayback* playback) noexcept { playback_ = playback; }

    FileList& files() noexcept { return files_; }
    const FileList& files() const noexcept { return files_; }
    PlayList& plays() noexcept { return plays_; }
    const PlayList& plays() const noexcept { return plays_; }
    LibraryHost& host() noexcept { return host_; }
    SongArchive* archive() noexcept { return archive_; }
    bool archiveAvailable() const noexcept { return archive_ && archive_->available(); }
    // Long work is under way (the host lets events through meanwhile): what would change the
    // lists waits for its end.
    bool busy() const noexcept { return busy_ > 0; }

    // The document's modified flag: every file-list change sets it.
    bool modified() const noexcept { return modified_; }
    void setModified(bool modified) noexcept { modified_ = modified; }
    // Called before the file list is emptied (the document's automatic save).
    void setAutoSave(std::function<void()> autoSave) { autoSave_ = std::move(autoSave); }

    // Mode detection for one item: the chosen mode's name replaces the item's, its private mode
    // is discarded.
    void detectMode(SongItem& item, std::string_view path, std::string_view title, std::string_view memo,
                    const FileInformation* info) const;

    // List commands. selected: positions in the list, in any order.
    void deleteSelected(ListKind list, std::vector<int> selected);
    // Asks first; on Yes empties the list. deleting(true) and deleting(false) bracket the
    // emptying (not the question), so the list window stops drawing its rows only meanwhile.
    void deleteAllCommand(ListKind list, const std::function<void(bool)>& deleting = {});
    void sort(ListKind list, int key);
    void shuffle();
    // The play list becomes the whole file list in order (asked first when it is not empty);
    // false when the user kept the play list.
    bool selectAll();
    void copy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard);
    void additiveCopy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard);
    void cut(ListKind list, const std::vector<int>& selected, Clipboard& clipboard);
    void additiveCut(ListKind list, const std::vector<int>& selected, Clipboard& clipboard);
    // Inserts at caret (a position; none inserts at the top), keeping the clipboard's order.
    void paste(ListKind list, std::optional<int> caret, Clipboard& clipboard);
    void additivePaste(ListKind list, Clipboard& clipboard);

    // Maintenance.
    void startLengthWorker() { worker_.start(); }
    void stopLengthWorker() { worker_.stop(); }
    LengthWorker& lengthWorker() noexcept { return worker_; }
    void refresh(const RefreshOptions& options);
    void checkExistence();
    void addFromSameFolders();
    void addFolderSongs(const std::string& folder);
    // The file-list indices of the archive's songs, added now or there before.
    std::vector<int> addArchiveSongs(const std::string& archive);
    void rejudgeModes();
    // Appends every song whose path or title holds text (normalised) to the play list; nothing
    // for an empty text. Returns how many were appended.
    int stringSearch(std::string_view text);

private:
    friend class FileList;
    friend class PlayList;
    std::vector<const SongItem*> selectedItems(ListKind list, const std::vector<int>& selected) const;
    bool copy(ListKind list, const std::vector<int>& selected, Clipboard& clipboard, bool additive);
    void paste(ListKind list, std::optional<int> caret, Clipboard& clipboard, bool additive);
    void fileListBecame(bool empty) {
        if (playback_) playback_->fileListEmptinessChanged(empty);
    }
    void playListBecame(bool empty) {
        if (playback_) playback_->playListEmptinessChanged(empty);
    }
    // The song is about to go: the controller lets it go first when it is its current one.
    void releaseIfCurrent(const SongItem& item) {
        if (playback_ && playback_->isCurrentSong(item)) playback_->releaseCurrentSong();
    }
    // The index bookkeeping between the two lists: the file list reports, the play list follows.
    void fileInserted(int index) { plays_.fileInserted(index); }
    void fileRemoved(int index) { plays_.fileRemoved(index); }
    void filesReordered(const std::vector<int>& newIndexOf) { plays_.filesReordered(newIndexOf); }

    LibraryHost& host_;
    LibraryPlayback* playback_ = nullptr;
    SongProber& prober_;
    SongArchive* archive_;
    int busy_ = 0;
    const ModeTable& modes_;
    std::minstd_rand shuffle_;
    bool modified_ = false;
    std::function<void()> autoSave_;
    FileList files_{*this};
    PlayList plays_{*this};
    LengthWorker worker_;
};

}  // namespace vorla
