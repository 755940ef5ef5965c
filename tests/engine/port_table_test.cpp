// The port table on the capture devices: opening, sharing, recycling and closing entries,
// long messages and the setup senders' batch, and sends from two threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/device_list.h"
#include "engine/platform/midi_device.h"
#include "engine/playback/errors.h"
#include "engine/playback/port_table.h"
#include "engine/playback/trace.h"
#include "support/capture_log.h"

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;
// Applies modes to a PortTable, sends messages through it and checks what the devices received,
// what was traced and what the entries hold. A mode from modeWith goes to init, which gives ports
// on the same device one common entry; entryForPort then yields the entry that a send needs, and
// capturedBytes reads back what arrived. Sends have an effect only after a successful init. Two
// tests use ProbeDevice in place of the capture devices, to make preparations fail and to notice
// calls that overlap.
constexpr int kNone = -2;  // a port without an entry

ModeRecord modeWith(std::vector<uint16_t> devices) {
    ModeRecord mode{};
    mode.NumberOfPorts = static_cast<uint16_t>(devices.size());
    // The ports past the list get the mapper, which can be opened. A table that read beyond
    // NumberOfPorts would therefore open an additional entry, and the trace would show it.
    for (auto& port : mode.Ports) port.DeviceID = kDeviceMapper;
    for (size_t i = 0; i < devices.size(); ++i) mode.Ports[i].DeviceID = devices[i];
    return mode;
}

// The port texts of the trace; the handle of an "Opened port" line varies and is cut off.
struct TraceLog {
    std::vector<std::string> lines;
    static void hook(void* context, const char* text) {
        std::string line(text);
        size_t handle = line.find(", HMIDIOUT:");
        if (handle != std::string::npos) line.erase(handle);
        // The trace passes back the context given to setHook, which is the log itself, because a
        // static function has no object of its own.
        static_cast<TraceLog*>(context)->lines.push_back(line);
    }
};

// A system-exclusive message of `size` bytes whose body counts up from `seed`.
Bytes sysex(size_t size, uint8_t seed) {
    // The size must be at least 2, one byte for each end. The mask keeps the body below 0x80, as
    // MIDI demands of data bytes: sysex(5, 1) gives F0 02 03 04 F7.
    Bytes m(size);
    m.front() = 0xF0;
    for (size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<uint8_t>((seed + i) & 0x7F);
    m.back() = 0xF7;
    return m;
}

// Joins messages into one run of bytes, the form in which a flushed batch reaches the device as a
// single long message.
Bytes cat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PortTableTest : public ::testing::Test {
protected:
    // The constructor body runs after the members are built, so the log exists when its address is
    // handed over.
    PortTableTest() { trace.setHook(&TraceLog::hook, &log); }

    // Reads the whole log since the fixture was made, so a later check in a test lists the earlier
    // messages again.
    std::vector<Bytes> sent(int device) const { return capturedBytes(capture.path(), device); }

    CaptureFolder capture;  // before the list: the list reads VORLA_MIDI_CAPTURE
    DeviceList devices;
    Trace trace;
    TraceLog log;
    // Declared last because it refers to devices and trace: members are destroyed in reverse
    // order, so the table goes while both still exist.
    PortTable ports{devices, trace};
};

struct InitCase {
    const char* name;
    std::vector<std::vector<uint16_t>> modes;  // applied one after the other
    std::vector<int> portDevices;              // per port of the last mode: entry's device, or kNone
    std::vector<std::string> lastTraces;       // the port texts of the last vorInit
};

TEST_F(PortTableTest, InitOpensSharesRecyclesAndCloses) {
    // The traces also fix the order of work. Going from 0,1 to 1,2, device 1 stays in entry 1,
    // device 0 is closed, and the entry 0 this frees takes device 2, hence ID:0 in the last line.
    const std::vector<InitCase> cases = {
        {"two ports on one device share one entry", {{0, 0}}, {0, 0}, {"Opened port - ID:0, DEVICE:0"}},
        {"switching 0,1 to 1,2 keeps 1, closes 0, opens 2",
         {{0, 1}, {1, 2}},
         {1, 2},
         {"Closed port - ID:0, DEVICE:0", "Recycle port - INDEX:0 ID:1 DEVICE:1", "Opened port - ID:0, DEVICE:2"}},
        {"the same mode again recycles everything",
         {{0, 1}, {0, 1}},
         {0, 1},
         {"Recycle port - INDEX:0 ID:0 DEVICE:0", "Recycle port - INDEX:1 ID:1 DEVICE:1"}},
        {"a recycled device serving two ports is traced for each",
         {{3}, {3, 3}},
         {3, 3},
         {"Recycle port - INDEX:0 ID:0 DEVICE:3", "Recycle port - INDEX:1 ID:0 DEVICE:3"}},
        {"fewer ports close the devices left over",
         {{0, 1, 2, 3}, {3}},
         {3},
         {"Closed port - ID:0, DEVICE:0", "Closed port - ID:1, DEVICE:1", "Closed port - ID:2, DEVICE:2",
          "Recycle port - INDEX:0 ID:3 DEVICE:3"}},
        {"an off first port gets no entry", {{kDeviceOff, 0}}, {kNone, 0}, {"Opened port - ID:0, DEVICE:0"}},
        {"every value below -1 is off", {{0x8000, 0xFFF0, 1}}, {kNone, kNone, 1}, {"Opened port - ID:0, DEVICE:1"}},
        {"the mapper is an entry of its own",
         {{kDeviceMapper, 0}},
         {-1, 0},
         {"Opened port - ID:0, DEVICE:-1", "Opened port - ID:1, DEVICE:0"}},
        {"a mode without ports opens nothing", {{}}, {}, {}},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table, so that a device left open by the previous case is not recycled in
        // this one.
        ports.finish();
        for (const auto& devicesOfMode : c.modes) {
            // Cleared before each init, which also drops the closing lines of finish; just the
            // texts of the last mode are compared.
            log.lines.clear();
            ASSERT_EQ(ports.init(modeWith(devicesOfMode)), 0);
        }
        EXPECT_EQ(log.lines, c.lastTraces);
        // This holds for the mode without ports too: a successful init marks the table open even
        // when no device was needed.
        EXPECT_TRUE(ports.portsOpen());
        for (size_t i = 0; i < c.portDevices.size(); ++i) {
            CPortData* entry = ports.entryForPort(static_cast<int>(i));
            // An off port has a null entry, whereas the mapper has a real one with deviceId -1.
            // That is why kNone is -2.
            if (c.portDevices[i] == kNone) {
                EXPECT_EQ(entry, nullptr) << "port " << i;
                continue;
            }
            ASSERT_NE(entry, nullptr) << "port " << i;
            EXPECT_EQ(entry->deviceId, c.portDevices[i]) << "port " << i;
            EXPECT_EQ(entry->inUse, 1);
        }
        // modeWith put the mapper in these ports, yet they must have no entry because they lie
        // beyond NumberOfPorts.
        for (size_t i = c.portDevices.size(); i < 4; ++i) EXPECT_EQ(ports.entryForPort(static_cast<int>(i)), nullptr);
    }
}

TEST_F(PortTableTest, PortIndexFollowsTheLatestMode) {
    ASSERT_EQ(ports.init(modeWith({0, 1})), 0);
    // The first mode put device 0 in entry 0 and device 1 in entry 1. Now device 0 serves port 2,
    // so entry 0 stays where it is and its portIndex changes from 0 to 2. Entry numbers and port
    // numbers are independent.
    ASSERT_EQ(ports.init(modeWith({2, 1, 0})), 0);
    EXPECT_EQ(ports.entryForPort(0)->portIndex, 0);
    EXPECT_EQ(ports.entryForPort(1)->portIndex, 1);
    EXPECT_EQ(ports.entryForPort(2)->portIndex, 2);
    EXPECT_EQ(ports.entryForPort(2), &ports.entries()[0]);  // device 0 kept its entry
}

TEST_F(PortTableTest, SharedDeviceGetsAllSoundOffOnce) {
    ASSERT_EQ(ports.init(modeWith({1, 1, kDeviceOff})), 0);
    ports.allSoundOff();
    std::vector<Bytes> expected;
    // One message per channel, B0 78 00 up to BF 78 00. Two ports share device 1, so a loop over
    // ports instead of entries would give 32 messages instead of 16.
    for (uint8_t ch = 0; ch < 16; ++ch) expected.push_back({static_cast<uint8_t>(0xB0 | ch), 120, 0});
    EXPECT_EQ(sent(1), expected);
    EXPECT_TRUE(sent(0).empty());
}

TEST_F(PortTableTest, SwitchedModeSendsOnlyToItsDevices) {
    ASSERT_EQ(ports.init(modeWith({0, 1})), 0);
    ASSERT_EQ(ports.init(modeWith({1, 2})), 0);
    const uint8_t note[] = {0x90, 0x3C, 0x64};
    // Port 0 now means device 1 and port 1 means device 2. The same note through both shows that
    // the lookup follows the second mode and that device 0, now closed, gets nothing.
    ports.sendShort(ports.entryForPort(0), note, 3);
    ports.sendShort(ports.entryForPort(1), note, 3);
    EXPECT_TRUE(sent(0).empty());
    EXPECT_EQ(sent(1), (std::vector<Bytes>{{0x90, 0x3C, 0x64}}));
    EXPECT_EQ(sent(2), (std::vector<Bytes>{{0x90, 0x3C, 0x64}}));
}

TEST_F(PortTableTest, OffFirstPortSendsNowhere) {
    ASSERT_EQ(ports.init(modeWith({kDeviceOff, 0})), 0);
    const uint8_t first[] = {0x90, 0x40, 0x50};
    const uint8_t second[] = {0x91, 0x41, 0x51};
    // The entry is null here and the send drops the note. Entry 0 belongs to port 1, so using the
    // port number as an entry index would put this note on device 0.
    ports.sendShort(ports.entryForPort(0), first, 3);
    ports.sendShort(ports.entryForPort(1), second, 3);
    EXPECT_EQ(sent(0), (std::vector<Bytes>{{0x91, 0x41, 0x51}}));
    for (int device = 1; device < 4; ++device) EXPECT_TRUE(sent(device).empty()) << device;
}

TEST_F(PortTableTest, BatchOfThree200ByteMessagesArrivesAs400Then200) {
    ASSERT_EQ(ports.init(modeWith({0})), 0);
    Batch batch;
    const Bytes a = sysex(200, 1), b = sysex(200, 2), c = sysex(200, 3);
    batch.append(ports, a.data(), a.size());
    batch.append(ports, b.data(), b.size());
    // 200 + 200 = 400 stays under 500, so both messages are still held back.
    EXPECT_TRUE(sent(0).empty());
    batch.append(ports, c.data(), c.size());  // 600 would reach 500: the first two go
    EXPECT_EQ(sent(0), (std::vector<Bytes>{cat({a, b})}));
    EXPECT_EQ(batch.fill(), 200u);
    batch.flush(ports);
    EXPECT_EQ(sent(0), (std::vector<Bytes>{cat({a, b}), c}));
    EXPECT_EQ(batch.fill(), 0u);
    batch.flush(ports);  // empty: nothing more
    EXPECT_EQ(sent(0).size(), 2u);
}

TEST_F(PortTableTest, BatchEdges) {
    ASSERT_EQ(ports.init(modeWith({0})), 0);
    Batch batch;
    // The sizes lie around two limits. A batch gathers less than 500 bytes, and an entry's buffer
    // holds kLongBufferSize, which is 4000 as the traced length of 4001 below shows.
    const Bytes small = sysex(10, 4), big = sysex(1200, 5), huge = sysex(4001, 6), exact = sysex(499, 7);
    batch.append(ports, small.data(), small.size());
    batch.append(ports, big.data(), big.size());      // too big to gather: flush, then on its own
    batch.append(ports, huge.data(), huge.size());    // does not fit the entry either: refused
    batch.append(ports, exact.data(), exact.size());  // 499 stays under 500
    // The 10 bytes leave before the 1200, so a message that bypasses the batch does not overtake
    // those gathered earlier. The 499 are still waiting.
    EXPECT_EQ(sent(0), (std::vector<Bytes>{small, big}));
    EXPECT_EQ(batch.fill(), 499u);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Long message too long - ID:0, LENGTH:4001"),
              log.lines.end());
}

TEST_F(PortTableTest, BatchWithoutDeviceOnFirstEntryIsDropped) {
    ASSERT_EQ(ports.init(modeWith({kDeviceOff})), 0);
    Batch batch;
    const Bytes a = sysex(20, 1);
    batch.append(ports, a.data(), a.size());
    batch.flush(ports);
    // Without a first entry the flush gives the bytes up; they are not kept for a device opened
    // later.
    EXPECT_EQ(batch.fill(), 0u);
    for (int device = 0; device < 4; ++device) EXPECT_TRUE(sent(device).empty());
}

TEST_F(PortTableTest, LongMessages) {
    const Bytes gmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    ports.longMsg(&ports.entries()[0], gmOn.data(), 6);  // ports not open yet: nothing
    ASSERT_EQ(ports.init(modeWith({0})), 0);
    CPortData* entry = ports.firstEntry();
    ASSERT_NE(entry, nullptr);
    CPortData stranger;
    // One message fills the entry's buffer to the last byte, the other is a single byte longer and
    // is refused with a trace line.
    const Bytes full = sysex(kLongBufferSize, 9), over = sysex(kLongBufferSize + 1, 9);

    // Of the calls from here on, the first and the last reach the device. Those between break one
    // condition each: a zero length, a null entry, an entry outside the table, null data and a
    // message that is too long.
    ports.longMsg(entry, gmOn.data(), 6);
    ports.longMsg(entry, gmOn.data(), 0);
    ports.longMsg(nullptr, gmOn.data(), 6);
    ports.longMsg(&stranger, gmOn.data(), 6);
    ports.longMsg(entry, nullptr, 6);
    ports.longMsg(entry, over.data(), static_cast<uint16_t>(over.size()));
    ports.longMsg(entry, full.data(), static_cast<uint16_t>(full.size()));
    EXPECT_EQ(sent(0), (std::vector<Bytes>{gmOn, full}));
    // longMsg has finished with the buffer when it returns, whereas startLong leaves the message
    // pending.
    EXPECT_FALSE(ports.longPending());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Long message too long - ID:0, LENGTH:4001"),
              log.lines.end());
    // The buffer is still all zero, so a foreign entry is turned away before a byte is copied into
    // it.
    EXPECT_TRUE(std::all_of(stranger.buffer.begin(), stranger.buffer.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(PortTableTest, SequencerLongMessageIsPendingUntilWaitedFor) {
    ASSERT_EQ(ports.init(modeWith({kDeviceOff, 2})), 0);
    CPortData* entry = ports.entryForPort(1);
    const uint8_t head[] = {0xF0};
    const Bytes body = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    // Head and body are joined into one message. The body comes without its F0, which is why the
    // head supplies it.
    ASSERT_TRUE(ports.startLong(entry, head, 1, body.data(), body.size()));
    EXPECT_TRUE(ports.longPending());
    ports.waitPending();
    EXPECT_FALSE(ports.longPending());
    // The limit counts head and body together: 1 + 4000 is one byte too many, although the body
    // alone would fit.
    const Bytes tooLong(kLongBufferSize, 0x01);
    EXPECT_FALSE(ports.startLong(entry, head, 1, tooLong.data(), tooLong.size()));
    EXPECT_FALSE(ports.startLong(ports.entryForPort(0), head, 1, body.data(), body.size()));
    ASSERT_TRUE(ports.startLong(entry, nullptr, 0, body.data(), body.size()));  // an F7 event: data alone
    ports.waitPending();
    EXPECT_EQ(sent(2), (std::vector<Bytes>{cat({{0xF0}, body}), body}));
}

TEST_F(PortTableTest, DeviceBeyondTheListFailsWithNothingLeftOpen) {
    struct Case {
        const char* name;
        std::vector<uint16_t> mode;
    };
    // With {0, 9} device 0 is accepted before device 9 fails, so init must also undo what the same
    // call has opened. 0x7FFF is the highest value that is not negative as a signed 16-bit number,
    // so it counts as a device and not as off.
    const std::vector<Case> cases = {
        {"only port", {7}},
        {"after an opened device", {0, 9}},
        {"far beyond", {0x7FFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failing mode starts from a table with device 1 open, so the checks below also show
        // that this older entry is closed.
        ASSERT_EQ(ports.init(modeWith({1})), 0);  // something open from before
        EXPECT_EQ(ports.init(modeWith(c.mode)), 1);
        EXPECT_EQ(ports.error(), kErrDevice);
        EXPECT_FALSE(ports.portsOpen());
        for (const CPortData& entry : ports.entries()) {
            EXPECT_EQ(entry.inUse, 0);
            EXPECT_EQ(entry.device, nullptr);
        }
        for (int p = 0; p < 4; ++p) EXPECT_EQ(ports.entryForPort(p), nullptr);
        EXPECT_EQ(ports.firstEntry(), nullptr);
    }
    EXPECT_NE(ports.lastDiagnostic().find("no MIDI output device"), std::string::npos);
    EXPECT_EQ(ports.init(modeWith({1})), 0);  // and it recovers
    // A successful init clears the error number left by the failed one.
    EXPECT_EQ(ports.error(), 0u);
}

TEST_F(PortTableTest, FinishClosesEveryEntry) {
    ASSERT_EQ(ports.init(modeWith({0, 1, 1})), 0);
    log.lines.clear();
    ports.finish();
    // Three ports but two closing lines, because ports 1 and 2 share an entry. The second finish
    // finds nothing open and traces nothing.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Closed port - ID:0, DEVICE:0", "Closed port - ID:1, DEVICE:1"}));
    EXPECT_FALSE(ports.portsOpen());
    for (int p = 0; p < 4; ++p) EXPECT_EQ(ports.entryForPort(p), nullptr);
    log.lines.clear();
    ports.finish();
    EXPECT_TRUE(log.lines.empty());
}

// A device that records how it was used, for what the capture devices cannot fail at.
struct Probe {
    // The counters live outside the device, so they can be read after a failed init has let the
    // device go. They are atomic because two threads enter the device in the concurrency test.
    std::atomic<int> prepares{0};
    int failPrepares = 0;  // the first n preparations fail
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> messages{0};
};

class ProbeDevice final : public MidiOutDevice {
public:
    explicit ProbeDevice(Probe& probe) : probe_(probe) {}
    bool sendShort(const uint8_t*, size_t) noexcept override { return enter(); }
    bool sendLong(const uint8_t*, size_t) noexcept override { return enter(); }
    // Counts first and compares afterwards: with failPrepares at 3, calls 1 to 3 answer false and
    // call 4 answers true.
    bool prepareLong(const uint8_t*, size_t) noexcept override { return ++probe_.prepares > probe_.failPrepares; }

private:
    bool enter() noexcept {
        // fetch_add returns the count from before this call. Anything but 0 means that another
        // thread is still between here and the fetch_sub below.
        if (probe_.inside.fetch_add(1) != 0) probe_.overlapped = true;
        // Gives the other thread a chance to run while this one is inside, which makes a missing
        // lock far more likely to show.
        std::this_thread::yield();
        ++probe_.messages;
        probe_.inside.fetch_sub(1);
        return true;
    }
    Probe& probe_;
};

TEST(PortTableOpen, FailuresAndPrepareRetries) {
    struct Case {
        const char* name;
        bool opens;
        int failPrepares;
        int32_t result;
        uint32_t error;
        int prepares;
    };
    // Preparation is tried at most 100 times: 99 failures still end in an open port, 100 end in
    // kErrPrepareHeader without another try. A device that refuses to open is not prepared at all.
    const std::vector<Case> cases = {
        {"opens at the first preparation", true, 0, 0, kErrNone, 1},
        {"opens after failed preparations", true, 3, 0, kErrNone, 4},
        {"opens at the 100th try", true, 99, 0, kErrNone, 100},
        {"100 failed preparations", true, 100, 1, kErrPrepareHeader, 100},
        {"the device refuses to open", false, 0, 1, kErrDevice, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.failPrepares = c.failPrepares;
        DeviceList devices({{"Probe",
                             [&]() -> std::unique_ptr<MidiOutDevice> {
                                 // A null device stands for a refused opening. The lambda names
                                 // its return type because nullptr and the unique_ptr below would
                                 // not deduce to one.
                                 if (!c.opens) return nullptr;
                                 return std::make_unique<ProbeDevice>(probe);
                             }}},
                           0);
        Trace trace;
        PortTable ports(devices, trace);
        EXPECT_EQ(ports.init(modeWith({0})), c.result);
        EXPECT_EQ(ports.error(), c.error);
        EXPECT_EQ(probe.prepares.load(), c.prepares);
        // After a failure the entry must be free again and hold no device, even if the opening
        // itself had worked.
        EXPECT_EQ(ports.entries()[0].inUse, c.result == 0 ? 1 : 0);
        EXPECT_EQ(ports.entries()[0].device != nullptr, c.result == 0);
    }
}

// The timer thread sends notes while an export sends long messages to the same device.
TEST(PortTableConcurrency, SendsToOneDeviceAreSerialised) {
    Probe probe;
    DeviceList devices({{"Probe", [&] { return std::make_unique<ProbeDevice>(probe); }}}, 0);
    Trace trace;
    PortTable ports(devices, trace);
    ASSERT_EQ(ports.init(modeWith({0, 0})), 0);
    constexpr int kNotes = 3000, kLongs = 300;
    std::thread timer([&] {
        const uint8_t note[] = {0x90, 0x3C, 0x64};
        // i & 1 alternates between ports 0 and 1, which share one entry, so both threads compete
        // for the same device.
        for (int i = 0; i < kNotes; ++i) ports.sendShort(ports.entryForPort(i & 1), note, 3);
    });
    const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    for (int i = 0; i < kLongs; ++i) ports.longMsg(ports.firstEntry(), gsReset.data(), gsReset.size());
    // Joined first, so that allSoundOff and the checks run after the last note has been sent.
    timer.join();
    ports.allSoundOff();
    EXPECT_FALSE(probe.overlapped.load());
    // 3000 notes, 300 long messages and 16 messages from allSoundOff, one per channel because the
    // device is shared, make 3316.
    EXPECT_EQ(probe.messages.load(), kNotes + kLongs + 16);
}

// The same on the capture device: every line arrives whole.
TEST_F(PortTableTest, ConcurrentSendsLogWholeLines) {
    ASSERT_EQ(ports.init(modeWith({0, kDeviceMapper})), 0);  // the mapper writes Capture 0's log too
    constexpr int kNotes = 500, kLongs = 100;
    const Bytes reset = sysex(300, 3);
    std::thread timer([&] {
        const uint8_t note[] = {0x90, 0x3C, 0x64};
        // Here the ports have different entries that write to one log, so a lock per entry would
        // not be enough to keep the lines whole.
        for (int i = 0; i < kNotes; ++i) ports.sendShort(ports.entryForPort(i & 1), note, 3);
    });
    for (int i = 0; i < kLongs; ++i) ports.longMsg(ports.entryForPort(0), reset.data(), reset.size());
    timer.join();
    int notes = 0, longs = 0;
    for (const Bytes& m : sent(0)) {
        if (m == Bytes{0x90, 0x3C, 0x64}) ++notes;
        if (m == reset) ++longs;
    }
    EXPECT_EQ(notes, kNotes);
    EXPECT_EQ(longs, kLongs);
    // The total must be exactly 600. Together with the two counts it rules out a torn or
    // additional line, which would match neither message.
    EXPECT_EQ(sent(0).size(), static_cast<size_t>(kNotes + kLongs));
}

}  // namespace
}  // namespace vorla::test
