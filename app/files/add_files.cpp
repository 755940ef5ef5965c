#include "app/files/add_files.h"

#include "app/files/file_places.h"
#include "shared/path_lookup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

namespace vorla {
namespace {

namespace fs = std::filesystem;

// Only name is folded, so ext must be given in lower case: "SONG.MID" matches ".mid".
bool endsWithNoCase(std::string_view name, std::string_view ext) noexcept {
    if (name.size() < ext.size()) return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        return foldAscii(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
}

bool isArchiveName(std::string_view name) noexcept { return name.size() > 3 && endsWithNoCase(name, ".lzh"); }

struct FolderEntries {
    std::vector<std::string> files;    // names, sorted
    std::vector<std::string> folders;  // names, sorted
};

// The folder's files and sub-folders. Links to folders are not followed, so a link back up the
// tree cannot make the search endless; a folder that cannot be read has no entries.
// Hidden entries (names beginning with ".") are left out unless asked for.
FolderEntries listFolder(const std::string& folder, bool showHidden) {
    FolderEntries entries;
    for (FolderEntry& entry : readFolder(folder)) {
        if (!showHidden && isHiddenName(entry.name)) continue;
        if (entry.kind == FolderEntry::Kind::Folder && !entry.linked)
            entries.folders.push_back(std::move(entry.name));
        else if (entry.kind == FolderEntry::Kind::File)
            entries.files.push_back(std::move(entry.name));
    }
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // Avoids a double slash when the folder already ends in one, as the root "/" does.
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Deletes an extracted copy when it goes.
struct ExtractedCopy {
    std::string path;
    ~ExtractedCopy() {
        std::error_code ignored;
        if (!path.empty()) fs::remove(path, ignored);
    }
};

// A folder with this many songs has them examined ahead on a few threads; a smaller one is
// examined as it is searched (the threads would cost more than they save).
constexpr size_t kExamineAheadSongs = 64;
constexpr unsigned kExamineAheadThreads = 8;

// Examines a folder's song files (probe and mode) ahead of the search, on a few threads, so that
// their reads overlap; the search takes each result in its own order, waiting only for one not
// ready yet. A search that stops early (cancelled) leaves the rest unexamined.
class ExamineAhead {
public:
    using Examine = std::function<std::optional<FoundSong>(const std::string& file)>;

    ExamineAhead(std::vector<std::string> files, Examine examine)
        : files_(std::move(files)), examine_(std::move(examine)), found_(files_.size()), done_(files_.size()) {
        if (files_.size() < kExamineAheadSongs) return;
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, kExamineAheadThreads);
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the ones started go on, or take() examines by itself.
        }
    }
    ~ExamineAhead() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }
    ExamineAhead(const ExamineAhead&) = delete;
    ExamineAhead& operator=(const ExamineAhead&) = delete;

    // What files[index] is, taken in increasing order of index.
    std::optional<FoundSong> take(size_t index) {
        if (threads_.empty()) return examine_(files_[index]);
        done_[index].wait(false, std::memory_order_acquire);
        return std::move(found_[index]);
    }

private:
    void run() {
        for (size_t index = next_++; index < files_.size() && !stop_; index = next_++) {
            found_[index] = examine_(files_[index]);
            done_[index].store(true, std::memory_order_release);
            done_[index].notify_one();
        }
    }

    const std::vector<std::string> files_;
    const Examine examine_;
    // One slot a file: written by the thread that took the file, read once done says so (no
    // lock the threads and the search would queue on).
    std::vector<std::optional<FoundSong>> found_;
    std::vector<std::atomic<bool>> done_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

bool isSongFileName(std::string_view name) noexcept {
    if (name.size() <= 3) return false;
    constexpr std::array<std::string_view, 5> kExtensions = {".mid", ".rcp", ".r36", ".g18", ".g36"};
    return std::any_of(kExtensions.begin(), kExtensions.end(),
                       [name](std::string_view ext) { return endsWithNoCase(name, ext); });
}

AddFilesSearch::AddFilesSearch(SongProber& prober, SongArchive* archive, ModeDetector detect, SearchProgress& progress,
                               Clock clock)
    : prober_(prober), archive_(archive), detect_(std::move(detect)), progress_(progress), clock_(std::move(clock)) {}

void AddFilesSearch::openFolder(const std::string& folder) {
    folder_ = folder;
    songs_.clear();
    subfoldersDone_ = false;
    begin();
    searchFiles(folder_);
    end();
}

bool AddFilesSearch::searchSubfolders() {
    // One search below the folder is enough: another would append the same songs again. openFolder
    // clears the flag.
    if (subfoldersDone_) return false;
    begin();
    searchBelow(folder_);
    subfoldersDone_ = true;
    end();
    return true;
}

void AddFilesSearch::begin() {
    start_ = clock_();
    aborted_ = false;
    progressShown_ = false;
    checks_ = 0;
    searching_ = true;
}

void AddFilesSearch::end() {
    // After a cancel checkCancel has already closed the progress display and cleared
    // progressShown_, so it is not closed twice.
    if (progressShown_) progress_.closeProgress();
    progressShown_ = false;
    searching_ = false;
}

// Called once per candidate file and sub-folder; false means the search must stop. Once aborted_
// is set it keeps answering false without telling the user again.
bool AddFilesSearch::checkCancel() {
    if (aborted_) return false;
    // Messages are processed on the 8th, 16th, 24th call and so on, before cancelled() is asked
    // below.
    if (++checks_ % 8 == 0) progress_.processPendingMessages();
    if (!progressShown_) {
        // A search that ends within kProgressDelay never shows the progress display, and until it
        // is shown cancelled() is not asked.
        if (clock_() - start_ >= kProgressDelay) {
            progress_.showProgress();
            progress_.setProgressCount(unsigned(songs_.size()));
            progressShown_ = true;
        }
        return true;
    }
    if (progress_.cancelled()) {
        progress_.closeProgress();
        progressShown_ = false;
        aborted_ = true;
        progress_.tellAborted();
        return false;
    }
    progress_.setProgressCount(unsigned(songs_.size()));
    return true;
}

bool AddFilesSearch::searchFiles(const std::string& folder) {
    const std::vector<std::string> names = listFolder(folder, showHidden_).files;
    std::vector<std::string> songFiles;
    for (const std::string& name : names)
        if (isSongFileName(name)) songFiles.push_back(joinPath(folder, name));
    ExamineAhead examined(std::move(songFiles),
                          [this](const std::string& file) { return examine(file, prober_.probeTitle(file)); });
    size_t nextSong = 0;
    for (const std::string& name : names) {
        if (name.size() <= 3) continue;
        if (!checkCancel()) return false;
        const std::string path = joinPath(folder, name);
        if (isArchiveName(name) && archive_ && archive_->available()) {
            if (!addArchiveSongs(path)) return false;
        } else if (isSongFileName(name)) {
            if (std::optional<FoundSong> song = examined.take(nextSong++)) songs_.push_back(std::move(*song));
        }
    }
    return true;
}

bool AddFilesSearch::searchBelow(const std::string& folder) {
    for (const std::string& name : listFolder(folder, showHidden_).folders) {
        if (!checkCancel()) return false;
        const std::string below = joinPath(folder, name);
        if (!searchFiles(below) || !searchBelow(below)) return false;
    }
    return true;
}

std::optional<FoundSong> AddFilesSearch::examine(const std::string& path,
                                                 const std::optional<TitleProbe>& probe) const {
    if (!probe) return std::nullopt;
    std::string mode = detect_ ? detect_(path, probe->title, probe->memo, &probe->info) : std::string();
    return FoundSong{path, probe->title, std::move(mode)};
}

bool AddFilesSearch::addArchiveSongs(const std::string& archive) {
    const std::optional<std::vector<std::string>> members = archive_->listMembers(archive);
    if (!members) return true;
    for (const std::string& member : *members) {
        if (!isSongFileName(member)) continue;
        const std::string path = archive + "/" + member;
        if (!probeMembers_) {
            songs_.push_back({path, "?", {}});
            continue;
        }
        std::optional<std::string> copy = archive_->extract(archive, member);
        if (!copy) continue;
        const ExtractedCopy extracted{*copy};
        if (std::optional<FoundSong> song = examine(path, prober_.probeTitle(extracted.path)))
            songs_.push_back(std::move(*song));
    }
    return true;
}

// Fills in title and mode name by extracting the member; on false the song is unchanged.
bool AddFilesSearch::probeMember(FoundSong& song) {
    // For "/m/a.lzh/b.mid" the loop stops at 4, where ".lzh" starts, and cut becomes 8: the
    // archive is "/m/a.lzh" and the member "b.mid", the slash between them dropped.
    const size_t cut = [&song] {
        // The archive part ends at the first ".lzh/" (any case).
        for (size_t at = 0; at + 5 <= song.path.size(); ++at)
            if (song.path[at + 4] == '/' && endsWithNoCase(std::string_view(song.path).substr(0, at + 4), ".lzh"))
                return at + 4;
        return std::string::npos;
    }();
    if (cut == std::string::npos || !archive_ || !archive_->available()) return false;
    std::optional<std::string> copy = archive_->extract(song.path.substr(0, cut), song.path.substr(cut + 1));
    if (!copy) return false;
    const ExtractedCopy extracted{*copy};
    const std::optional<TitleProbe> probe = prober_.probeTitle(extracted.path);
    if (!probe) return false;
    song.title = probe->title;
    song.modeName = detect_ ? detect_(song.path, probe->title, probe->memo, &probe->info) : std::string();
    return true;
}

std::vector<FoundSong> AddFilesSearch::takeSongs(const std::vector<int>& selected, bool all) {
    std::vector<FoundSong> taken;
    std::vector<int> rows = selected;
    if (all) {
        rows.resize(songs_.size());
        for (size_t row = 0; row < rows.size(); ++row) rows[row] = int(row);
    }
    // Rows may come in any order and repeat. With three songs, {3, 1, 3} becomes {1, 3}; row 3 is
    // out of range and skipped, so only row 1 is taken.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || size_t(row) >= songs_.size()) continue;
        // A copy, so probing fills in the returned song and leaves the entry in songs_ as it was.
        FoundSong song = songs_[size_t(row)];
        // Only a member listed without probing has no mode name.
        if (song.modeName.empty() && archive_ && archive_->available() && !probeMember(song)) continue;
        taken.push_back(std::move(song));
    }
    return taken;
}

}  // namespace vorla
