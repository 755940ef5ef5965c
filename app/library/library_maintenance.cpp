// Refresh of the file list from the disk, re-judging of modes and the string search.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app/library/library_messages.h"
#include "app/library/song_library.h"
#include "app/modes/normalise_text.h"

namespace vorla {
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
                       [&](std::string_view ext) { return HasExtension(name, ext); });
}

// Shows the step's text while it runs and removes it at the end.
class StepText {
public:
    StepText(LibraryHost& host, std::string_view text) : host_(host) {
        host_.showStepText(messages::Cp932(text));
    }
    ~StepText() { host_.showStepText({}); }
    StepText(const StepText&) = delete;
    StepText& operator=(const StepText&) = delete;

private:
    LibraryHost& host_;
};

}  // namespace

void SongLibrary::Refresh(const RefreshOptions& options) {
    if (options.checkExistence) CheckExistence();
    if (options.addFromSameFolders) AddFromSameFolders();
    if (options.rejudgeModes) RejudgeModes();
}

void SongLibrary::CheckExistence() {
    StepText step(host_, messages::kCheckingExistence);
    for (int i = files_.Count() - 1; i >= 0; --i) {
        const SongItem* item = files_.GetItem(i);
        if (item && !fileExists(ExistenceFile(item->path()))) files_.DeleteItem(i);
    }
}

void SongLibrary::AddFromSameFolders() {
    StepText step(host_, messages::kAddingFiles);
    files_.BeginBulk();
    // The folders of the songs present now, in list order, each once. They are told apart
    // exactly: on this system /a/B and /a/b are two folders. Collected first, so that a window
    // message handled in between cannot change what is scanned.
    std::vector<std::string> folders;
    for (int i = 0; i < files_.Count(); ++i) {
        std::string folder = SongFolder(files_.GetItem(i)->path());
        if (folder.empty() || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        AddFolderSongs(folder);
        host_.processPendingMessage();
    }
    files_.EndBulk();
}

void SongLibrary::AddFolderSongs(const std::string& folder) {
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
        if (archiveAvailable() && HasExtension(name, kArchiveExtension)) {
            AddArchiveSongs(path);
        } else if (isSongName(name)) {
            files_.AddSong(path, path);
        }
    }
}

void SongLibrary::AddArchiveSongs(const std::string& archivePath) {
    if (!archiveAvailable()) return;
    std::optional<std::vector<std::string>> members = archive_->listMembers(archivePath);
    if (!members) return;
    for (const std::string& member : *members) {
        const std::string path = JoinArchivePath(archivePath, member);
        if (files_.FindPath(path) >= 0) continue;  // known: AddSong would not probe it again
        std::optional<std::string> extracted = archive_->extract(archivePath, member);
        if (!extracted) continue;
        RealFile file(std::move(*extracted), true);
        files_.AddSong(path, file.path());
    }
}

void SongLibrary::RejudgeModes() {
    StepText step(host_, messages::kJudgingModes);
    for (int i = 0; i < files_.Count(); ++i) {
        SongItem& item = *files_.GetItem(i);  // i < Count(): the item exists
        if (std::optional<RealFile> file = GetRealFile(item.path(), archive_)) {
            if (std::optional<TitleProbe> probe = prober_.probeTitle(file->path())) {
                const ModeNameBytes before = item.modeNameBytes();
                const bool hadCustom = item.customMode() != nullptr;
                DetectMode(item, item.path(), item.title(), probe->memo, &probe->info);
                if (hadCustom || before != item.modeNameBytes()) modified_ = true;
            }
        }
        if (i % kRejudgeMessageEvery == kRejudgeMessageEvery - 1) host_.processPendingMessage();
    }
    host_.fileListChanged();
}

int SongLibrary::StringSearch(std::string_view text) {
    if (text.empty()) return 0;
    const std::string needle = NormaliseText(text);
    std::vector<int> entries = plays_.entries_;
    const size_t before = entries.size();
    for (int i = 0; i < files_.Count(); ++i) {
        const SongItem& item = *files_.GetItem(i);
        if (FindNormalised(NormaliseText(PathAsCp932(item.path())), needle) ||
            FindNormalised(NormaliseText(item.title()), needle)) {
            entries.push_back(i);
        }
    }
    const int added = static_cast<int>(entries.size() - before);
    if (added > 0) plays_.setEntries(std::move(entries));
    return added;
}

}  // namespace vorla
