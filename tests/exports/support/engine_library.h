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
    // Every object attaches a fresh engine, which reads its environment (the runtime folder, the
    // capture devices, the converter plug-in) anew, and detaches it at the end, as a program
    // that starts and ends would; the libraries the engine pulls in stay loaded for the life
    // of the process, as they do in a program. One object at a time.
    explicit EngineLibrary(const std::string& tempRoot = {});
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    void* symbol(const char* name) const { return dlsym(handle_, name); }
    // Every export, bound by name as the program binds them.
    const EngineApi& api() const { return api_; }
    // Unloads the library (the engine detaches); the object is unusable afterwards.
    void unload();

private:
    void* handle_ = nullptr;
    EngineApi api_;
};

}  // namespace vorla::test
