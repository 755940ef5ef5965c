// What the sanitizers must not call ours in the e2e test programs and in the program they start:
// Qt's X11 platform opens a D-Bus connection whose buffer libdbus keeps until the process ends,
// and Qt's own threads (the xcb event queue, the thread pool, D-Bus) hand work over through
// futex-based locks that ThreadSanitizer cannot see in the uninstrumented Qt and glib. This
// process reads them through the sanitizers' hooks; the program gets them as files.
#pragma once

namespace vorla::e2e {

extern const char* const kDbusBuffer;           // LeakSanitizer's
extern const char* const kUninstrumentedRaces;  // ThreadSanitizer's

}  // namespace vorla::e2e
