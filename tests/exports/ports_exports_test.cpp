// vorInit, vorFinish, vorMidiOutLongMsg and vorSetOption through the real .so, on the
// capture devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/mode_table.h"
#include "shared/status_block.h"
#include "support/engine_library.h"
#include "tests/engine/support/capture_log.h"

// The engine library brings FluidSynth, whose OpenMP sample loading (libgomp) synchronises in
// ways ThreadSanitizer cannot see. Read only by TSan builds.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libgomp.so.1\n";
}

namespace vorla::test {
namespace {

// Gathers the port lines of the engine's trace in the order they arrive, cut down to the part a
// test can predict. The hook is a plain function, so the log travels as its context pointer.
struct TraceLog {
    std::vector<std::string> lines;
    static void hook(void* context, const char* text) {
        std::string line(text);
        // With position 0, rfind can match only at the start, which makes each call a prefix test.
        // Lines with other beginnings are dropped.
        if (line.rfind("Opened port", 0) != 0 && line.rfind("Closed port", 0) != 0 &&
            line.rfind("Recycle port", 0) != 0 && line.rfind("Cannot open port", 0) != 0) {
            return;
        }
        size_t cut = line.find(", HMIDIOUT:");
        // Index 24 lies inside the word DEVICE, past the earlier spaces, so the cut falls on the
        // first space after the number and "Cannot open port - DEVICE:9" keeps its 9.
        if (cut == std::string::npos && line.rfind("Cannot open port", 0) == 0) cut = line.find(' ', 24);
        if (cut != std::string::npos) line.erase(cut);
        static_cast<TraceLog*>(context)->lines.push_back(line);
    }
};

class PortExports : public ::testing::Test {
protected:
    PortExports() { setTraceHook(&TraceLog::hook, &log); }
    // The engine outlives the test (the library stays mapped): nothing may point back here.
    ~PortExports() override {
        // vorFinish traces the ports it closes, so the hook goes after it, while log still exists.
        finish();
        setTraceHook(nullptr, nullptr);
    }

    // Rewrites mode 0 in place as the only mode, one port per device in the given order. The table
    // pointer is fetched once and kept, so a test can change the ports between two vorInit calls.
    void setPorts(std::vector<uint16_t> devices) {
        if (!table) {
            ASSERT_EQ(setPointers(&table, &status), 0);
        }
        ModeRecord& mode = table->Modes[0];
        std::memset(&mode, 0, sizeof mode);
        std::strcpy(mode.Name, "Default");
        table->ModeCount = 1;
        mode.NumberOfPorts = static_cast<uint16_t>(devices.size());
        for (size_t i = 0; i < devices.size(); ++i) mode.Ports[i].DeviceID = devices[i];
    }

    std::vector<std::string> take() {
        std::vector<std::string> out;
        // The swap empties the log, so each call returns only the lines since the previous one.
        out.swap(log.lines);
        return out;
    }

    CaptureFolder capture;  // before the library is loaded
    ScratchFolder tmp;
    EngineLibrary lib{tmp.path()};
    TraceLog log;
    ModeTable* table = nullptr;
    StatusBlock* status = nullptr;

    // These initialisers read lib, so they must stay declared below it.
    decltype(&vorSetTraceHook) setTraceHook = lib.api().vorSetTraceHook;
    decltype(&vorSetPointers) setPointers = lib.api().vorSetPointers;
    decltype(&vorInit) init = lib.api().vorInit;
    decltype(&vorFinish) finish = lib.api().vorFinish;
    decltype(&vorGetLastError) lastError = lib.api().vorGetLastError;
    decltype(&vorMidiOutLongMsg) longMsg = lib.api().vorMidiOutLongMsg;
    decltype(&vorSetOption) setOption = lib.api().vorSetOption;
};

TEST_F(PortExports, InitRecyclesAcrossModesAndFinishCloses) {
    setPorts({1, 1, 2});
    ASSERT_EQ(init(), 0);
    // Device 1 is listed twice but opened once, so the three entries give two ports, with IDs 0
    // and 1.
    EXPECT_EQ(take(), (std::vector<std::string>{"Opened port - ID:0, DEVICE:1", "Opened port - ID:1, DEVICE:2"}));
    setPorts({2, kDeviceOff, 3});
    ASSERT_EQ(init(), 0);
    // Device 1 is no longer wanted and frees ID 0. Device 2 stays open under ID 1 although it is
    // now entry 0, and device 3 takes the freed ID.
    EXPECT_EQ(take(), (std::vector<std::string>{"Closed port - ID:0, DEVICE:1", "Recycle port - INDEX:0 ID:1 DEVICE:2",
                                                "Opened port - ID:0, DEVICE:3"}));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"Closed port - ID:0, DEVICE:3", "Closed port - ID:1, DEVICE:2"}));
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(PortExports, DeviceBeyondTheListIsError3WithNothingLeftOpen) {
    setPorts({0, 9});
    EXPECT_EQ(init(), 1);
    EXPECT_EQ(lastError(), 3u);
    // Device 0 was already open when device 9 failed, so vorInit closes it again and the later
    // vorFinish has nothing to trace.
    EXPECT_EQ(take(), (std::vector<std::string>{"Opened port - ID:0, DEVICE:0", "Cannot open port - DEVICE:9",
                                                "Closed port - ID:0, DEVICE:0"}));
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(PortExports, WithoutAModeTableTheMapperIsOpened) {
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"Opened port - ID:0, DEVICE:-1"}));
}

TEST_F(PortExports, LongMessageToAnythingButAnEntryDoesNothing) {
    setPorts({0});
    ASSERT_EQ(init(), 0);
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    alignas(16) uint8_t notAnEntry[8192] = {};
    longMsg(nullptr, gmOn, sizeof gmOn);
    longMsg(reinterpret_cast<CPortData*>(notAnEntry), gmOn, sizeof gmOn);
    longMsg(reinterpret_cast<CPortData*>(notAnEntry), nullptr, 0);
    for (int device = 0; device < 4; ++device) EXPECT_TRUE(readCapture(capture.path(), device).empty());
    // The buffer began as zeros, so a non-zero byte here means the engine wrote through a pointer
    // that is not one of its entries.
    for (uint8_t b : notAnEntry) ASSERT_EQ(b, 0);
}

TEST_F(PortExports, Options) {
    struct Case {
        const char* key;
        const char* value;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2", 0},
        {"gain", "0.7", 0},
        {"audio-driver", "pulseaudio", 0},
        {"mapper-device", "Capture 2", 0},
        {"gain", "eleven", -1},
        {"reverb", "1", -1},
        {nullptr, nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(setOption(c.key, c.value), c.result) << (c.key ? c.key : "(null)");
}

}  // namespace
}  // namespace vorla::test
