// vorGetFileLength and vorGetFileTitle through the real .so, with both song sources.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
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
    Bytes b(0x586, 0);
    std::memcpy(b.data(), "RCM-PC98V2.0(C)COME ON MUSIC\r\n", 30);
    std::memcpy(b.data() + 0x20, "Recomposer", 10);
    std::memcpy(b.data() + 0x60, "memo", 4);
    b[0x1C0] = 48;
    b[0x1C1] = 120;
    b[0x1E6] = 1;
    Bytes block(44, 0);
    const uint8_t events[] = {60, 192, 10, 100, 0xFE, 0, 0, 0};
    block.insert(block.end(), events, events + sizeof events);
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
    static VorMemorySource memory(const Bytes& bytes) {
        VorMemorySource m{};
        m.zero = 0;
        m.data = bytes.data();
        m.length = static_cast<int32_t>(bytes.size());
        return m;
    }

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
    EXPECT_EQ(title_(&cut, title, nullptr, nullptr), 1);
    EXPECT_STREQ(title, "");
}

}  // namespace
}  // namespace vorla::test
