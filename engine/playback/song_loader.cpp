#include "engine/playback/song_loader.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "engine/formats/smf_event.h"
#include "engine/formats/smf_reader.h"
#include "engine/playback/errors.h"
#include "shared/cp932.h"
#include "shared/file_io.h"
#include "shared/notifications.h"
#include "shared/path_lookup.h"
#include "shared/status_access.h"

namespace vorla {
namespace {

constexpr const char* kTextReading = "読み込み中...";
constexpr const char* kTextPorts = "MIDIポート準備中...";
constexpr const char* kTextConverter = "SMFナイフ変換中...";
constexpr const char* kTextWrd = "WRD準備中...";
constexpr const char* kTextCm6 = "CM6ファイルを送信中...";
constexpr const char* kTextGsd = "GSDファイルを送信中...";

constexpr char kConverterInput[] = "/_l_smfk1.mid";
constexpr char kConverterOutput[] = "/_l_smfk2.mid";

class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const noexcept { return fd_; }
    // Closes now; false when closing reports an error (data may not have reached the disk).
    bool close() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Opens a regular file of song size for reading; -1 for anything else (a folder, a pipe or a
// device is no song, and is never waited on). tooLarge tells a file over the size limit apart.
// The image length is a 32-bit count.
static_assert(kMaxSongFileBytes <= INT32_MAX - 2);
int openRegular(const std::string& path, int extraFlags, off_t& length, bool* tooLarge = nullptr) noexcept {
    OpenProblem problem = OpenProblem::None;
    int fd = openRegularForReading(path, kMaxSongFileBytes, length, problem, extraFlags);
    if (tooLarge) *tooLarge = problem == OpenProblem::TooLarge;
    return fd;
}

// The folder part of a path, its final "/" included; empty when there is none.
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A setup file name from a song header must name a file in the song's folder.
bool plainFileName(const std::string& name) noexcept {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string wrdPathFor(const std::string& songPath) {
    auto slash = songPath.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = songPath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return songPath.substr(0, dot) + ".wrd";
}

void SongLoader::progress(const char* textUtf8) noexcept {
    try {
        std::string text = cp932::fromUtf8Lossy(textUtf8);
        env_.send(VN_PROGRESS, 0, reinterpret_cast<intptr_t>(text.c_str()));
    } catch (...) {
        // A progress text that cannot be built is not worth failing the load for.
    }
}

// The program reads the status block while a load runs: every write to it is atomic.
void SongLoader::setState(uint16_t state) noexcept {
    if (StatusBlock* status = env_.statusBlock()) VOR_STATUS_SET(status, State, state);
}

int32_t SongLoader::failLoaded(int32_t result, uint32_t error) noexcept {
    unload();
    if (error) env_.setError(error);
    env_.send(VN_PROGRESS_END, 0, 0);
    return result;
}

int32_t SongLoader::failKeep(int32_t result, uint32_t error, bool progressShown) noexcept {
    if (error) env_.setError(error);
    desc_.loading = 0;
    if (progressShown) env_.send(VN_PROGRESS_END, 0, 0);
    return result;
}

int32_t SongLoader::load(const void* source, const char* modeName, const ModeRecord* customMode) noexcept {
    try {
        if (desc_.loaded) unload();
        desc_.loading = 1;
        desc_.loaded = 1;
        auto decoded = decodeSongSource(source);
        if (!decoded) return failKeep(kLoadFailed, kErrFileNotFound, false);
        return loadSteps(*decoded, modeName ? modeName : "", customMode);
    } catch (...) {
        // Only an allocation can throw in here; what was built so far is released.
        return failLoaded(kLoadNoMemory, kErrNoMemory);
    }
}

bool SongLoader::readSource(const SongSource& source, int32_t& result) {
    if (!source.isPath) {
        if (!song_.allocate(source.length)) {
            result = failKeep(kLoadNoMemory, kErrNoMemory, false);
            return false;
        }
        progress(kTextReading);
        if (source.length) std::memcpy(song_.start(), source.data, source.length);
        return true;
    }

    // A longer path cannot name a file here; it is refused, never cut short.
    if (source.path.size() >= PATH_MAX) {
        result = failKeep(kLoadFailed, kErrFileNotFound, false);
        return false;
    }
    off_t length = 0;
    bool tooLarge = false;
    Fd fd(openRegular(source.path, 0, length, &tooLarge));
    if (fd.get() < 0 && !tooLarge) {
        result = failKeep(kLoadFailed, kErrFileNotFound, false);
        return false;
    }
    // A file over the size limit is one the engine cannot hold, as one too big for memory.
    if (tooLarge || !song_.allocate(static_cast<size_t>(length))) {
        result = failKeep(kLoadNoMemory, kErrNoMemory, false);
        return false;
    }
    progress(kTextReading);
    if (!readAll(fd.get(), song_.start(), song_.size())) {
        result = failLoaded(kLoadFailed, kErrFileNotFound);
        return false;
    }
    return true;
}

int32_t SongLoader::identify() {
    const SongKind kind = identifySong(song_.start(), song_.size());
    desc_.songOffset = 0;
    desc_.imageLength = static_cast<int32_t>(song_.size());
    switch (kind) {
    case SongKind::Smf: return kLoadOk;
    case SongKind::Rcp:
    case SongKind::G36:
        if (StatusBlock* status = env_.statusBlock()) VOR_STATUS_SET(status, RecomposerOrigin, 1);
        if (!recomposer_.convert(kind == SongKind::Rcp ? RecomposerKind::Rcp : RecomposerKind::G36, song_, writer_)) {
            return failLoaded(kLoadBadFormat, kErrBadMidiFile);
        }
        cm6Name_ = recomposer_.cm6Name();
        gsdName_ = recomposer_.gsdName();
        desc_.imageLength = static_cast<int32_t>(song_.size());
        return kLoadOk;
    case SongKind::PrefixedSmf:
        desc_.songOffset = kSmfPrefixSize;
        desc_.imageLength = static_cast<int32_t>(song_.size() - kSmfPrefixSize);
        return kLoadOk;
    case SongKind::Unknown: break;
    }
    return failLoaded(kLoadBadFormat, kErrBadMidiFile);
}

int32_t SongLoader::loadSteps(const SongSource& source, const char* modeName, const ModeRecord* customMode) {
    int32_t result = kLoadOk;
    if (!readSource(source, result)) return result;

    if (StatusBlock* status = env_.statusBlock()) VOR_STATUS_SET(status, RecomposerOrigin, 0);
    cm6Name_.clear();
    gsdName_.clear();
    if ((result = identify()) != kLoadOk) return result;

    const uint8_t* image = song_.start() + desc_.songOffset;
    switch (readSongHeader(image, static_cast<size_t>(desc_.imageLength), desc_.header)) {
    case kLoadOk: break;
    case kLoadBadDivision: return failLoaded(kLoadBadDivision, kErrBadMidiFile);
    default: return failLoaded(kLoadBadFormat, kErrBadMidiFile);
    }

    env_.setMode(modeName, customMode);

    if (desc_.header.format == 1) {
        MergeResult merged = mergeTracks(desc_.header, song_, desc_.songOffset, static_cast<size_t>(desc_.imageLength),
                                         env_.currentMode().MultiPortMode, writer_);
        if (merged.result != 0) return failLoaded(kLoadMergeFailed, merged.error);
        desc_.songOffset = 0;
        desc_.imageLength = static_cast<int32_t>(song_.size());
    }

    progress(kTextPorts);
    if (env_.initPorts() != 0) return failLoaded(kLoadFailed, 0);

    const ModeRecord& mode = env_.currentMode();
    if (mode.UseSmfk32 != 0 && env_.converter()) {
        if ((result = runConverter()) != kLoadOk) return result;
    }

    desc_.division = desc_.header.division;
    env_.preparePlayback(desc_);
    setState(kStateStopped);

    // The companion files are extras: one that cannot be served (not even for want of memory)
    // is skipped, the song stays loaded.
    try {
        if (source.isPath) loadWrd(source);
    } catch (...) {
    }
    env_.send(VN_PROGRESS_END, 0, 0);
    try {
        sendSetupFiles(source);
    } catch (...) {
    }
    desc_.loading = 0;
    return kLoadOk;
}

int32_t SongLoader::runConverter() {
    const std::string folder = env_.tempFolder();
    const std::string input = folder + kConverterInput;
    const std::string output = folder + kConverterOutput;
    if (folder.empty() || output.size() >= PATH_MAX) return failKeep(kLoadFailed, kErrTempFile, true);

    // The folder is private, but a link planted in it must still not redirect the write.
    Fd in(::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (in.get() < 0) return failKeep(kLoadFailed, kErrTempFile, true);
    // The converter is handed the song from its header: a 128-byte prefix is no part of it.
    bool written = writeAll(in.get(), song_.start() + desc_.songOffset, static_cast<size_t>(desc_.imageLength));
    if (!in.close() || !written) return failKeep(kLoadFailed, kErrTempFile, true);
    song_.release();
    ::unlink(output.c_str());  // an old result must not pass for a new one

    const ModeRecord& mode = env_.currentMode();
    const uint32_t bits = mode.SmfkOptions;
    SmfkConvertOptions options{};
    options.size = sizeof options;
    options.jv = (bits & 1) ? 0 : -1;
    options.b = (bits & 4) ? 0 : -1;
    options.p = (bits & 2) ? 0 : -1;
    options.minusOne = -1;
    options.zero = 0;
    std::string config(mode.SmfkCfgFileName, strnlen(mode.SmfkCfgFileName, sizeof mode.SmfkCfgFileName));
    if (!config.empty()) {
        if (auto found = findPathIgnoringCase(config)) config = *found;
    }

    progress(kTextConverter);
    SmfkConvertFn convert = env_.converter();
    if (convert(0, input.c_str(), output.c_str(), config.c_str(), 0, &options, 0) != -1) {
        return failKeep(kLoadFailed, kErrSmfk, true);
    }

    off_t length = 0;
    bool tooLarge = false;
    Fd out(openRegular(output, O_NOFOLLOW, length, &tooLarge));
    if (out.get() < 0 && !tooLarge) return failKeep(kLoadFailed, kErrSmfk, true);
    if (tooLarge || !song_.allocate(static_cast<size_t>(length))) {
        return failKeep(kLoadFailed, kErrNoMemory, true);
    }
    // The converter promises a Standard MIDI File; anything else is a failed conversion, not
    // a song to play.
    if (!readAll(out.get(), song_.start(), song_.size()) ||
        identifySong(song_.start(), song_.size()) != SongKind::Smf || song_.size() < kFirstEventOffset) {
        song_.release();
        return failKeep(kLoadFailed, kErrSmfk, true);
    }
    // The converter keeps the division, so the header read before stays in force.
    desc_.songOffset = 0;
    desc_.imageLength = static_cast<int32_t>(length);
    return kLoadOk;
}

void SongLoader::loadWrd(const SongSource& source) {
    std::string wanted = wrdPathFor(source.path);
    if (wanted.empty()) return;
    auto path = findPathIgnoringCase(wanted);
    if (!path) return;
    off_t length = 0;
    Fd fd(openRegular(*path, 0, length));
    if (fd.get() < 0 || length <= 0) return;

    progress(kTextWrd);
    const auto size = static_cast<size_t>(length);
    // The text ends with 0x1A as the program expects; the 0 after it keeps C string use safe.
    std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[size + 2]);
    if (!text || !readAll(fd.get(), text.get(), size)) return;
    text[size] = 0x1A;
    text[size + 1] = 0;
    wrd_ = std::move(text);
    env_.send(VN_WRD_TEXT, 0, reinterpret_cast<intptr_t>(wrd_.get()));
}

void SongLoader::sendSetupFiles(const SongSource& source) {
    if (cm6Name_.empty() && gsdName_.empty()) return;
    std::string folder;
    if (source.isPath) {
        folder = folderOf(source.path);
        if (folder.empty()) return;
    } else {
        std::string temp = env_.tempFolder();
        if (temp.empty()) return;
        folder = temp + "/EXT/";
    }
    auto send = [&](const std::string& name, const char* text,
                    bool (*sender)(const std::string&, SetupSink&, const SetupWait&)) {
        if (!plainFileName(name)) return;
        progress(text);
        try {
            if (auto path = findPathIgnoringCase(folder + name)) {
                sender(*path, env_.setupSink(), [this](std::chrono::milliseconds d) { env_.wait(d); });
            }
        } catch (...) {
            // Not even memory for the file: it is not sent, and the progress display still closes.
        }
        env_.send(VN_PROGRESS_END, 0, 0);
    };
    send(cm6Name_, kTextCm6, &sendCm6File);
    send(gsdName_, kTextGsd, &sendGsdFile);
}

void SongLoader::unload() noexcept {
    desc_.loading = 0;
    if (!desc_.loaded) return;
    env_.stopClock();
    if (wrd_) {
        env_.send(VN_WRD_END, 0, 0);
        wrd_.reset();
    }
    song_.release();
    desc_.loaded = 0;
    setState(kStateNoSong);
}

}  // namespace vorla
