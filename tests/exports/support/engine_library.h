// Loads the real libvorla95.so by name, as the program does, and binds its exports.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "shared/engine_api.h"
#include "shared/vorla95.h"
#include "tests/support/scratch_folder.h"

namespace vorla::test {

class EngineLibrary {
public:
    // tempRoot: where the engine keeps its private folder (XDG_RUNTIME_DIR for this process).
    // The library stays mapped after unload() unless allowDetach: a program keeps its engine
    // until it exits, and some system libraries it pulls in keep allocations for that long.
    explicit EngineLibrary(const std::string& tempRoot = {}, bool allowDetach = false);
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    void* symbol(const char* name) const { return dlsym(handle_, name); }
    // Every export, bound by name as the program binds them.
    const EngineApi& api() const { return api_; }
    // Unloads the library (detach runs only with allowDetach); the object is unusable afterwards.
    void unload();

private:
    void* handle_ = nullptr;
    EngineApi api_;
};

}  // namespace vorla::test
