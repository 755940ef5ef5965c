#include "app/library/vorla_doc.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/library/library_messages.h"
#include "app/library/list_file.h"
#include "app/settings/program_settings.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

constexpr std::string_view kCannotOpen = "ﾌｧｲﾙを開けません";

std::string groupKey(int group) {
    char key[16];
    std::snprintf(key, sizeof key, "FILE%.4d", group);
    return key;
}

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

CVorlaDoc::~CVorlaDoc() { library_.setAutoSave({}); }

std::string CVorlaDoc::title() const {
    if (pathName_.empty()) return messages::cp932(messages::kUntitled);
    return std::string(displayName(pathName_));
}

void CVorlaDoc::setPathName(std::string path) {
    pathName_ = std::move(path);
    host_.pathNameChanged(pathName_);
}

void CVorlaDoc::deleteContents() {
    if (shuttingDown_) return;
    library_.files().deleteAllItems();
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
    // A file that cannot be opened leaves the lists and the name as they are.
    if (!std::ifstream(absolute, std::ios::binary)) {
        library_.host().showMessage(messages::cp932(kCannotOpen));
        return false;
    }
    deleteContents();
    const bool read = load(absolute);
    setPathName(absolute);
    forgetNameIfNotList();
    return read;
}

bool CVorlaDoc::saveDocument(const std::string& path) {
    const std::string absolute = absolutePath(path);
    std::string data;
    try {
        data = writeListFile(library_.files());
    } catch (const std::bad_alloc&) {
        library_.host().showMessage(messages::cp932(messages::kOutOfMemory));
        return false;
    }
    if (!writeFileAtomically(absolute, data)) {
        library_.host().showMessage(messages::cp932(messages::kCannotSave));
        return false;
    }
    setPathName(absolute);
    setModifiedFlag(false);
    readInPart_ = false;
    return true;
}

bool CVorlaDoc::load(const std::string& path) {
    notAList_ = false;
    readInPart_ = false;
    host_.setSingleSongOpened(false);

    std::ifstream file(path, std::ios::binary);
    if (!file) {
        notAList_ = true;
        library_.host().showMessage(messages::cp932(kCannotOpen));
        return false;
    }
    char start[kListMagic.size()] = {};
    file.read(start, sizeof start);
    const std::string_view first(start, static_cast<size_t>(file.gcount()));
    if (!isListFileStart(first)) {
        file.close();
        openSongFile(path);
        return true;
    }

    std::string data;
    try {
        file.clear();
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        file.seekg(0);
        if (size > 0) data.resize(static_cast<size_t>(size));
        file.read(data.data(), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<size_t>(file.gcount()));
    } catch (const std::bad_alloc&) {
        library_.host().showMessage(messages::cp932(messages::kOutOfMemory));
        notAList_ = true;
        return false;
    } catch (const std::length_error&) {
        library_.host().showMessage(messages::cp932(messages::kOutOfMemory));
        notAList_ = true;
        return false;
    }
    const ListReadResult result = readListFile(data, library_.files(), library_.host());
    if (result == ListReadResult::Refused) {
        notAList_ = true;
        return true;
    }
    readInPart_ = result == ListReadResult::Partial;
    setModifiedFlag(false);
    return true;
}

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
    if (readNumberSetting(settings_, kSettingAutoSave) == 0 || pathName_.empty() || readInPart_) return;
    if (readNumberSetting(settings_, kSettingAutoLoad) != 0) {
        storePlayList();
        writeTextSetting(settings_, kSettingFilename, pathName_);
        settings_.flush();
    }
    saveDocument(pathName_);
}

void CVorlaDoc::storePlayList() {
    settings_.deleteSection(kSelectedFilesSection);
    writeNumberSetting(settings_, kSettingSelectedNumber, host_.playListFocus());
    const std::vector<int>& entries = library_.plays().entries();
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
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            std::optional<int64_t> index = readDecimal(std::string_view(value).substr(start, comma - start));
            if (index && *index >= 0 && *index < count) {
                plays.addIndex(static_cast<int>(*index));
                ++appended;
            }
            start = comma + 1;
        }
        if (g == INT32_MAX - 1) break;
    }
    const int64_t focus = readNumberSetting(settings_, kSettingSelectedNumber);
    if (focus >= 0 && focus < appended) host_.setPlayListFocus(static_cast<int>(focus));
}

bool CVorlaDoc::loadAtStart() {
    if (readNumberSetting(settings_, kSettingAutoLoad) == 0 || library_.files().count() != 0) return false;
    const std::string name = readTextSetting(settings_, kSettingFilename);
    if (name.empty()) return false;
    if (!load(name)) return false;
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
