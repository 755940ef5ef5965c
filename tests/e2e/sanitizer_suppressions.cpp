/*
 * Keeps the suppression texts as literals and returns them from hooks the sanitizer runtimes find
 * by exact name.
 */
#include "tests/e2e/sanitizer_suppressions.h"

namespace vorla::e2e {

const char* const kDbusBuffer = "leak:libdbus-1.so\n";
const char* const kUninstrumentedRaces =
    "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\nrace:libQt6XcbQpa.so\nrace:libQt6DBus.so\n"
    "race:libglib-2.0.so\n";

}  // namespace vorla::e2e

// Read only under the sanitizers.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    // The runtime may call this before static constructors run, so the text must stay a
    // constant-initialised literal.
    return vorla::e2e::kDbusBuffer;
}
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions() {
    return vorla::e2e::kUninstrumentedRaces;
}
