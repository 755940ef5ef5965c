// vorla-cli's use of the engine: libvorla95.so bound by name, the shared blocks, and the
// notification target through which the engine reports (progress texts, message boxes).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "shared/engine_api.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"

namespace vorla::cli {

class Session {
public:
    Session();
    // Stops and releases a song, closes the ports, unhooks the target.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Binds the engine, chooses its own timer, gets the shared blocks and hands it the target.
    // false with error set.
    bool open(std::string& error);

    EngineApi& api() noexcept { return api_; }
    ModeTable* modeTable() const noexcept { return modeTable_; }
    StatusBlock* status() const noexcept { return status_; }

    // The engine's text for its last error, as UTF-8 ("" when nothing failed).
    std::string errorText();
    // The engine's temp folder ("" when it could not make one).
    std::string tempFolder();
    // The temp folder for a command that needs one; false with error naming where the engine
    // tried to make it.
    bool requireTempFolder(std::string& folder, std::string& error);
    // The last progress text the engine sent during a load (UTF-8), "" after its end.
    std::string progress() const;
    // Echo progress texts to stderr as they arrive.
    void setProgressEcho(bool on) noexcept { echoProgress_ = on; }
    // Tempo from the last tempo notification (microseconds per quarter), 0 before any.
    uint32_t notifiedTempo() const noexcept { return tempo_.load(std::memory_order_relaxed); }

    // A status block field at byte offset, read while the engine's timer thread may write it
    // (the block is aligned and every field sits at a multiple of its size). Use STATUS_FIELD.
    template <class T>
    T readStatus(size_t offset) const noexcept {
        if (!status_) return T{};
        const char* base = reinterpret_cast<const char*>(status_);
        return __atomic_load_n(reinterpret_cast<const T*>(base + offset), __ATOMIC_RELAXED);
    }

private:
    static void post(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static intptr_t send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static int32_t messageBox(void* context, const char* text, const char* caption, uint32_t flags);

    // The library stays loaded until the process ends, when its detach runs (temp folders
    // removed); unloading it earlier gains nothing and unmaps its libraries' caches.
    EngineApi& api_;
    ModeTable* modeTable_ = nullptr;
    StatusBlock* status_ = nullptr;
    bool hooked_ = false;

    mutable std::mutex mutex_;
    bool captureBox_ = false;  // under mutex_: the next message box text goes to captured_
    std::string captured_;     // CP932
    std::string progress_;     // UTF-8
    std::atomic<bool> echoProgress_{false};
    std::atomic<uint32_t> tempo_{0};
};

}  // namespace vorla::cli

// session.readStatus of one named field: STATUS_FIELD(session, CurrentTime).
#define STATUS_FIELD(session, name) \
    (session).readStatus<decltype(::vorla::StatusBlock::name)>(offsetof(::vorla::StatusBlock, name))
