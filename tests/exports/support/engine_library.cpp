#include "engine_library.h"

#include <filesystem>
#include <vector>

namespace vorla::test {

EngineLibrary::EngineLibrary(const std::string& tempRoot, bool allowDetach) {
    if (!tempRoot.empty()) setenv("XDG_RUNTIME_DIR", tempRoot.c_str(), 1);
    handle_ = dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | (allowDetach ? 0 : RTLD_NODELETE));
    if (!handle_) throw std::runtime_error(dlerror());
}

EngineLibrary::~EngineLibrary() { unload(); }

void EngineLibrary::unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorla-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace vorla::test
