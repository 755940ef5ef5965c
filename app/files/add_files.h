// The song search of the add-files dialog: the songs of a folder, of its sub-folders and of the
// LZH archives in them, each probed by the engine's title probe (files it does not recognise are
// never listed); and the entries taken at OK. No windows here: the dialog shows the list and
// drives the search, the progress window and the messages come in through SearchProgress.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/library_services.h"

namespace vorla {

struct FoundSong {
    std::string path;      // "<archive path>/<member name>" for an archive member
    std::string title;     // CP932; "?" for an archive member listed without probing
    std::string modeName;  // empty for an archive member listed without probing
    bool operator==(const FoundSong&) const = default;
};

// Chooses a song's mode from its path, title, memo and information record; the mode's name.
// Called from the search's threads, several at once.
using ModeDetector = std::function<std::string(std::string_view path, std::string_view title, std::string_view memo,
                                               const FileInformation* info)>;

// The search's view of the user interface.
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    // Handles the pending window messages (every eighth file or folder visited).
    virtual void processPendingMessages() = 0;
    // The progress window "ファイルの検索": shown once the search took a second, then told the
    // count; cancelled() is its cancel button; closed when the search ends.
    virtual void showProgress() = 0;
    virtual void setProgressCount(unsigned found) = 0;
    virtual bool cancelled() = 0;
    virtual void closeProgress() = 0;
    // "検索を中断しました", with the exclamation icon.
    virtual void tellAborted() = 0;
};

inline constexpr const char* kSearchAbortedMessage = "検索を中断しました";
inline constexpr std::chrono::milliseconds kProgressDelay{1000};

// One dialog run's songs: the current folder's, plus its sub-folders' once asked for. The songs
// of a large folder are probed and their modes detected on a few threads at once (the prober and
// the detector must allow that); everything else runs on the calling thread.
class AddFilesSearch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // archive may be null (no archive support); prober, archive and progress stay the caller's.
    AddFilesSearch(SongProber& prober, SongArchive* archive, ModeDetector detect, SearchProgress& progress,
                   Clock clock = &std::chrono::steady_clock::now);

    // "LZHファイルの中も表示": archive members are extracted and probed while searching; off,
    // they are listed as "?" and probed at OK. Applies from the next search.
    void setProbeArchiveMembers(bool probe) noexcept { probeMembers_ = probe; }
    bool probeArchiveMembers() const noexcept { return probeMembers_; }
    // Hidden files and folders (names beginning with ".") are searched too; off by default.
    // Applies from the next search.
    void setShowHidden(bool show) noexcept { showHidden_ = show; }

    // Another folder was opened: the list is emptied and the folder's own files searched.
    void openFolder(const std::string& folder);
    // "サブフォルダを検索(&S)": every sub-folder below the current folder, once per folder;
    // false when they were searched already (nothing is searched again).
    bool searchSubfolders();

    const std::string& folder() const noexcept { return folder_; }
    const std::vector<FoundSong>& songs() const noexcept { return songs_; }
    bool searching() const noexcept { return searching_; }
    bool aborted() const noexcept { return aborted_; }

    // OK: the entries to add, all of them (add from folder) or those at selected (add files).
    // A member listed without probing is extracted and probed now, and dropped when that fails.
    std::vector<FoundSong> takeSongs(const std::vector<int>& selected, bool all);

private:
    void begin();
    void end();
    // False once the search is cancelled.
    bool checkCancel();
    bool searchFiles(const std::string& folder);
    bool searchBelow(const std::string& folder);
    // The song at path by its probe (its mode detected); nullopt when it is none.
    std::optional<FoundSong> examine(const std::string& path, const std::optional<TitleProbe>& probe) const;
    bool addArchiveSongs(const std::string& archive);
    bool probeMember(FoundSong& song);

    SongProber& prober_;
    SongArchive* archive_;
    ModeDetector detect_;
    SearchProgress& progress_;
    Clock clock_;
    bool probeMembers_ = false;
    bool showHidden_ = false;

    std::string folder_;
    std::vector<FoundSong> songs_;
    bool subfoldersDone_ = false;
    bool searching_ = false;
    bool aborted_ = false;
    bool progressShown_ = false;
    unsigned checks_ = 0;
    std::chrono::steady_clock::time_point start_{};
};

// A name the search lists as a song: longer than three characters, ending in ".mid", ".rcp",
// ".r36", ".g18" or ".g36" (any case).
bool isSongFileName(std::string_view name) noexcept;

}  // namespace vorla
