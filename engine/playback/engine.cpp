#include "engine/playback/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/platform/fluid_synth_device.h"
#include "engine/playback/device_setup.h"
#include "engine/playback/engine_load.h"
#include "engine/playback/errors.h"
#include "shared/cp932.h"
#include "shared/file_io.h"
#include "shared/notifications.h"
#include "shared/status_access.h"

namespace vorla {

namespace {
// The posts this thread is making, and to which notifier: a target that changes the target from
// inside its own post waits only for the others.
thread_local const Notifier* tPostingTo = nullptr;
thread_local int tPostDepth = 0;
}  // namespace

void Notifier::setTarget(const VorNotificationTarget* target) noexcept {
    std::unique_lock lock(mutex_);
    target_ = target ? *target : VorNotificationTarget{};
    const int own = tPostingTo == this ? tPostDepth : 0;
    postsDone_.wait(lock, [&] { return posting_ <= own; });
}

VorNotificationTarget Notifier::snapshot() const noexcept {
    std::lock_guard lock(mutex_);
    return target_;
}

bool Notifier::hasTarget() const noexcept {
    auto t = snapshot();
    return t.post || t.send || t.messageBox;
}

void Notifier::post(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept {
    VorNotificationTarget t;
    {
        std::lock_guard lock(mutex_);
        t = target_;
        if (!t.post) return;
        ++posting_;
    }
    const Notifier* outer = tPostingTo;
    const int outerDepth = tPostDepth;
    tPostDepth = outer == this ? outerDepth + 1 : 1;
    tPostingTo = this;
    t.post(t.context, message, wParam, lParam);
    tPostingTo = outer;
    tPostDepth = outerDepth;
    {
        std::lock_guard lock(mutex_);
        --posting_;
    }
    postsDone_.notify_all();
}

intptr_t Notifier::send(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept {
    auto t = snapshot();
    return t.send ? t.send(t.context, message, wParam, lParam) : 0;
}

int32_t Notifier::messageBox(const char* textCp932, const char* captionCp932, uint32_t flags) {
    auto t = snapshot();
    if (t.messageBox) return t.messageBox(t.context, textCp932, captionCp932, flags);
    std::string caption = captionCp932 ? cp932::toUtf8(captionCp932) : std::string();
    std::string text = cp932::toUtf8(textCp932 ? textCp932 : "");
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return kIdOk;
}

Engine::Engine() {
    tempFolder.create();  // failures are ignored here; a load that needs it reports error 12
    loading_ = std::make_unique<EngineLoading>(*this);
    trace("Attached Vorla95.dll\n");
}

Engine::~Engine() {
    // A song still loaded is stopped and released before the blocks the timer reads go away;
    // the program's window may be gone by now, so nothing is sent to it.
    notifier.setTarget(nullptr);
    if (loading_) loading_->loader.unload();
    // The timer must not tick into the status block or the song once they are freed.
    sequencer.releaseSong();
    sequencer.attachStatus(nullptr);
    trace("Detached Vorla95.dll\n");
    tempFolder.removeAll();
}

int32_t Engine::setTimerMode32(int32_t mode32) noexcept {
    // There is no 16-bit companion on this system: asking for it is a failed binding and the
    // engine stays in its own 32-bit timer mode.
    if (mode32 == 0) {
        trace("failed to load Vorla16T.dll\n");
        return 0;
    }
    return mode32;
}

int32_t Engine::setPointers(ModeTable** modeTable, StatusBlock** statusBlock) noexcept {
    // The blocks live as long as the engine; asking again hands out the same blocks, since the
    // timer thread may be reading them.
    if (!modeTable_) modeTable_.reset(new (std::nothrow) ModeTable());
    if (!statusBlock_) statusBlock_.reset(new (std::nothrow) StatusBlock());
    if (!modeTable_ || !statusBlock_) {
        modeTable_.reset();
        statusBlock_.reset();
        setError(kErrNoMemory);
        return 1;
    }
    // A second call hands out the block the timer thread may be reading.
    VOR_STATUS_SET(statusBlock_.get(), Speed, 100);
    VOR_STATUS_SET(statusBlock_.get(), Volume, 100);
    VOR_STATUS_SET(statusBlock_.get(), Port2Flag, 0);
    sequencer.attachStatus(statusBlock_.get());
    if (modeTable) *modeTable = modeTable_.get();
    if (statusBlock) *statusBlock = statusBlock_.get();
    return 0;
}

const ModeRecord& Engine::currentMode() const noexcept {
    static const ModeRecord kNoTable = [] {
        ModeRecord r{};
        r.NumberOfPorts = 1;
        for (auto& p : r.Ports) p.DeviceID = kDeviceMapper;
        return r;
    }();
    if (!modeTable_) return kNoTable;
    int32_t index = currentModeIndex.load(std::memory_order_relaxed);
    if (index < 0 || index >= kModeSlots) index = 0;
    return modeTable_->Modes[index];
}

int32_t Engine::showErrorMessage() {
    std::string text = errorMessageCp932(lastError());
    return notifier.messageBox(text.c_str(), kErrorCaption, kMbOk | kMbIconExclamation | kMbTaskModal);
}

int32_t Engine::writeToMidiFile(const char* path) noexcept {
    if (!path) return -1;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // With no song held the file is created empty.
    if (songDesc.loaded && song.allocated() && songDesc.songOffset <= song.size()) {
        const uint8_t* p = song.start() + songDesc.songOffset;
        size_t left =
            std::min(static_cast<size_t>(std::max(songDesc.imageLength, 0)), song.size() - songDesc.songOffset);
        constexpr size_t kPiece = 32768;
        while (left > 0) {
            size_t n = std::min(left, kPiece);
            if (!writeAll(fd, p, n)) break;  // write errors are ignored
            p += n;
            left -= n;
        }
    }
    return ::close(fd) == 0 ? 0 : -1;
}

void Engine::setMode(const char* name, const ModeRecord* custom) noexcept {
    currentModeIndex.store(selectMode(modeTable_.get(), name, custom), std::memory_order_relaxed);
    sequencer.setMode(currentMode());
}

int32_t Engine::init() {
    const ModeRecord& mode = currentMode();
    int32_t tones = loadModeToneTables(mode, this->tones);
    if (tones != kToneOk) {
        setError(toneResultError(tones));
        return 1;
    }
    sequencer.setMode(mode);
    if (ports.init(mode) != 0) {
        setError(ports.error());
        return 1;
    }
    // Ready, unless a song is playing or paused (the ports were recycled under it).
    if (sequencer.playState() == kPlayPortsClosed) sequencer.setPlayState(kPlayReady);
    return 0;
}

int32_t Engine::finish() noexcept {
    if (ports.portsOpen()) {
        sequencer.stop();  // no tick may send to a closed device
        sequencer.setPlayState(kPlayPortsClosed);
    }
    ports.finish();
    return 0;
}

void Engine::prepareSong(const SongDescription& desc) noexcept {
    if (!song.allocated() || desc.songOffset > song.size()) {
        sequencer.releaseSong();
        return;
    }
    size_t length = std::min(static_cast<size_t>(std::max(desc.imageLength, 0)), song.size() - desc.songOffset);
    sequencer.prepare(song.start() + desc.songOffset, length, static_cast<uint32_t>(std::max(desc.division, 1)));
    sendResets(currentMode(), sequencer.resetKindsSeen(), output, timer);
    sequencer.reapplyVolume();
}

uint32_t Engine::timerPeriod() const noexcept {
    uint32_t period = modeTable_ ? modeTable_->TimerPeriod : 1;
    return std::clamp<uint32_t>(period, 1, 15);
}

int32_t Engine::play() {
    if (!songDesc.loaded) sequencer.releaseSong();  // nothing to play
    int32_t result = sequencer.play(timerPeriod(), [this] { return init(); });
    if (result != 0 && sequencer.error() != 0) setError(sequencer.error());
    return result;
}

void Engine::pause() noexcept {
    sequencer.pause(timerPeriod());
    if (sequencer.error() != 0) setError(sequencer.error());
}

void Engine::stopKeepingPorts() noexcept { sequencer.stop(); }

void Engine::stop() noexcept {
    stopKeepingPorts();
    finish();
}

int32_t Engine::seek(int32_t ms) {
    if (!songDesc.loaded) sequencer.releaseSong();
    return sequencer.seek(ms, timerPeriod(), [this] { return init(); });
}

void Engine::updateMsTime() noexcept {
    if (!songDesc.loaded) sequencer.releaseSong();
    sequencer.updatePosition(songDesc.loading != 0);
}

int32_t Engine::setToneTable(int32_t port, const char* file) noexcept {
    int32_t result = tones.load(port, file);
    if (result != kToneOk) setError(toneResultError(result));
    return result;
}

namespace {
std::once_flag g_once;
Engine* g_engine = nullptr;
}  // namespace

Engine& engine() {
    std::call_once(g_once, [] { g_engine = new Engine(); });
    return *g_engine;
}

void destroyEngine() noexcept {
    delete g_engine;
    g_engine = nullptr;
    FluidSynthDevice::restoreLibraries();  // the libraries outlive the engine's code
}

}  // namespace vorla
