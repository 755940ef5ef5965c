// Refresh of the file list from the disk, re-judging of modes and the string search.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app/library/library_messages.h"
#include "app/library/song_library.h"
#include "app/modes/normalise_text.h"
#include "shared/path_lookup.h"

namespace vorla {

namespace {
constexpr size_t kProgressEvery = 32;  // members between two looks at the progress window
}  // namespace
namespace {

constexpr std::array<std::string_view, 5> kSongExtensions = {".mid", ".rcp", ".r36", ".g18", ".g36"};
constexpr std::string_view kArchiveExtension = ".lzh";
constexpr int kRejudgeMessageEvery = 64;  // songs between two handled window messages

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isSongName(std::string_view name) {
    return std::any_of(kSongExtensions.begin(), kSongExtensions.end(),
                       [&](std::string_view ext) { return hasExtension(name, ext); });
}

// Shows the step's text while it runs and removes it at the end.
class StepText {
public:
    StepText(LibraryHost& host, std::string_view text) : host_(host) { host_.showStepText(messages::cp932(text)); }
    ~StepText() { host_.showStepText({}); }
    StepText(const StepText&) = delete;
    StepText& operator=(const StepText&) = delete;

private:
    LibraryHost& host_;
};

}  // namespace

void SongLibrary::refresh(const RefreshOptions& options) {
    if (options.checkExistence) checkExistence();
    if (options.addFromSameFolders) addFromSameFolders();
    if (options.rejudgeModes) rejudgeModes();
}

void SongLibrary::checkExistence() {
    StepText step(host_, messages::kCheckingExistence);
    for (int i = files_.count() - 1; i >= 0; --i) {
        const SongItem* item = files_.getItem(i);
        if (item && !fileExists(existenceFile(item->path()))) files_.deleteItem(i);
    }
}

void SongLibrary::addFromSameFolders() {
    StepText step(host_, messages::kAddingFiles);
    files_.beginBulk();
    // The folders of the songs present now, in list order, each once. They are told apart
    // exactly: on this system /a/B and /a/b are two folders. Collected first, so that a window
    // message handled in between cannot change what is scanned.
    std::vector<std::string> folders;
    for (int i = 0; i < files_.count(); ++i) {
        std::string folder = SongFolder(files_.getItem(i)->path());
        if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        addFolderSongs(folder);
        files_.tellChangesSoFar();  // the list shows the songs found so far
        host_.processPendingMessage();
    }
    files_.endBulk();
}

void SongLibrary::addFolderSongs(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name.size() < 4) continue;  // also "." and ".."
        names.emplace_back(name);
    }
    dir.reset();
    std::sort(names.begin(), names.end());  // the order a listing shows

    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat st {};
        // Folders, devices, pipes and sockets are skipped; no subfolder is searched.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (archiveAvailable() && hasExtension(name, kArchiveExtension)) {
            addArchiveSongs(path);
        } else if (isSongName(name)) {
            files_.addSong(path, path);
        }
    }
}

std::vector<int> SongLibrary::addArchiveSongs(const std::string& archivePath) {
    std::vector<int> indices;
    if (!archiveAvailable()) return indices;
    // One bulk run: the windows are told once, and paths are looked up among the songs that
    // were there before, not among the members being added.
    const bool ownRun = !files_.inBulk();
    if (ownRun) files_.beginBulk();
    ++busy_;
    size_t done = 0;
    archive_->extractEach(archivePath, [&](const std::string& member, const std::string& file) {
        if (const int index = files_.addSong(joinArchivePath(archivePath, member), file); index >= 0)
            indices.push_back(index);
        return ++done % kProgressEvery != 0 || host_.longWorkProgress(messages::cp932(messages::kReadingArchive), done);
    });
    --busy_;
    host_.longWorkEnded();
    if (ownRun) files_.endBulk();
    return indices;
}

void SongLibrary::rejudgeModes() {
    StepText step(host_, messages::kJudgingModes);
    for (int i = 0; i < files_.count(); ++i) {
        SongItem& item = *files_.getItem(i);  // i < count(): the item exists
        if (std::optional<RealFile> file = getRealFile(item.path(), archive_)) {
            if (std::optional<TitleProbe> probe = prober_.probeTitle(file->path())) {
                const ModeNameBytes before = item.modeNameBytes();
                const bool hadCustom = item.customMode() != nullptr;
                detectMode(item, item.path(), item.title(), probe->memo, &probe->info);
                if (hadCustom || before != item.modeNameBytes()) modified_ = true;
            }
        }
        if (i % kRejudgeMessageEvery == kRejudgeMessageEvery - 1) host_.processPendingMessage();
    }
    host_.fileListChanged();
}

int SongLibrary::stringSearch(std::string_view text) {
    if (text.empty()) return 0;
    const std::string needle = normaliseText(text);
    std::vector<int> entries = plays_.entries_;
    const size_t before = entries.size();
    for (int i = 0; i < files_.count(); ++i) {
        const SongItem& item = *files_.getItem(i);
        if (findNormalised(normaliseText(pathAsCp932(item.path())), needle) ||
            findNormalised(normaliseText(item.title()), needle)) {
            entries.push_back(i);
        }
    }
    const int added = static_cast<int>(entries.size() - before);
    if (added > 0) plays_.setEntries(std::move(entries));
    return added;
}

}  // namespace vorla
