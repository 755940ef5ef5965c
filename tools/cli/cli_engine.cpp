/*
 * Connects a command's Session to the one engine binding the process shares. open loads the
 * library if needed, obtains the mode table and status block, then registers the session for
 * notifications; the destructor releases the song, stops playback and unhooks. The engine reports
 * through the static post, send and messageBox functions, which get the session back from the
 * context pointer. Texts pass between those callbacks and the callers under mutex_, while the
 * tempo and the echo switch are atomics.
 */
#include "tools/cli/cli_engine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shared/notifications.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {

EngineApi& processEngine() {
    static EngineApi* api = new EngineApi();  // never destroyed: see Session::api_
    return *api;
}

}  // namespace

Session::Session() : api_(processEngine()) {}

Session::~Session() {
    if (!api_.loaded()) return;
    api_.vorUnsetMidiData();
    api_.vorStop();
    // Unhooked last, so the engine can still report while it stops. After this it no longer holds
    // a pointer to a session about to vanish. hooked_ stays false when open failed before
    // registering.
    if (hooked_) api_.vorSetHwnd(nullptr);
}

bool Session::open(std::string& error) {
    // A second Session in the same process finds the library already bound and skips the load.
    if (!api_.loaded() && !api_.load()) {
        error = "cannot load the engine: " + api_.error();
        return false;
    }
    api_.vorSetTimerMode32(1);
    if (api_.vorSetPointers(&modeTable_, &status_) != 0) {
        error = errorText();
        return false;
    }
    VorNotificationTarget target{this, &Session::post, &Session::send, &Session::messageBox};
    api_.vorSetHwnd(&target);
    hooked_ = true;
    return true;
}

// The text is obtained by asking the engine to show its error box: with captureBox_ set,
// messageBox stores the text in captured_ instead of printing it.
std::string Session::errorText() {
    if (!api_.loaded() || api_.vorGetLastError() == 0) return {};
    {
        std::lock_guard lock(mutex_);
        captureBox_ = true;
        captured_.clear();
    }
    // Called with mutex_ released, because messageBox locks the same non-recursive mutex and would
    // deadlock if called back on this thread.
    api_.vorShowErrorMessage();
    std::lock_guard lock(mutex_);
    captureBox_ = false;
    return fromCp932(captured_.c_str());
}

std::string Session::tempFolder() {
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    api_.vorGetTmpDir(buffer.data());
    return buffer.data();
}

bool Session::requireTempFolder(std::string& folder, std::string& error) {
    folder = tempFolder();
    if (!folder.empty()) return true;
    // Where the engine looks: the runtime folder when it is set, else TMPDIR or /tmp.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    // An empty variable counts as unset: with XDG_RUNTIME_DIR=/run/user/1000 and TMPDIR empty,
    // where becomes "/run/user/1000 or /tmp".
    std::string where = (tmp && *tmp) ? tmp : "/tmp";
    if (runtime && *runtime) where = std::string(runtime) + " or " + where;
    error = "no private temp folder could be made in " + where + " (it must be a writable folder; set TMPDIR to one)";
    return false;
}

std::string Session::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void Session::post(void* context, uint32_t message, uintptr_t, intptr_t lParam) {
    auto* self = static_cast<Session*>(context);
    if (message == VN_TEMPO) self->tempo_.store(static_cast<uint32_t>(lParam), std::memory_order_relaxed);
}

intptr_t Session::send(void* context, uint32_t message, uintptr_t, intptr_t lParam) {
    auto* self = static_cast<Session*>(context);
    if (message == VN_PROGRESS) {
        // Converted and echoed before the lock is taken, so a slow terminal does not hold up
        // progress().
        std::string text = fromCp932(reinterpret_cast<const char*>(lParam));
        if (self->echoProgress_.load(std::memory_order_relaxed)) std::fprintf(stderr, "%s\n", text.c_str());
        std::lock_guard lock(self->mutex_);
        self->progress_ = std::move(text);
    } else if (message == VN_PROGRESS_END) {
        std::lock_guard lock(self->mutex_);
        self->progress_.clear();
    }
    return 0;  // WRD texts are not shown in the terminal
}

int32_t Session::messageBox(void* context, const char* text, const char* caption, uint32_t) {
    auto* self = static_cast<Session*>(context);
    {
        std::lock_guard lock(self->mutex_);
        if (self->captureBox_) {
            self->captured_ = text ? text : "";
            return kIdOk;
        }
    }
    std::string utf8 = fromCp932(text);
    std::string title = fromCp932(caption);
    std::fprintf(stderr, "vorla-cli: %s%s%s\n", title.c_str(), title.empty() ? "" : ": ", utf8.c_str());
    return kIdOk;
}

}  // namespace vorla::cli
