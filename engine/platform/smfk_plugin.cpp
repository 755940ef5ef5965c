/*
 * Loads an optional shared library at construction and looks up its two entry points. The handle
 * stays open until destruction, so a pointer from convert() must not outlive the object.
 */
#include "engine/platform/smfk_plugin.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vorla {
namespace {

// dladdr maps this function's own address to the file of the module that contains it.
std::string besideEngine() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&besideEngine), &info) == 0 || !info.dli_fname) return {};
    std::string self = info.dli_fname;
    auto slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash + 1) + "libsmfk32.so";
}

}  // namespace

SmfkPlugin::SmfkPlugin() {
    if (const char* forced = std::getenv("VORLA_SMFK_PLUGIN")) {
        // A set variable is final: if its path fails to load, no other place is tried.
        if (*forced) handle_ = dlopen(forced, RTLD_NOW | RTLD_LOCAL);
    } else {
        std::string beside = besideEngine();
        if (!beside.empty()) handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) handle_ = dlopen("libsmfk32.so", RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) return;
    convert_ = reinterpret_cast<SmfkConvertFn>(dlsym(handle_, "SmfkConvert"));
    version_ = reinterpret_cast<GetSmfkVersionFn>(dlsym(handle_, "GetSmfkVersion"));
}

SmfkPlugin::~SmfkPlugin() {
    if (handle_) dlclose(handle_);
}

int32_t SmfkPlugin::version() const noexcept { return version_ ? version_() : 0xFFFF; }

}  // namespace vorla
