/*
 * Converts UTF-8 text to CP932 with no failure result for callers to check.
 */
#include "app/library/library_messages.h"

#include "shared/cp932.h"

namespace vorla::messages {

std::string cp932(std::string_view utf8) { return cp932::fromUtf8Lossy(utf8); }

}  // namespace vorla::messages
