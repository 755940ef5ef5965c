// The device list through the exports, on the capture devices: count, names (cut to the
// caller's buffer), the mapper.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shared/mode_table.h"
#include "support/engine_library.h"
#include "tests/engine/support/capture_log.h"

namespace vorla::test {
namespace {

TEST(DeviceExports, CountNamesAndMapper) {
    CaptureFolder capture;  // before the library is loaded
    ScratchFolder tmp;
    EngineLibrary lib{tmp.path()};
    auto count = lib.api().vorGetDeviceCount;
    auto name = lib.api().vorGetDeviceName;
    auto mapper = lib.api().vorGetMapperDevice;

    EXPECT_EQ(count(), 4);
    EXPECT_EQ(mapper(), 0);
    struct Case {
        int32_t device;
        int32_t size;
        int32_t result;
        std::string text;  // what the buffer holds afterwards
    } cases[] = {
        {0, 32, 10, "Capture 0"},
        {3, 32, 10, "Capture 3"},
        {kDeviceMapper, 32, 10, "Capture 0"},
        {-1, 32, 10, "Capture 0"},
        {2, 4, 10, "Cap"},  // cut to the buffer, the whole length answered
        {2, 1, 10, ""},
        {4, 32, 0, "untouched"},  // beyond the list
        {-2, 32, 0, "untouched"},
    };
    for (const Case& c : cases) {
        char buffer[32] = "untouched";
        EXPECT_EQ(name(c.device, buffer, c.size), c.result) << c.device << " " << c.size;
        EXPECT_EQ(std::string(buffer), c.text) << c.device << " " << c.size;
    }
    // The length alone, for sizing the buffer.
    EXPECT_EQ(name(1, nullptr, 0), 10);
    EXPECT_EQ(name(1, nullptr, 8), 0);
}

TEST(DeviceExports, TheVersionsOfTheDeviceLibraries) {
    ScratchFolder tmp;
    EngineLibrary lib{tmp.path()};
    auto info = lib.api().vorGetDeviceInfo;
    for (const char* key : {"fluidsynth-version", "rtmidi-version"}) {
        char buffer[32] = {};
        const int32_t length = info(key, buffer, sizeof buffer);
        EXPECT_TRUE(std::regex_match(buffer, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << key << ": " << buffer;
        EXPECT_EQ(length, int32_t(std::string(buffer).size() + 1)) << key;
    }
    char untouched[8] = "same";
    EXPECT_EQ(info("no-such-key", untouched, sizeof untouched), 0);
    EXPECT_STREQ(untouched, "same");
}

}  // namespace
}  // namespace vorla::test
