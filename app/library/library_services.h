// What the library core needs from around it: the engine's probes, the archive access, the
// clipboard and the windows. The program implements them over the engine, app/files and Qt;
// tests implement them in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/file_info.h"

namespace vorla {

class SongItem;

struct TitleProbe {
    std::string title;  // CP932, may be empty
    std::string memo;   // CP932, a Recomposer song's memo (up to 360 bytes)
    FileInformation info{};
};

class SongProber {
public:
    virtual ~SongProber() = default;
    // Title, memo and information record of a file; nullopt when the engine cannot read it.
    // Called from the user-interface thread and from the add-files search's probing threads,
    // several at once.
    virtual std::optional<TitleProbe> probeTitle(const std::string& file) = 0;
    // Length in whole seconds, -1 when the file cannot be read. Called from the length worker.
    virtual int32_t probeLength(const std::string& file) = 0;
};

// LZH archives. Every call may come from the user-interface thread or the length worker, so an
// implementation serialises its work.
class SongArchive {
public:
    virtual ~SongArchive() = default;
    // False when the archive library could not be loaded: members then have no real file.
    virtual bool available() const = 0;
    // The members' names; nullopt when the archive cannot be read.
    virtual std::optional<std::vector<std::string>> listMembers(const std::string& archive) = 0;
    // Extracts one member to a temporary file and returns that file's path; the caller deletes it.
    virtual std::optional<std::string> extract(const std::string& archive, const std::string& member) = 0;
    // Every member of listMembers extracted in turn: take(member, file) for each, the file
    // deleted after it; false from take stops. false when the archive cannot be read. The
    // program's archive does this in one pass; this form extracts member by member.
    using TakeExtracted = std::function<bool(const std::string& member, const std::string& file)>;
    virtual bool extractEach(const std::string& archive, const TakeExtracted& take) {
        std::optional<std::vector<std::string>> members = listMembers(archive);
        if (!members) return false;
        for (const std::string& member : *members) {
            std::optional<std::string> file = extract(archive, member);
            if (!file) continue;
            const bool more = take(member, *file);
            std::remove(file->c_str());
            if (!more) break;
        }
        return true;
    }
};

// The file to read for a song: the path itself, or an extracted member that is deleted when
// this object goes.
class RealFile {
public:
    RealFile(std::string path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}
    RealFile(RealFile&& other) noexcept;
    RealFile& operator=(RealFile&& other) noexcept;
    RealFile(const RealFile&) = delete;
    RealFile& operator=(const RealFile&) = delete;
    ~RealFile();
    const std::string& path() const noexcept { return path_; }

private:
    void remove() noexcept;
    std::string path_;
    bool temporary_;
};

// nullopt when the song is an archive member and the archive is not available or the member
// cannot be extracted.
std::optional<RealFile> getRealFile(const std::string& path, SongArchive* archive);

// The clipboard, carrying the "VorlaMidiFileInfo" block (application/x-vorla-midi-file-info).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool empty() = 0;
    // The block of our format, nullopt when the clipboard holds none.
    virtual std::optional<std::string> data() = 0;
    virtual bool setData(const std::string& block) = 0;
};

// The windows, as the library speaks to them. Texts are CP932.
class LibraryHost {
public:
    virtual ~LibraryHost() = default;
    // A Yes/No question with the exclamation icon; true for Yes.
    virtual bool askYesNo(std::string_view question) = 0;
    // A message box with the exclamation icon.
    virtual void showMessage(std::string_view text) = 0;

    // The list's rows changed (added, removed, reordered): the list windows redraw, the player
    // window updates the play list's count and total time.
    virtual void fileListChanged() {}
    virtual void playListChanged() {}
    // Called from the length worker's thread too: must not block on the user-interface thread
    // (post the repaint).
    virtual void repaintFileList() {}
    // Let the user interface handle one pending window message during a long step.
    virtual void processPendingMessage() {}
    // Long work (the members of a large archive joining the list), told now and then with the
    // count done so far: the host shows a progress window with Cancel once the work took a
    // moment, and keeps the program answering. false: the user cancelled.
    virtual bool longWorkProgress(std::string_view /*text*/, size_t /*done*/) { return true; }
    virtual void longWorkEnded() {}
    // The small message window of a refresh step; an empty text removes it.
    virtual void showStepText(std::string_view /*text*/) {}

    // Properties dialogs: close those showing item (all of them when item is null).
    virtual void closeProperties(const SongItem* /*item*/) {}
};

// The playback controller, as the library tells it about its lists (CVorlaView gives it).
class LibraryPlayback {
public:
    virtual ~LibraryPlayback() = default;
    // The controller enables or disables its buttons; called on each transition only.
    virtual void fileListEmptinessChanged(bool empty) = 0;
    virtual void playListEmptinessChanged(bool empty) = 0;
    // The song that the controller has loaded.
    virtual bool isCurrentSong(const SongItem& item) const = 0;
    // Stop playback, release the engine's song and clear the controller's current song.
    virtual void releaseCurrentSong() = 0;
};

}  // namespace vorla
