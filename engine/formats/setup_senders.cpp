/*
 * Turns the bytes of a .cm6 or .gsd file into a fixed series of Roland data-set messages and hands
 * them to a sink. The .cm6 path copies blocks straight from the file to the addresses in a table,
 * while the .gsd path rearranges the bytes, splits many of them into nibbles and puts constants
 * between them. Both builders leave out a message whose bytes the file doesn't hold and keep the
 * rest in order. The shared sender reads the file, builds the whole list, waits, then appends the
 * messages and flushes once.
 */
#include "engine/formats/setup_senders.h"

#include <array>

#include "engine/formats/song_source.h"

namespace vorla {
namespace {

constexpr uint8_t kCm6Model = 0x16;
constexpr uint8_t kGsdModel = 0x42;
constexpr auto kSetupWait = std::chrono::milliseconds(50);

// Each address byte carries 7 bits, so adding to an address carries at 128, not 256: 256 bytes
// further on is a2 + 2.
struct Address {
    uint8_t a1, a2, a3;
};

// One block of a .cm6 file: count bytes from offset, to the address.
struct Cm6Block {
    size_t offset;
    size_t count;
    Address address;
};

// The order of the blocks is the order the module expects them in.
std::vector<Cm6Block> cm6Blocks() {
    std::vector<Cm6Block> blocks;
    blocks.push_back({0x0080, 23, {0x10, 0x00, 0x00}});  // system area
    // A timbre takes 256 bytes, two steps of a2, so i = 63 gives a2 = 126, still a 7-bit value.
    for (uint8_t i = 0; i < 64; ++i)
        blocks.push_back({0x0E34 + 256u * i, 256, {0x08, uint8_t(2 * i), 0x00}});  // timbres
    blocks.push_back({0x0130, 256, {0x03, 0x01, 0x10}});                           // rhythm setup
    blocks.push_back({0x0230, 84, {0x03, 0x03, 0x10}});
    blocks.push_back({0x00A0, 144, {0x03, 0x00, 0x00}});  // patch temporary area
    // Each address is 246 bytes after the last, carried at 128: 246 = 1 * 128 + 0x76, and 492 = 3
    // * 128 + 0x6C.
    static constexpr std::array<Address, 8> kPatchMemory = {{
        {0x04, 0x00, 0x00},
        {0x04, 0x01, 0x76},
        {0x04, 0x03, 0x6C},
        {0x04, 0x05, 0x62},
        {0x04, 0x07, 0x58},
        {0x04, 0x09, 0x4E},
        {0x04, 0x0B, 0x44},
        {0x04, 0x0D, 0x3A},
    }};
    for (size_t k = 0; k < kPatchMemory.size(); ++k) blocks.push_back({0x0284 + 246 * k, 246, kPatchMemory[k]});
    for (uint8_t i = 0; i < 8; ++i) blocks.push_back({0x0A34 + 128u * i, 128, {0x05, i, 0x00}});
    blocks.push_back({0x4E34, 189, {0x50, 0x00, 0x00}});  // PCM part
    // The step here is 152 = 1 * 128 + 0x18. At k = 6 the low byte carries once more (912 = 7 *
    // 128 + 0x10), which is why a2 goes from 5 to 7.
    static constexpr std::array<Address, 16> kPcmPatches = {{
        {0x51, 0x00, 0x00},
        {0x51, 0x01, 0x18},
        {0x51, 0x02, 0x30},
        {0x51, 0x03, 0x48},
        {0x51, 0x04, 0x60},
        {0x51, 0x05, 0x78},
        {0x51, 0x07, 0x10},
        {0x51, 0x08, 0x28},
        {0x51, 0x09, 0x40},
        {0x51, 0x0A, 0x58},
        {0x51, 0x0B, 0x70},
        {0x51, 0x0D, 0x08},
        {0x51, 0x0E, 0x20},
        {0x51, 0x0F, 0x38},
        {0x51, 0x10, 0x50},
        {0x51, 0x11, 0x68},
    }};
    for (size_t k = 0; k < kPcmPatches.size(); ++k) blocks.push_back({0x4EB2 + 152 * k, 152, kPcmPatches[k]});
    blocks.push_back({0x5832, 17, {0x52, 0x00, 0x00}});
    return blocks;
}

// Data of one message being put together, with the last file offset it read (so a message
// that would need bytes past the end of the file can be left out).
class GsdData {
public:
    GsdData(const uint8_t* file, size_t size) : file_(file), size_(size) {}
    bool fits() const noexcept { return ok_; }
    const std::vector<uint8_t>& bytes() const noexcept { return data_; }

    // A read past the end returns 0 and clears ok_ for good, so the builders can run on without
    // checks and addGsd drops the whole message at the end.
    uint8_t at(size_t offset) noexcept {
        if (offset >= size_) {
            ok_ = false;
            return 0;
        }
        return file_[offset];
    }
    void raw(uint8_t v) { data_.push_back(v); }
    void zeros(size_t count) { data_.insert(data_.end(), count, 0); }
    void byteAt(size_t offset) { raw(at(offset)); }
    // Two bytes: the high nibble, then the low one.
    void nib(uint8_t v) {
        // 0x5A becomes 05 0A, which keeps both data bytes below 0x80 whatever the file holds.
        raw(v >> 4);
        raw(v & 0x0F);
    }
    void nibAt(size_t offset) { nib(at(offset)); }
    void nibRange(size_t first, size_t last) {  // offsets first..last, both included
        for (size_t o = first; o <= last; ++o) nibAt(o);
    }

private:
    const uint8_t* file_;
    size_t size_;
    std::vector<uint8_t> data_;
    bool ok_ = true;
};

void addGsd(std::vector<SetupMessage>& out, const GsdData& d, Address a) {
    if (d.fits()) out.push_back(rolandDataSet(kGsdModel, a.a1, a.a2, a.a3, d.bytes().data(), d.bytes().size()));
}

// The records end at 0x36 + 16 * 122 = 0x7D6, where the first drum map starts.
constexpr size_t kPartRecords = 0x36;  // sixteen records of 122 bytes
constexpr size_t kPartRecordSize = 122;

// Block of the module a part record belongs to: records 0..8 feed blocks 1..9, record 9 the
// rhythm block 0, records 10..15 blocks 10..15.
constexpr int partBlock(int record) noexcept { return record <= 8 ? record + 1 : record == 9 ? 0 : record; }

void addPartRecord(std::vector<SetupMessage>& out, const uint8_t* file, size_t size, int record) {
    const size_t r = kPartRecords + kPartRecordSize * static_cast<size_t>(record);
    // A block takes 224 address steps, the 128 + 96 data bytes of the two messages below. Record 0
    // feeds block 1: x = 368, so a2 = 2 and a3 = 0x70.
    const int x = partBlock(record) * 224 + 144;
    const auto a2 = static_cast<uint8_t>(x / 128);
    const auto a3 = static_cast<uint8_t>(x % 128);

    // The appends must come to exactly 128 data bytes, because the second message is addressed one
    // a2 step later. Adding or removing one here shifts every parameter after it.
    GsdData first(file, size);
    first.nibAt(r + 0x00);
    first.nibAt(r + 0x01);
    for (int i = 0; i < 4; ++i) first.raw(0x0F);
    first.nibAt(r + 0x02);
    // Two file bytes are folded into one: 1 at 0x13 with 2 at 0x15 gives 8 | 5 = 0x0D. Other
    // values of either byte add no bits.
    uint8_t flags = 0;
    if (first.at(r + 0x13) == 1) flags |= 8;
    uint8_t mode = first.at(r + 0x15);
    if (mode == 1) flags |= 3;
    if (mode == 2) flags |= 5;
    first.raw(flags);
    first.byteAt(r + 0x14);
    first.nibAt(r + 0x16);
    first.byteAt(r + 0x17);
    first.byteAt(r + 0x18);
    first.nibAt(r + 0x19);
    first.nibAt(r + 0x1C);
    first.nibAt(r + 0x1A);
    first.nibAt(r + 0x1B);
    first.nibAt(r + 0x1D);
    first.nibAt(r + 0x1E);
    first.nibRange(r + 0x21, r + 0x2A);
    first.zeros(4);
    first.nibRange(r + 0x2B, r + 0x36);
    first.nibAt(r + 0x1F);
    first.nibAt(r + 0x20);
    first.nibRange(r + 0x37, r + 0x39);
    first.zeros(2);
    first.nibRange(r + 0x3A, r + 0x44);
    first.zeros(2);
    first.nibRange(r + 0x45, r + 0x4C);
    addGsd(out, first, {0x48, a2, a3});

    // The remaining 96 data bytes of the block, continuing at the address where the first message
    // stops.
    GsdData second(file, size);
    second.nibRange(r + 0x4D, r + 0x50);
    second.raw(0x04);
    second.raw(0x00);
    second.nibRange(r + 0x51, r + 0x5B);
    second.raw(0x04);
    second.raw(0x00);
    second.nibRange(r + 0x5C, r + 0x65);
    second.zeros(2);
    second.nibRange(r + 0x66, r + 0x70);
    second.zeros(2);
    second.nibRange(r + 0x71, r + 0x78);
    addGsd(out, second, {0x48, static_cast<uint8_t>(a2 + 1), a3});
}

void addDrumMap(std::vector<SetupMessage>& out, const uint8_t* file, size_t size, size_t map, uint8_t base) {
    static constexpr std::array<uint8_t, 4> kLow = {0, 4, 6, 8};   // notes 0..36 of parameter k
    static constexpr std::array<uint8_t, 4> kHigh = {1, 5, 7, 9};  // notes 37..81
    // The file interleaves four parameters per note, while the module takes each one as a run of
    // its own, so every pass picks every fourth byte and fills two messages of 128 data bytes.
    for (size_t k = 0; k < 4; ++k) {
        GsdData low(file, size);
        // 54 zeros stand for 27 note places ahead of the map's first note; with 37 notes of two
        // nibbles that makes 128. The high half has 45 notes, 90 bytes, and 38 zeros.
        low.zeros(54);
        for (size_t note = 0; note <= 36; ++note) low.nibAt(map + 4 * note + k);
        addGsd(out, low, {0x49, static_cast<uint8_t>(base + kLow[k]), 0x00});

        GsdData high(file, size);
        for (size_t note = 37; note <= 81; ++note) high.nibAt(map + 4 * note + k);
        high.zeros(38);
        addGsd(out, high, {0x49, static_cast<uint8_t>(base + kHigh[k]), 0x00});
    }
}

bool sendFile(const std::string& path, size_t expected, std::vector<SetupMessage> (*build)(const uint8_t*, size_t),
              SetupSink& sink, const SetupWait& wait) {
    std::vector<uint8_t> file;
    if (!readFileBytes(path, file, expected)) return false;
    // Building is finished before the wait and the first append, so an allocation that throws here
    // leaves the sink untouched.
    std::vector<SetupMessage> messages = build(file.data(), file.size());
    // An empty wait function is allowed and skips the pause.
    if (wait) wait(kSetupWait);  // the module needs a moment after the reset messages
    for (const auto& m : messages) sink.append(m.data(), m.size());
    sink.flush();
    return true;
}

}  // namespace

SetupMessage rolandDataSet(uint8_t model, uint8_t a1, uint8_t a2, uint8_t a3, const uint8_t* data, size_t count) {
    SetupMessage m = {0xF0, 0x41, 0x10, model, 0x12, a1, a2, a3};
    // Eight bytes of head, the checksum and the closing F7 make the 10.
    m.reserve(count + 10);
    unsigned sum = a1 + a2 + a3;
    for (size_t i = 0; i < count; ++i) {
        m.push_back(data[i]);
        sum += data[i];
    }
    // Address, data and checksum add up to a multiple of 128. For address 40 00 7F and data 00 the
    // sum is 0xBF, and the checksum 0x41.
    m.push_back(static_cast<uint8_t>((0u - sum) & 0x7F));
    m.push_back(0xF7);
    return m;
}

std::vector<SetupMessage> cm6Messages(const uint8_t* file, size_t size) {
    if (size > kCm6FileSize) size = kCm6FileSize;
    std::vector<SetupMessage> out;
    for (const auto& b : cm6Blocks()) {
        // Skips rather than stops, since the blocks don't follow file order: a file of 0x0284
        // bytes lacks all timbres, the second group, but still gives the rhythm and patch
        // temporary blocks after them.
        if (b.offset + b.count > size) continue;  // the file ends inside this block
        out.push_back(rolandDataSet(kCm6Model, b.address.a1, b.address.a2, b.address.a3, file + b.offset, b.count));
    }
    return out;
}

std::vector<SetupMessage> gsdMessages(const uint8_t* file, size_t size) {
    if (size > kGsdFileSize) size = kGsdFileSize;
    std::vector<SetupMessage> out;

    // Master tune, volume, key shift, pan; reverb and chorus.
    auto single = [&](size_t offset, size_t count, Address a) {
        GsdData d(file, size);
        for (size_t i = 0; i < count; ++i) d.byteAt(offset + i);
        addGsd(out, d, a);
    };
    single(0x20, 4, {0x40, 0x00, 0x00});
    single(0x24, 1, {0x40, 0x00, 0x04});
    single(0x25, 1, {0x40, 0x00, 0x05});
    single(0x26, 1, {0x40, 0x00, 0x06});
    // Address 40 01 37 is passed over: file bytes 0x27..0x2D go to 30..36, and 0x2E..0x35 to
    // 38..3F.
    for (uint8_t i = 0; i < 7; ++i) single(0x27 + i, 1, {0x40, 0x01, uint8_t(0x30 + i)});
    for (uint8_t i = 0; i < 8; ++i) single(0x2E + i, 1, {0x40, 0x01, uint8_t(0x38 + i)});

    for (int record = 0; record < 16; ++record) addPartRecord(out, file, size, record);

    addDrumMap(out, file, size, 0x7D6, 0x02);
    addDrumMap(out, file, size, 0x922, 0x12);

    // Voice reserve, block 0 first; the last byte of each part record.
    GsdData reserve(file, size);
    // Collected by block first because the message runs in block order while the file runs in
    // record order; record 9 therefore comes out first, then records 0..8 and 10..15.
    std::array<uint8_t, 16> byBlock{};
    for (int record = 0; record < 16; ++record) {
        // at() only reads and appends nothing, but it still marks the message as not fitting, so
        // one record cut off by the file's end drops the whole voice reserve.
        byBlock[static_cast<size_t>(partBlock(record))] =
            reserve.at(kPartRecords + kPartRecordSize * static_cast<size_t>(record) + 0x79);
    }
    for (uint8_t v : byBlock) reserve.raw(v);
    addGsd(out, reserve, {0x40, 0x01, 0x10});
    return out;
}

bool sendCm6File(const std::string& path, SetupSink& sink, const SetupWait& wait) {
    return sendFile(path, kCm6FileSize, &cm6Messages, sink, wait);
}

bool sendGsdFile(const std::string& path, SetupSink& sink, const SetupWait& wait) {
    return sendFile(path, kGsdFileSize, &gsdMessages, sink, wait);
}

}  // namespace vorla
