// The data-set messages built from .cm6 and .gsd files whose bytes are their own offsets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/formats/setup_senders.h"

namespace vorla {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds setup files in memory whose bytes equal their own offsets modulo 256, runs the message
// builders over them and compares the result with messages put together here from tables of
// offsets and addresses. A data byte thus tells its file position modulo 256, which makes a
// shifted block visible. The expected side frames address and data with its own checksum, apart
// from the code under test. The last test writes a file to disk and records the order of wait,
// appends and flush.
Bytes offsetFixture(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

// Picks the value that brings the sum to a multiple of 128. For 40 00 00 20 21 22 23 the sum is
// 198, 198 mod 128 is 70, and 128 - 70 = 58 = 0x3A. The outer modulo turns 128 into 0 when the sum
// is already a multiple, which keeps the result within seven bits.
uint8_t rolandSum(const Bytes& addressAndData) {
    unsigned sum = 0;
    for (uint8_t v : addressAndData) sum += v;
    return static_cast<uint8_t>((128 - sum % 128) % 128);
}

// F0 41 10 model 12, the address and data, the sum, F7.
Bytes dataSet(uint8_t model, const Bytes& addressAndData) {
    Bytes m = {0xF0, 0x41, 0x10, model, 0x12};
    m.insert(m.end(), addressAndData.begin(), addressAndData.end());
    m.push_back(rolandSum(addressAndData));
    m.push_back(0xF7);
    return m;
}

struct Cm6Row {
    size_t offset, count;
    uint8_t a1, a2, a3;
};

// Rows stand in sending order, which differs from file order: the blocks from 0x0E34 go out before
// those at 0x0130. They add up to 1 + 64 + 3 + 8 + 8 + 1 + 16 + 1 = 102 messages.
std::vector<Cm6Row> expectedCm6Rows() {
    std::vector<Cm6Row> rows = {{0x0080, 23, 0x10, 0x00, 0x00}};
    // 256 bytes are two steps of 128 in a seven-bit address, so the middle byte goes up by 2; the
    // last block, i = 63, has 0x7E there and ends at 0x4E34.
    for (uint8_t i = 0; i < 64; ++i) rows.push_back({0x0E34 + 256u * i, 256, 0x08, uint8_t(2 * i), 0x00});
    rows.push_back({0x0130, 256, 0x03, 0x01, 0x10});
    rows.push_back({0x0230, 84, 0x03, 0x03, 0x10});
    rows.push_back({0x00A0, 144, 0x03, 0x00, 0x00});
    // Address k is 246 x k split into seven-bit halves: 246 = 1 x 128 + 118 gives 01 76, and 7 x
    // 246 = 1722 = 13 x 128 + 58 gives 0D 3A.
    const uint8_t patchMemory[8][2] = {{0x00, 0x00}, {0x01, 0x76}, {0x03, 0x6C}, {0x05, 0x62},
                                       {0x07, 0x58}, {0x09, 0x4E}, {0x0B, 0x44}, {0x0D, 0x3A}};
    for (size_t k = 0; k < 8; ++k) rows.push_back({0x0284 + 246 * k, 246, 0x04, patchMemory[k][0], patchMemory[k][1]});
    for (uint8_t i = 0; i < 8; ++i) rows.push_back({0x0A34 + 128u * i, 128, 0x05, i, 0x00});
    rows.push_back({0x4E34, 189, 0x50, 0x00, 0x00});
    const uint8_t pcm[16][2] = {{0x00, 0x00}, {0x01, 0x18}, {0x02, 0x30}, {0x03, 0x48}, {0x04, 0x60}, {0x05, 0x78},
                                {0x07, 0x10}, {0x08, 0x28}, {0x09, 0x40}, {0x0A, 0x58}, {0x0B, 0x70}, {0x0D, 0x08},
                                {0x0E, 0x20}, {0x0F, 0x38}, {0x10, 0x50}, {0x11, 0x68}};
    for (size_t k = 0; k < 16; ++k) rows.push_back({0x4EB2 + 152 * k, 152, 0x51, pcm[k][0], pcm[k][1]});
    rows.push_back({0x5832, 17, 0x52, 0x00, 0x00});
    return rows;
}

TEST(SetupSenderMessages, Cm6BlocksInOrderWithTheirAddresses) {
    Bytes file = offsetFixture(kCm6FileSize);
    auto messages = cm6Messages(file.data(), file.size());
    auto rows = expectedCm6Rows();
    ASSERT_EQ(messages.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Bytes body = {rows[i].a1, rows[i].a2, rows[i].a3};
        body.insert(body.end(), file.begin() + rows[i].offset, file.begin() + rows[i].offset + rows[i].count);
        EXPECT_EQ(messages[i], dataSet(0x16, body)) << "block " << i;
    }
    // The first one written out: system area from 0x80, sum of 10+00+00+80..96 = 0x0C8D -> 0x73.
    ASSERT_EQ(messages[0].size(), 33u);
    EXPECT_EQ(messages[0][8], 0x80);
    EXPECT_EQ(messages[0][30], 0x96);
    EXPECT_EQ(messages[0][31], 0x73);
}

TEST(SetupSenderMessages, ShortFilesSendOnlyTheBlocksTheyHold) {
    // A block counts only when the file reaches its end. Up to 0x4E34 that makes 1 + 64 + 3 + 8 +
    // 8 = 84, and a file one byte short of the full size loses just the last block.
    struct Case {
        size_t cm6Size, cm6Messages;
    } cases[] = {
        {0, 0},
        {0x0080 + 22, 0},  // the first block lacks its last byte
        {0x0080 + 23, 1},
        {0x4E34, 84},  // everything before the PCM part
        {kCm6FileSize - 1, 101},
        {kCm6FileSize + 500, 102},  // bytes past the known size are not read
    };
    for (const auto& c : cases) {
        Bytes file = offsetFixture(c.cm6Size);
        auto messages = cm6Messages(file.data(), file.size());
        EXPECT_EQ(messages.size(), c.cm6Messages) << c.cm6Size;
        // Whatever is sent is the same as for the whole file.
        Bytes whole = offsetFixture(kCm6FileSize);
        auto all = cm6Messages(whole.data(), whole.size());
        auto rows = expectedCm6Rows();
        size_t next = 0;
        // Blocks missing from a short file can lie in the middle of the sending order, so i walks
        // the full list while next moves on only for blocks that fit.
        for (size_t i = 0; i < rows.size() && next < messages.size(); ++i) {
            if (rows[i].offset + rows[i].count <= c.cm6Size) {
                EXPECT_EQ(messages[next++], all[i]);
            }
        }
    }
}

// High half first: 0x36 becomes 03 06. Both halves stay below 0x80, as data bytes inside an
// exclusive message must.
Bytes nib(uint8_t v) { return {uint8_t(v >> 4), uint8_t(v & 15)}; }

TEST(SetupSenderMessages, GsdSystemAndEffectMessages) {
    Bytes file = offsetFixture(kGsdFileSize);
    auto m = gsdMessages(file.data(), file.size());
    // 19 system and effect messages at 0 to 18, two for each of 16 parts at 19 to 50, 16 for the
    // drum maps at 51 to 66, and the voice reserve at 67.
    ASSERT_EQ(m.size(), 19u + 32u + 16u + 1u);
    EXPECT_EQ(m[0], (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x00, 0x20, 0x21, 0x22, 0x23, 0x3A, 0xF7}));
    EXPECT_EQ(m[1], dataSet(0x42, {0x40, 0x00, 0x04, 0x24}));
    EXPECT_EQ(m[2], dataSet(0x42, {0x40, 0x00, 0x05, 0x25}));
    EXPECT_EQ(m[3], dataSet(0x42, {0x40, 0x00, 0x06, 0x26}));
    for (uint8_t i = 0; i < 7; ++i)
        EXPECT_EQ(m[4 + i], dataSet(0x42, {0x40, 0x01, uint8_t(0x30 + i), uint8_t(0x27 + i)}));
    for (uint8_t i = 0; i < 8; ++i)
        EXPECT_EQ(m[11 + i], dataSet(0x42, {0x40, 0x01, uint8_t(0x38 + i), uint8_t(0x2E + i)}));
}

TEST(SetupSenderMessages, GsdPartRecordsInNibbles) {
    Bytes file = offsetFixture(kGsdFileSize);
    auto m = gsdMessages(file.data(), file.size());
    ASSERT_EQ(m.size(), 68u);
    // Record i goes to block b (records 0..8 -> 1..9, 9 -> 0, 10..15 -> 10..15), address 48 a2 a3
    // from b x 224 + 144, the second half to a2 + 1.
    const uint8_t address[16][2] = {{0x02, 0x70}, {0x04, 0x50}, {0x06, 0x30}, {0x08, 0x10}, {0x09, 0x70}, {0x0B, 0x50},
                                    {0x0D, 0x30}, {0x0F, 0x10}, {0x10, 0x70}, {0x01, 0x10}, {0x12, 0x50}, {0x14, 0x30},
                                    {0x16, 0x10}, {0x17, 0x70}, {0x19, 0x50}, {0x1B, 0x30}};
    // Record 0 goes to block 1: 224 + 144 = 368 = 2 x 128 + 112, hence 02 70. Adding 1 to the
    // middle byte moves the second half 128 bytes on, right behind the 128 data bytes of the
    // first.
    for (size_t i = 0; i < 16; ++i) {
        const Bytes& first = m[19 + 2 * i];
        const Bytes& second = m[20 + 2 * i];
        ASSERT_EQ(first.size(), 8u + 128u + 2u) << i;
        ASSERT_EQ(second.size(), 8u + 96u + 2u) << i;
        EXPECT_EQ(Bytes(first.begin() + 5, first.begin() + 8), (Bytes{0x48, address[i][0], address[i][1]})) << i;
        EXPECT_EQ(Bytes(second.begin() + 5, second.begin() + 8),
                  (Bytes{0x48, uint8_t(address[i][0] + 1), address[i][1]}))
            << i;
        EXPECT_EQ(first, dataSet(0x42, Bytes(first.begin() + 5, first.end() - 2))) << "checksum " << i;
        EXPECT_EQ(second, dataSet(0x42, Bytes(second.begin() + 5, second.end() - 2))) << "checksum " << i;
    }

    // Record 0 at 0x36 spelled out: r[k] = 0x36 + k.
    auto r = [](size_t k) { return uint8_t(0x36 + k); };
    Bytes data;
    auto add = [&](const Bytes& b) { data.insert(data.end(), b.begin(), b.end()); };
    auto nibs = [&](size_t from, size_t to) {
        for (size_t k = from; k <= to; ++k) add(nib(r(k)));
    };
    add(nib(r(0)));
    add(nib(r(1)));
    add({0x0F, 0x0F, 0x0F, 0x0F});
    add(nib(r(2)));
    add({0x00});  // r[0x13] = 0x49 and r[0x15] = 0x4B set no flag
    add({r(0x14)});
    add(nib(r(0x16)));
    add({r(0x17), r(0x18)});
    for (size_t k : {0x19, 0x1C, 0x1A, 0x1B, 0x1D, 0x1E}) add(nib(r(k)));
    nibs(0x21, 0x2A);
    add({0, 0, 0, 0});
    nibs(0x2B, 0x36);
    add(nib(r(0x1F)));
    add(nib(r(0x20)));
    nibs(0x37, 0x39);
    add({0, 0});
    nibs(0x3A, 0x44);
    add({0, 0});
    nibs(0x45, 0x4C);
    EXPECT_EQ(Bytes(m[19].begin() + 8, m[19].end() - 2), data);
    EXPECT_EQ(Bytes(m[19].begin() + 8, m[19].begin() + 16), (Bytes{0x03, 0x06, 0x03, 0x07, 0x0F, 0x0F, 0x0F, 0x0F}));

    data.clear();
    nibs(0x4D, 0x50);
    add({0x04, 0x00});
    nibs(0x51, 0x5B);
    add({0x04, 0x00});
    nibs(0x5C, 0x65);
    add({0, 0});
    nibs(0x66, 0x70);
    add({0, 0});
    // The record ends one byte later, at 0x79; that byte travels in the voice reserve message
    // instead.
    nibs(0x71, 0x78);
    EXPECT_EQ(Bytes(m[20].begin() + 8, m[20].end() - 2), data);
}

TEST(SetupSenderMessages, GsdPartModeFlags) {
    // Exact values set the bits: r13 = 1 gives 0x08, r15 = 1 gives 0x03 and r15 = 2 gives 0x05,
    // combined as in 0x08 | 0x05 = 0x0D. The last row shows that 2 and 3 are not read as bit
    // masks.
    struct Case {
        uint8_t r13, r15, flags;
    } cases[] = {{0, 0, 0x00}, {1, 0, 0x08}, {0, 1, 0x03}, {0, 2, 0x05}, {1, 1, 0x0B}, {1, 2, 0x0D}, {2, 3, 0x00}};
    for (const auto& c : cases) {
        Bytes file = offsetFixture(kGsdFileSize);
        file[0x36 + 0x13] = c.r13;
        file[0x36 + 0x15] = c.r15;
        auto m = gsdMessages(file.data(), file.size());
        EXPECT_EQ(m[19][8 + 10], c.flags) << int(c.r13) << "/" << int(c.r15);
    }
}

TEST(SetupSenderMessages, GsdDrumMapsAndVoiceReserve) {
    Bytes file = offsetFixture(kGsdFileSize);
    auto m = gsdMessages(file.data(), file.size());
    ASSERT_EQ(m.size(), 68u);
    struct Map {
        size_t offset;
        uint8_t base;
    } maps[] = {{0x7D6, 0x02}, {0x922, 0x12}};
    // Parameter k uses two neighbouring addresses: with base 0x12, parameter 1 goes to 0x16 and
    // 0x17. Steps 2 and 3 are not used.
    const uint8_t lowStep[4] = {0, 4, 6, 8}, highStep[4] = {1, 5, 7, 9};
    size_t at = 51;
    for (const auto& map : maps) {
        // A map holds four bytes per note, so byte k of successive notes lies 4 apart. Both
        // messages carry 128 data bytes: 54 zeros plus 37 notes of two nibbles, then 45 notes of
        // two nibbles plus 38 zeros.
        for (size_t k = 0; k < 4; ++k) {
            Bytes a = {0x49, uint8_t(map.base + lowStep[k]), 0x00};
            a.insert(a.end(), 54, 0);
            for (size_t note = 0; note <= 36; ++note) {
                Bytes n = nib(file[map.offset + 4 * note + k]);
                a.insert(a.end(), n.begin(), n.end());
            }
            Bytes b = {0x49, uint8_t(map.base + highStep[k]), 0x00};
            for (size_t note = 37; note <= 81; ++note) {
                Bytes n = nib(file[map.offset + 4 * note + k]);
                b.insert(b.end(), n.begin(), n.end());
            }
            b.insert(b.end(), 38, 0);
            EXPECT_EQ(m[at++], dataSet(0x42, a)) << map.offset << " k " << k;
            EXPECT_EQ(m[at++], dataSet(0x42, b)) << map.offset << " k " << k;
        }
    }
    // Map 1, parameter 0: note 0 is 0x7D6 (0D 06 after the zeros), note 37 is 0x86A (06 0A).
    EXPECT_EQ(m[51][8 + 54], 0x0D);
    EXPECT_EQ(m[51][8 + 55], 0x06);
    EXPECT_EQ(m[52][8], 0x06);
    EXPECT_EQ(m[52][9], 0x0A);

    // Voice reserve: the last byte of each part record, block 0 (record 9) first.
    Bytes reserve = {0x40, 0x01, 0x10};
    const int recordOfBlock[16] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    for (int record : recordOfBlock) reserve.push_back(uint8_t(0x36 + 122 * record + 0x79));
    EXPECT_EQ(m[67], dataSet(0x42, reserve));
    EXPECT_EQ(m[67][8], 0xF9);  // 0x36 + 122 x 9 + 0x79 = 0x4F9
    EXPECT_EQ(m[67][9], 0xAF);
}

TEST(SetupSenderMessages, ShortGsdFilesSendOnlyWholeMessages) {
    // The first message needs the bytes 0x20 to 0x23, so 0x24 is the smallest size that yields
    // one. For map 2, parameter 1 would need one byte more than the row gives.
    struct Case {
        size_t size, messages;
    } cases[] = {
        {0, 0},
        {0x23, 0},
        {0x24, 1},
        {0x36, 19},
        {0x7D5, 51},                // record 15 complete but for its voice reserve byte
        {0x7D6, 52},                // voice reserve too, no drum map
        {0x922 + 145, 52 + 8 + 1},  // of map 2 only parameter 0's first message (up to 0x922 + 144)
        {kGsdFileSize, 68},
    };
    for (const auto& c : cases) {
        Bytes file = offsetFixture(c.size);
        EXPECT_EQ(gsdMessages(file.data(), file.size()).size(), c.messages) << c.size;
    }
}

class Recorder : public SetupSink {
public:
    void append(const uint8_t* bytes, size_t count) noexcept override {
        events.push_back("append");
        messages.emplace_back(bytes, bytes + count);
    }
    void flush() noexcept override { events.push_back("flush"); }
    std::vector<std::string> events;
    std::vector<Bytes> messages;
};

TEST(SetupSenderMessages, SendingWaitsFirstAndFlushesLast) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("senders-" + std::to_string(getpid()) + ".gsd")).string();
    Bytes file = offsetFixture(kGsdFileSize);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    Recorder sink;
    // Waits go into the sink's own list, so their place among appends and flushes can be checked.
    auto wait = [&](std::chrono::milliseconds d) { sink.events.push_back("wait " + std::to_string(d.count())); };
    ASSERT_TRUE(sendGsdFile(path, sink, wait));
    // One wait, 68 appends and one flush.
    ASSERT_EQ(sink.events.size(), 70u);
    EXPECT_EQ(sink.events.front(), "wait 50");
    EXPECT_EQ(sink.events.back(), "flush");
    EXPECT_EQ(sink.messages, gsdMessages(file.data(), file.size()));
    std::remove(path.c_str());

    // The file has just been removed, so the sender must return false without touching the sink.
    Recorder none;
    EXPECT_FALSE(sendCm6File(path, none, wait));
    EXPECT_TRUE(none.events.empty());
}

}  // namespace
}  // namespace vorla
