#include "engine_library.h"

#include <link.h>

#include <cstring>

namespace vorla::test {
namespace {

// Marks every library loaded now, except the engine, as never to be unloaded: closing the engine
// then unloads the engine alone, and the libraries it pulled in stay for the life of the process,
// as they do in a program.
void keepTheEnginesLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (!info->dlpi_name || !*info->dlpi_name || std::strstr(info->dlpi_name, VORLA_ENGINE_SO)) return 0;
            if (void* kept = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(kept);
            return 0;
        },
        nullptr);
}

}  // namespace

EngineLibrary::EngineLibrary(const std::string& tempRoot) {
    if (!tempRoot.empty()) setenv("XDG_RUNTIME_DIR", tempRoot.c_str(), 1);
    handle_ = dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    keepTheEnginesLibraries();
    if (!api_.load(VORLA_ENGINE_SO)) {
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
