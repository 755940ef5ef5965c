// vorla-cli devices: the output devices with the numbers modes and --device use.
#include <cstdio>

#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_devices.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_options.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli devices\n"
    "Lists the MIDI output devices: the built-in synth \"Vorla Synth\" (when a SoundFont is\n"
    "found), then every ALSA sequencer port that takes output. The numbers are the ones\n"
    "'play --device' and the modes use; the mapper is the device a mode's \"mapper\" port opens.\n"
    "\n"
    "  -h, --help  this text\n";

}  // namespace

int runDevices(std::span<const std::string> args) {
    ParsedArgs parsed;
    // A value here means the command line has already settled the outcome; it becomes the exit
    // status and no session is opened.
    if (auto done = readCommandLine("devices", args, {}, kHelp, parsed)) return *done;
    std::string error;
    if (!parsed.files.empty()) {
        return usageError("devices", "takes no file");
    }
    Session session;
    if (!session.open(error)) {
        printError("devices", error);
        return kExitFailed;
    }
    printEnvironmentWarnings(session, "devices");
    std::vector<DeviceEntry> devices = listDevices(session);
    // Asked for once, then compared with each entry's number so that the list can mark the mapper.
    int32_t mapper = mapperDevice(session);
    // Having no devices is a valid answer, so it goes to stdout and the exit status stays kExitOk.
    if (devices.empty()) {
        std::printf("no MIDI output devices\n");
        return kExitOk;
    }
    // Numbers are right-aligned in three columns, so the names line up for numbers up to 999.
    for (const DeviceEntry& d : devices)
        std::printf("%3d  %s%s\n", d.number, d.name.c_str(), d.number == mapper ? "  (mapper)" : "");
    return kExitOk;
}

}  // namespace vorla::cli
