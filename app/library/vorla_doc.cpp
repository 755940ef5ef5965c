/*
 * Moves the library between memory, a list file and the settings. Opening a path empties both
 * lists first, then load looks at the first bytes and either reads a list or adds the file as a
 * song. What load finds stays behind in notAList_ and readInPart_, which decide whether the
 * document keeps a name and whether the automatic save may write to it. The automatic save needs
 * the old name and the old contents, so it has to run before the lists are emptied and the name is
 * changed.
 */
#include "app/library/vorla_doc.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>

#include "app/library/library_messages.h"
#include "app/library/list_file.h"
#include "app/settings/program_settings.h"
#include "shared/file_io.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// A list or song file opened to read: a regular file only, opened without blocking.
struct FileHandle {
    explicit FileHandle(const std::string& path) {
        off_t length = 0;
        OpenProblem problem = OpenProblem::None;
        fd = openRegularForReading(path, UINT64_MAX, length, problem);
    }
    ~FileHandle() { close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // Resetting fd makes a second call harmless: load closes early, and the destructor must not
    // then close a descriptor number that was reused meanwhile.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
};

constexpr std::string_view kCannotOpen = "ﾌｧｲﾙを開けません";

// Pads to four digits and grows beyond them: 3 gives FILE0003, 12345 gives FILE12345. The longest
// int still fits the 16 bytes.
std::string groupKey(int group) {
    char key[16];
    std::snprintf(key, sizeof key, "FILE%.4d", group);
    return key;
}

// Resolves "." and ".." in the text alone, without following links. When the absolute path cannot
// be formed, the path comes back as given.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

CVorlaDoc::CVorlaDoc(SongLibrary& library, SettingsStore& settings, DocumentHost& host)
    : library_(library), settings_(settings), host_(host) {
    library_.setAutoSave([this] { autoSave(); });
}

// The library outlives the document and its callback holds this pointer, so the callback must go
// first.
CVorlaDoc::~CVorlaDoc() { library_.setAutoSave({}); }

std::string CVorlaDoc::title() const {
    if (pathName_.empty()) return messages::cp932(messages::kUntitled);
    return std::string(displayName(pathName_));
}

// The one place that changes pathName_, so the host hears of each change.
void CVorlaDoc::setPathName(std::string path) {
    pathName_ = std::move(path);
    host_.pathNameChanged(pathName_);
}

void CVorlaDoc::deleteContents() {
    if (shuttingDown_) return;
    library_.files().deleteAllItems();
    // Emptying the file list marks the document modified, so the flag is cleared afterwards.
    setModifiedFlag(false);
}

bool CVorlaDoc::onNewDocument() {
    autoSave();
    deleteContents();
    setPathName({});
    setModifiedFlag(false);
    return true;
}

void CVorlaDoc::onCloseDocument() {
    autoSave();
    deleteContents();
    setPathName({});
}

bool CVorlaDoc::saveModified() {
    // A successful automatic save clears the modified flag, and then the user is not asked at all.
    autoSave();
    if (!isModified()) return true;
    switch (host_.askSaveChanges(title())) {
    case DocumentHost::SaveAnswer::Discard: return true;
    case DocumentHost::SaveAnswer::Cancel: host_.showMainFrame(); return false;
    case DocumentHost::SaveAnswer::Save: break;
    }
    std::string path = pathName_.empty() ? host_.askSaveName() : pathName_;
    if (path.empty() || !saveDocument(path)) {
        host_.showMainFrame();
        return false;
    }
    return true;
}

bool CVorlaDoc::openDocument(const std::string& path) {
    const std::string absolute = absolutePath(path);
    // A file that cannot be opened leaves the lists and the name as they are. Only a regular
    // file is opened (a FIFO would hold the program until something writes to it).
    if (FileHandle file(absolute); file.fd < 0) {
        library_.host().showMessage(messages::cp932(kCannotOpen));
        return false;
    }
    // The name is still the old one here: emptying the library triggers the automatic save, which
    // must write the old list to its own file. Setting the new name earlier would send the old
    // songs into the file about to be read.
    deleteContents();
    const bool read = load(absolute);
    setPathName(absolute);
    forgetNameIfNotList();
    return read;
}

bool CVorlaDoc::saveDocument(const std::string& path) { return save(path, false); }

bool CVorlaDoc::save(const std::string& path, bool automatic) {
    const std::string absolute = absolutePath(path);
    std::string data;
    try {
        // The whole file is built in memory before the disk is touched, so running out of memory
        // leaves the old file as it was.
        data = writeListFile(library_.files());
    } catch (const std::bad_alloc&) {
        library_.host().showMessage(messages::cp932(messages::kOutOfMemory));
        return false;
    }
    // An automatic save that failed is not tried again, nor reported again, until the list or
    // its name changed: closing runs it more than once (the save prompt, then the close).
    const FailedSave attempt{absolute, std::hash<std::string>{}(data)};
    if (automatic && failedAutoSave_ == attempt) return false;
    if (!writeFileAtomically(absolute, data)) {
        if (automatic) failedAutoSave_ = attempt;
        library_.host().showMessage(messages::cp932(messages::kCannotSave));
        return false;
    }
    failedAutoSave_.reset();
    setPathName(absolute);
    setModifiedFlag(false);
    // The file now holds just what the lists hold, so automatic saves may write it again.
    readInPart_ = false;
    return true;
}

bool CVorlaDoc::load(const std::string& path) {
    notAList_ = false;
    readInPart_ = false;
    host_.setSingleSongOpened(false);

    FileHandle file(path);
    if (file.fd < 0) {
        notAList_ = true;
        library_.host().showMessage(messages::cp932(kCannotOpen));
        return false;
    }
    char start[kListMagic.size()] = {};
    // pread leaves the file position at the start, so the list reader begins with the magic bytes.
    const ssize_t got = ::pread(file.fd, start, sizeof start, 0);
    const std::string_view first(start, got > 0 ? static_cast<size_t>(got) : 0);
    if (!isListFileStart(first)) {
        file.close();
        openSongFile(path);
        return true;
    }

    // Read a piece at a time: the memory it takes does not grow with the file.
    ListReadResult result = ListReadResult::Refused;
    try {
        result = readListFile(file.fd, library_.files(), library_.host());
    } catch (const std::bad_alloc&) {
        library_.host().showMessage(messages::cp932(messages::kOutOfMemory));
        notAList_ = true;
        return false;
    }
    if (result == ListReadResult::Refused) {
        // Marking it as no list makes openDocument drop the name, which keeps the automatic save
        // from overwriting a file that was refused.
        notAList_ = true;
        return true;
    }
    readInPart_ = result == ListReadResult::Partial;
    setModifiedFlag(false);
    return true;
}

// The result of adding is not looked at: a song the engine cannot read leaves the list without it,
// and load still reports success.
void CVorlaDoc::openSongFile(const std::string& path) {
    notAList_ = true;
    FileList& files = library_.files();
    if (!hasExtension(path, ".lzh")) {
        files.addSong(path, path);
    } else {
        // Without archive support nothing is added.
        library_.addArchiveSongs(path);
    }
    library_.selectAll();
    setModifiedFlag(false);
    host_.setSingleSongOpened(true);
}

void CVorlaDoc::forgetNameIfNotList() {
    if (notAList_) setPathName({});
}

void CVorlaDoc::autoSave() {
    if (shuttingDown_) return;
    // The modified flag is not consulted, so an unchanged list is written too. Opened songs are
    // left out because they have no name.
    if (readNumberSetting(settings_, kSettingAutoSave) == 0 || pathName_.empty() || readInPart_) return;
    if (readNumberSetting(settings_, kSettingAutoLoad) != 0) {
        // Must come before Filename is written: storePlayList deletes the section that holds it.
        storePlayList();
        writeTextSetting(settings_, kSettingFilename, pathName_);
        settings_.flush();
    }
    save(pathName_, true);
}

void CVorlaDoc::storePlayList() {
    settings_.deleteSection(kSelectedFilesSection);
    writeNumberSetting(settings_, kSettingSelectedNumber, host_.playListFocus());
    const std::vector<int>& entries = library_.plays().entries();
    // One more than the number of full groups: 20 entries give 2 values (16 and 4), 32 give 3, the
    // last one empty. restorePlayList stops at an empty value.
    const int groups = static_cast<int>(entries.size()) / kPlayListGroup + 1;
    for (int g = 0; g < groups; ++g) {
        std::string value;
        for (size_t i = static_cast<size_t>(g) * kPlayListGroup;
             i < entries.size() && i < static_cast<size_t>(g + 1) * kPlayListGroup; ++i) {
            if (!value.empty()) value += ',';
            value += std::to_string(entries[i]);
        }
        settings_.writeText(kSelectedFilesSection, groupKey(g), value);
    }
}

void CVorlaDoc::restorePlayList() {
    PlayList& plays = library_.plays();
    const int count = library_.files().count();
    int appended = 0;
    for (int g = 0;; ++g) {
        const std::string key = groupKey(g);
        if (!settings_.contains(kSelectedFilesSection, key)) break;
        const std::string value = settings_.readText(kSelectedFilesSection, key, "");
        if (value.empty()) break;
        size_t start = 0;
        // For "3,7" start runs 0, 2, 4: the last number ends at the string's end, and 4 is past
        // the size of 3.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::optional<int64_t> index = readDecimal(std::string_view(value).substr(start, comma - start));
            // Unreadable or out-of-range numbers are skipped, so later entries move up.
            if (index && *index >= 0 && *index < count) {
                plays.addIndex(static_cast<int>(*index));
                ++appended;
            }
            start = comma + 1;
        }
        if (g == INT32_MAX - 1) break;
    }
    const int64_t focus = readNumberSetting(settings_, kSettingSelectedNumber);
    // Compared with the entries really appended: of 5 stored with 2 skipped, a focus of 3 is
    // ignored.
    if (focus >= 0 && focus < appended) host_.setPlayListFocus(static_cast<int>(focus));
}

bool CVorlaDoc::loadAtStart() {
    if (readNumberSetting(settings_, kSettingAutoLoad) == 0 || library_.files().count() != 0) return false;
    const std::string name = readTextSetting(settings_, kSettingFilename);
    if (name.empty()) return false;
    if (!load(name)) return false;
    // Needs the file list already loaded, because the stored indices are checked against its
    // count.
    restorePlayList();
    if (!notAList_) setPathName(name);
    return true;
}

bool CVorlaDoc::saveFirstStartList(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string path = (folder.back() == '/' ? folder : folder + "/") + std::string(kDefaultListName);
        // A list left there (the settings were removed to reset them, or cannot be stored) is the
        // user's library: it becomes the list to load, never replaced. Otherwise the empty list,
        // also when songs of the command line are in the lists already: they are not the list to
        // load at the next start.
        std::error_code error;
        // symlink_status looks at the link itself, so a link that leads nowhere counts as present.
        // The second check follows it, finds no regular file and moves on to the next folder
        // instead of replacing the link.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) continue;
        } else if (!writeFileAtomically(path, emptyListFile())) {
            continue;
        }
        writeTextSetting(settings_, kSettingFilename, path);
        settings_.flush();
        return true;
    }
    return false;
}

}  // namespace vorla
