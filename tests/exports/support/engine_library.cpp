/*
 * Ties the engine's lifetime to an object: the environment is set before loading, and either
 * loading failure becomes an exception.
 */
#include "engine_library.h"

namespace vorla::test {

EngineLibrary::EngineLibrary(const std::string& tempRoot, bool allowDetach) {
    if (!tempRoot.empty()) setenv("XDG_RUNTIME_DIR", tempRoot.c_str(), 1);
    handle_ = dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | (allowDetach ? 0 : RTLD_NODELETE));
    if (!handle_) throw std::runtime_error(dlerror());
    if (!api_.load(VORLA_ENGINE_SO)) {
        // A throwing constructor runs no destructor, so the handle is closed here.
        dlclose(handle_);
        throw std::runtime_error(api_.error());
    }
}

EngineLibrary::~EngineLibrary() { unload(); }

void EngineLibrary::unload() {
    api_.unload();
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace vorla::test
