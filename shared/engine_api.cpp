/*
 * Finds the engine library, opens it and fills one function pointer per export in the list.
 * Loading is all or nothing: a missing export undoes the pointers already bound and closes the
 * library.
 */
#include "shared/engine_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace vorla {
namespace {

// Folders where the engine is looked for besides the loader path: next to the program, and
// ../lib relative to it (the build tree and an installed prefix).
std::vector<std::string> candidates() {
    std::vector<std::string> out;
    char self[PATH_MAX];
    // readlink adds no NUL, so the string is built from the returned length. For /opt/v/bin/prog
    // the second candidate is /opt/v/bin/../lib/libvorla95.so.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        std::string dir = exe.substr(0, exe.rfind('/'));
        out.push_back(dir + "/libvorla95.so");
        out.push_back(dir + "/../lib/libvorla95.so");
        out.push_back(dir + "/../../lib/libvorla95.so");
        out.push_back(dir + "/../../../lib/libvorla95.so");
    }
    // Without a slash, dlopen searches the loader path; it comes last so that a copy near the
    // program wins.
    out.push_back("libvorla95.so");
    return out;
}

}  // namespace

EngineApi::~EngineApi() { unload(); }

bool EngineApi::load(const std::string& library) {
    unload();
    std::vector<std::string> names = library.empty() ? candidates() : std::vector<std::string>{library};
    for (const std::string& name : names) {
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) break;
    }
    if (!handle_) {
        // After several failed names, this describes the last one tried.
        const char* why = dlerror();
        error_ = why ? why : "libvorla95.so not found";
        return false;
    }
#define VORLA_BIND_EXPORT(fn)                                 \
    fn = reinterpret_cast<decltype(fn)>(dlsym(handle_, #fn)); \
    if (!fn) {                                                \
        error_ = "libvorla95.so has no export " #fn;          \
        unload();                                             \
        return false;                                         \
    }
    VORLA_ENGINE_EXPORTS(VORLA_BIND_EXPORT)
#undef VORLA_BIND_EXPORT
    return true;
}

// The pointers lead into the library, so they are cleared before it is closed. Calling this with
// nothing loaded does no harm, which load and the destructor rely on.
void EngineApi::unload() noexcept {
#define VORLA_CLEAR_EXPORT(fn) fn = nullptr;
    VORLA_ENGINE_EXPORTS(VORLA_CLEAR_EXPORT)
#undef VORLA_CLEAR_EXPORT
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace vorla
