// CM6 and GSD files sent through the port table's first entry onto a capture device: the
// messages in order, gathered into long messages of under 500 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/formats/setup_senders.h"
#include "engine/platform/device_list.h"
#include "engine/playback/engine_load.h"
#include "engine/playback/port_table.h"
#include "engine/playback/trace.h"
#include "support/capture_log.h"

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes a file whose bytes count upward, lets a sender turn it into messages that a port batch
// sink puts on a capture device, and compares that device's log with batches predicted from the
// message builder. The fixture's byte copy links the two sides: writeOffsets fills it, and the
// expected messages are built from it afterwards. The port table has to be initialised from the
// mode before a sink is made on it.
class SetupCapture : public ::testing::Test {
protected:
    SetupCapture() {
        mode.NumberOfPorts = 1;
        for (auto& p : mode.Ports) p.DeviceID = kDeviceOff;
        mode.Ports[0].DeviceID = 1;  // Capture 1 sits in the table's first entry
    }
    ~SetupCapture() override { std::filesystem::remove(file); }

    std::string writeOffsets(size_t size) {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i);
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before a sender opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(size));
        bytes = b;
        return file;
    }

    // Splits the messages as the batch must: a long message is sent before the one that would
    // bring it to 500 bytes or more.
    static std::vector<Bytes> expectedBatches(const std::vector<SetupMessage>& messages) {
        std::vector<Bytes> batches(1);
        for (const auto& m : messages) {
            // A cm6 example: 33 bytes plus 266 make 299 and stay together, but another 266 would
            // make 565, so a new batch starts.
            if (batches.back().size() + m.size() >= 500) batches.emplace_back();
            batches.back().insert(batches.back().end(), m.begin(), m.end());
        }
        // With no messages the initial empty batch is dropped, so the result is an empty list.
        if (batches.back().empty()) batches.pop_back();
        return batches;
    }

    CaptureFolder capture;
    DeviceList devices;
    Trace trace;
    // Built from devices and trace, so it must stay declared after them: members are initialised
    // in declaration order.
    PortTable ports{devices, trace};
    ModeRecord mode{};
    std::string file = (std::filesystem::temp_directory_path() / ("setup-" + std::to_string(getpid()))).string();
    Bytes bytes;
};

TEST_F(SetupCapture, Cm6AndGsdArriveInBatchesUnder500Bytes) {
    struct Case {
        const char* name;
        size_t size;
        bool (*send)(const std::string&, SetupSink&, const SetupWait&);
        std::vector<SetupMessage> (*build)(const uint8_t*, size_t);
    } cases[] = {
        {"cm6", kCm6FileSize, &sendCm6File, &cm6Messages},
        {"gsd", kGsdFileSize, &sendGsdFile, &gsdMessages},
        {"short cm6", 0x0A34 + 100, &sendCm6File, &cm6Messages},
    };
    ASSERT_EQ(ports.init(mode), 0);
    // The capture log grows across the three cases, so this count marks where the current case's
    // messages begin.
    size_t logged = 0;
    for (const auto& c : cases) {
        PortBatchSink sink(ports);
        int waits = 0;
        // The callback checks the requested 50 ms but does not sleep, so the test loses no time.
        ASSERT_TRUE(c.send(writeOffsets(c.size), sink, [&](std::chrono::milliseconds d) {
            EXPECT_EQ(d.count(), 50);
            ++waits;
        }));
        EXPECT_EQ(waits, 1);
        auto all = capturedBytes(capture.path(), 1);
        std::vector<Bytes> got(all.begin() + static_cast<long>(logged), all.end());
        logged = all.size();
        auto expected = expectedBatches(c.build(bytes.data(), bytes.size()));
        ASSERT_EQ(got.size(), expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_LT(got[i].size(), 500u) << c.name << " batch " << i;
            EXPECT_EQ(got[i], expected[i]) << c.name << " batch " << i;
        }
    }
    // Nothing went to the other devices.
    EXPECT_TRUE(capturedBytes(capture.path(), 0).empty());
}

TEST_F(SetupCapture, NothingIsSentWithoutAFile) {
    ASSERT_EQ(ports.init(mode), 0);
    PortBatchSink sink(ports);
    EXPECT_FALSE(sendGsdFile(file + ".missing", sink, nullptr));
    EXPECT_TRUE(capturedBytes(capture.path(), 1).empty());
}

}  // namespace
}  // namespace vorla::test
