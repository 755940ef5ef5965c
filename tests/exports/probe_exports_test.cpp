// vorGetFileLength and vorGetFileTitle through the real .so, with both song sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shared/file_info.h"
#include "shared/vorla95.h"
#include "support/engine_library.h"

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;
using LengthFn = int32_t (*)(const void*);
using TitleFn = int32_t (*)(const void*, char*, char*, VorFileInformation*);

// Format 0, division 96: a track name, then 960 ticks (5 seconds at the default tempo).
Bytes smfSong() {
    // The delta 0x87 0x40 is 7 * 128 + 64 = 960 ticks. At 96 ticks a quarter that makes 10
    // quarters of half a second each.
    Bytes track = {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n',  'g',  0x00, 0x90, 60,
                   100,  0x87, 0x40, 0x80, 60,  0,   0x00, 0xFF, 0x2F, 0x00};
    Bytes b = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
               1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
    b.reserve(b.size() + track.size());  // sized first: GCC 12 -O3 warns falsely about the growing insert
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

// An RCP file, timebase 48 at 120: one track with a note of step 192 (2 seconds).
Bytes rcpSong() {
    // The header is filled with zeros so that the title and memo copied in below end at a zero
    // byte. Track data begins at 0x586.
    Bytes b(0x586, 0);
    std::memcpy(b.data(), "RCM-PC98V2.0(C)COME ON MUSIC\r\n", 30);
    std::memcpy(b.data() + 0x20, "Recomposer", 10);
    std::memcpy(b.data() + 0x60, "memo", 4);
    b[0x1C0] = 48;
    b[0x1C1] = 120;
    b[0x1E6] = 1;
    Bytes block(44, 0);
    // The note's step of 192 at 48 ticks a beat is 4 beats, which take 2 seconds at tempo 120.
    // 0xFE ends the track.
    const uint8_t events[] = {60, 192, 10, 100, 0xFE, 0, 0, 0};
    block.insert(block.end(), events, events + sizeof events);
    // The length counts the 44-byte track header as well: 44 + 8 = 52. The high byte next to it
    // can stay 0.
    block[0] = static_cast<uint8_t>(block.size());
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

class ProbeExports : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = std::make_unique<EngineLibrary>(tmp_.path());
        length_ = lib_->api().vorGetFileLength;
        title_ = lib_->api().vorGetFileTitle;
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = tmp_.path() + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The source only points at the caller's bytes, so the vector must outlive it and must not be
    // changed in between. Never pass a temporary.
    static VorMemorySource memory(const Bytes& bytes) {
        VorMemorySource m{};
        m.zero = 0;
        m.data = bytes.data();
        m.length = static_cast<int32_t>(bytes.size());
        return m;
    }

    // Declared before lib_, so it is destroyed after it and the engine still has its temp folder
    // while it unloads.
    ScratchFolder tmp_;
    std::unique_ptr<EngineLibrary> lib_;
    LengthFn length_ = nullptr;
    TitleFn title_ = nullptr;
};

TEST_F(ProbeExports, PathAndMemorySourcesAnswerAlike) {
    const struct {
        const char* name;
        Bytes bytes;
        int32_t seconds;
        int32_t kind;
        const char* title;
        const char* memo;
        int32_t tracks;
    } songs[] = {
        {"song.mid", smfSong(), 5, 1, "Song", "", 1},
        {"song.rcp", rcpSong(), 2, 2, "Recomposer", "memo", 1},
    };
    for (const auto& s : songs) {
        SCOPED_TRACE(s.name);
        const std::string path = write(s.name, s.bytes);
        const VorMemorySource mem = memory(s.bytes);
        // Both exports take a bare const void*, with no argument to say whether it is a path or a
        // VorMemorySource. The same call has to work for both.
        for (const void* source : {static_cast<const void*>(path.c_str()), static_cast<const void*>(&mem)}) {
            EXPECT_EQ(length_(source), s.seconds);
            char title[256];
            char memo[361];
            VorFileInformation info;
            EXPECT_EQ(title_(source, title, memo, &info), s.kind);
            EXPECT_STREQ(title, s.title);
            EXPECT_STREQ(memo, s.memo);
            EXPECT_EQ(info.Tracks, s.tracks);
        }
    }
}

TEST_F(ProbeExports, UnreadableSourcesFail) {
    const std::string garbage = write("garbage.mid", Bytes(100, 0x42));
    const std::string empty = write("empty.mid", {});
    const Bytes song = smfSong();
    VorMemorySource negative = memory(song);
    negative.length = -1;
    VorMemorySource cut = memory(song);
    // 20 bytes hold the 14-byte MThd chunk, the letters MTrk and two of the four bytes of the
    // track length.
    cut.length = 20;
    const struct {
        const char* name;
        const void* source;
    } sources[] = {
        {"null", nullptr},
        {"missing file", "/nonexistent/vorla/song.mid"},
        {"a folder", tmp_.path().c_str()},
        {"garbage", garbage.c_str()},
        {"empty file", empty.c_str()},
        {"negative length", &negative},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(length_(s.source), -1);
        // The buffers and info start out with junk, so the empty strings and the zero track count
        // prove that a failing call clears its outputs rather than leaving them alone.
        char title[256] = "x";
        char memo[361] = "x";
        VorFileInformation info;
        std::memset(&info, 0x55, sizeof info);
        EXPECT_EQ(title_(s.source, title, memo, &info), 0);
        EXPECT_STREQ(title, "");
        EXPECT_STREQ(memo, "");
        EXPECT_EQ(info.Tracks, 0);
    }
    // A memory source is read only as far as its length: the track is cut, the header is whole.
    EXPECT_EQ(length_(&cut), -1);
    char title[256];
    // Memo and info may be null. The intact header is enough to report kind 1, while the track
    // name lies beyond the cut and the title stays empty.
    EXPECT_EQ(title_(&cut, title, nullptr, nullptr), 1);
    EXPECT_STREQ(title, "");
}

// What one title and length probe answered, compared whole.
struct ProbeAnswer {
    // The starting values differ from what the probes answer in the tests above, so a field that
    // was never filled in stands out.
    int32_t kind = -2;
    int32_t seconds = -2;
    std::string title;
    std::string memo;
    std::string fileKind;
    int32_t tracks = -1;
    int32_t reset = -1;
    bool operator==(const ProbeAnswer&) const = default;
};

// A file that cannot be opened gives an empty vector, not a failure. The missing path in the list
// below therefore becomes a memory source of length 0.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The add-files search and the length worker probe songs on several threads at once: each of
// eight threads probing every kind of song over and over gets what one thread alone gets.
TEST_F(ProbeExports, EightThreadsAtOnceAnswerAsOneAlone) {
    const std::string examples = std::string(VORLA_SOURCE_DIR) + "/examples/";
    Bytes r36 = rcpSong();
    // Only the track count at 0x1E6 changes. It is enough for the probe to name a different file
    // kind, as checked further down.
    r36[0x1E6] = 36;
    Bytes g18 = readBytes(examples + "demo.g36");
    // Also guards the write to byte 0x208 below, in case the demo file could not be read.
    ASSERT_GT(g18.size(), 0x208u);
    g18[0x208] = 18;
    Bytes g36 = g18;
    g36[0x208] = 36;
    Bytes prefixed(128, 0);  // an SMF behind a 128-byte header
    const Bytes smf = smfSong();
    prefixed.insert(prefixed.end(), smf.begin(), smf.end());
    // The order matters: the checks on fileKind further down use positions 5 to 8 of this list.
    std::vector<std::string> paths = {
        examples + "demo.mid",
        examples + "demo.rcp",
        examples + "demo.g36",
        std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/song.mid",
        write("song.mid", smf),
        write("song.rcp", rcpSong()),
        write("song.r36", r36),
        write("song.g18", g18),
        write("song.g36", g36),
        write("prefixed.mid", prefixed),
        write("garbage.rcp", Bytes(300, 0x42)),
        write("empty.g36", {}),
        "/nonexistent/vorla/song.mid",
        examples + "demo.lzh",
    };
    // Each vector is filled completely before the next one takes pointers into it. Merging these
    // loops would leave dangling pointers as soon as a vector grew. The result is 28 sources: 14
    // paths, then the same 14 contents from memory.
    std::vector<Bytes> contents;
    for (const std::string& path : paths) contents.push_back(readBytes(path));
    std::vector<VorMemorySource> memories;
    for (const Bytes& bytes : contents) memories.push_back(memory(bytes));
    std::vector<const void*> sources;
    for (const std::string& path : paths) sources.push_back(path.c_str());
    for (const VorMemorySource& m : memories) sources.push_back(&m);

    // All buffers are local to the call, so threads running this lambda share nothing but the
    // engine and the read-only sources.
    const auto probe = [this](const void* source) {
        char title[256];
        char memo[361];
        VorFileInformation info;
        ProbeAnswer a;
        a.kind = title_(source, title, memo, &info);
        a.seconds = length_(source);
        a.title = title;
        a.memo = memo;
        // strnlen stops at the end of the field, so a Kind that fills it without a zero byte is
        // not read past its end.
        a.fileKind.assign(info.Kind, strnlen(info.Kind, sizeof info.Kind));
        a.tracks = info.Tracks;
        a.reset = info.Reset;
        return a;
    };
    // The reference answers are taken before any thread starts and are only read from then on.
    std::vector<ProbeAnswer> alone;
    for (const void* source : sources) alone.push_back(probe(source));
    // Every kind is in the mix: SMF, RCP (18 and 36 tracks), G36 (36 and 18 tracks), none.
    for (int32_t kind : {0, 1, 2, 3}) {
        EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [kind](const ProbeAnswer& a) { return a.kind == kind; }))
            << kind;
    }
    EXPECT_NE(alone[6].fileKind, alone[5].fileKind);  // .r36 and .rcp
    EXPECT_NE(alone[7].fileKind, alone[8].fileKind);  // .g18 and .g36

    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    // A simple start gate: each thread counts itself in, then spins until the eighth has arrived.
    std::atomic<int> waiting{kThreads};
    // One list per thread, so no lock is needed. The threads only record, and the main thread does
    // the checking.
    std::vector<std::vector<std::string>> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All start together, each at its own song, so that different kinds overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < sources.size(); ++i) {
                    // Thread 3 starts at source 3 and, at i = 27, reaches (27 + 3) % 28 = 2, so
                    // each round still covers all 28 sources.
                    const size_t at = (i + static_cast<size_t>(t)) % sources.size();
                    if (!(probe(sources[at]) == alone[at])) faults[t].push_back(std::to_string(at));
                }
            }
        });
    }
    // The fault lists may be read only after all threads have ended.
    for (std::thread& thread : threads) thread.join();
    // The streamed part is evaluated only when the check fails, and then the list has a first
    // entry, so faults[t][0] is not touched on an empty list.
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(faults[t].empty()) << "thread " << t << ", source " << faults[t][0];
}

}  // namespace
}  // namespace vorla::test
