// The list-file reader over arbitrary bytes, from memory. Then the invariants: a refused file
// adds nothing; whatever was read is written as a list that reads back whole and writes out
// byte for byte the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/library/library_services.h"
#include "app/library/list_file.h"
#include "app/library/song_library.h"
#include "app/modes/mode_storage.h"
#include "shared/mode_table.h"
#include "tests/app/library/support/quiet_library_host.h"

namespace {

using namespace vorla;

using test::NoProber;
using test::QuietHost;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

struct Libraries {
    Libraries() { installBuiltInModes(modes); }
    QuietHost host;
    NoProber prober;
    ModeTable modes{};
    // Each read starts the length worker, which keeps running beside the next inputs as it does
    // beside the windows; the prober measures nothing, so it changes no item.
    SongLibrary first{host, prober, nullptr, modes, 1};
    SongLibrary second{host, prober, nullptr, modes, 1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Libraries* libraries = new Libraries;
    FileList& files = libraries->first.files();
    FileList& again = libraries->second.files();
    files.deleteAllItems();
    again.deleteAllItems();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ListReadResult result = readListFile(input, files, libraries->host);
    if (files.inBulk()) fail("bulk run left open");
    if (result == ListReadResult::Refused && files.count() != 0) fail("refused file added items");

    const std::string written = writeListFile(files);
    if (!isListFileStart(written)) fail("written list not recognised");
    if (readListFile(written, again, libraries->host) != ListReadResult::Read) fail("written list not read whole");
    if (again.count() != files.count()) fail("item count changed on reading back");
    if (writeListFile(again) != written) fail("written list changed on reading back");
    return 0;
}
