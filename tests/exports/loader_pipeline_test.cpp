// vorSetMidiData and vorUnsetMidiData through the real library: every kind of song from a path
// and from memory, the failure results with their error numbers, the progress texts, the WRD
// script, the converter plug-in and the setup files on the capture device.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "loader_rig.h"
#include "shared/status_access.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

// Both fields of a Sent must match, and the rig's callback has already turned progress texts from
// CP932 into UTF-8, so they compare with these UTF-8 literals.
const Sent kReading{VN_PROGRESS, "読み込み中..."};
const Sent kPorts{VN_PROGRESS, "MIDIポート準備中..."};
// The callback fills in text only for VN_PROGRESS and VN_WRD_TEXT, so an end message is recorded
// with an empty one.
const Sent kEnd{VN_PROGRESS_END, ""};

// One rig serves all ten loads. Each load is followed by a release, so every round starts again
// from kStateNoSong.
TEST(LoaderExports, EveryKindFromPathAndFromMemory) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint16_t origin;
    } cases[] = {
        {"format 0", format0Song(), 0},
        {"format 1", format1Song(), 0},
        {"128-byte prefix", withPrefix(format0Song()), 0},
        {"RCP", rcpSong(), 1},
        {"G36", g36Song(), 1},
    };
    LoadRig rig;
    for (const auto& c : cases) {
        for (bool memory : {false, true}) {
            rig.sent.clear();
            std::string what = std::string(c.name) + (memory ? " from memory" : " from a path");
            // Every kind is written under the same name, song.dat, so the extension tells nothing
            // and the kind has to come from the bytes.
            int32_t result = memory ? rig.loadMemory(c.bytes) : rig.loadPath(rig.write("song.dat", c.bytes));
            ASSERT_EQ(result, 0) << what << " error " << rig.lastError();
            EXPECT_EQ(rig.sent, (std::vector<Sent>{kReading, kPorts, kEnd})) << what;
            EXPECT_EQ(rig.status->State, kStateStopped) << what;
            EXPECT_EQ(rig.status->RecomposerOrigin, c.origin) << what;
            EXPECT_GT(rig.status->SongLength, 0u) << what;  // the preparation scanned the song
            // The engine writes the song back out. The 14 bytes are a whole MThd chunk, and the
            // last two of the ten compared are the format, so format 1, RCP and G36 songs must
            // come out as format 0 too.
            Bytes out = rig.written();
            ASSERT_GE(out.size(), 14u) << what;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0})) << what;

            rig.sent.clear();
            // Releasing a song that has no WRD script changes the state but sends nothing.
            rig.unsetMidiData();
            EXPECT_TRUE(rig.sent.empty()) << what;
            EXPECT_EQ(rig.status->State, kStateNoSong) << what;
        }
    }
}

TEST(LoaderExports, FailuresGiveTheirResultAndErrorAndEndTheProgress) {
    Bytes format2 = format0Song();
    // Byte 9 is the low byte of the format field in the MThd chunk; bytes 10-11 hold the track
    // count and 12-13 the division, high byte first.
    format2[9] = 2;
    Bytes division0 = format0Song();
    division0[12] = division0[13] = 0;
    Bytes division1921 = format0Song();
    // 0x0781 is 7 * 256 + 129 = 1921.
    division1921[12] = 0x07;
    division1921[13] = 0x81;
    Bytes missingTrack = format1Song();
    missingTrack[11] = 3;  // three tracks announced, two present
    Bytes notASong = {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'};
    struct Case {
        const char* name;
        Bytes bytes;  // written to song.mid (path cases) or handed over (memory cases)
        bool fromMemory;
        bool missing;     // the path names no file
        uint16_t device;  // the mode's device for port 0
        int32_t result;
        uint32_t error;
        bool progress;  // reading started: VN_PROGRESS_END comes last
    } cases[] = {
        {"missing file", {}, false, true, 0, 1, 5, false},
        {"not a song", notASong, false, false, 0, 13, 2, true},
        {"not a song, from memory", notASong, true, false, 0, 13, 2, true},
        {"format 2", format2, true, false, 0, 13, 2, true},
        {"division 0", division0, true, false, 0, 14, 2, true},
        {"division 1921", division1921, false, false, 0, 14, 2, true},
        {"format 1 with a track missing", missingTrack, true, false, 0, 20, 2, true},
        {"a device that does not exist", format0Song(), true, false, 9, 1, 3, true},
    };
    LoadRig rig;
    for (const auto& c : cases) {
        rig.sent.clear();
        // All path cases share one name, so the file of an earlier case is removed first;
        // otherwise a missing-file case could find it. Removing a file that is not there is no
        // error.
        fs::remove(rig.songPath("song.mid"));
        // Set anew for each case, because the rig and its mode table are shared and a bad device
        // would otherwise carry over into the next load.
        rig.modes->Modes[0].Ports[0].DeviceID = c.device;
        std::string path = rig.songPath("song.mid");
        if (!c.missing && !c.fromMemory) rig.write("song.mid", c.bytes);
        int32_t result = c.fromMemory ? rig.loadMemory(c.bytes) : rig.loadPath(path);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(rig.lastError(), c.error) << c.name;
        // This has to be an ASSERT: front() and back() below need at least one recorded message. A
        // missing file must fail before any progress is sent.
        ASSERT_EQ(!rig.sent.empty(), c.progress) << c.name;
        if (c.progress) {
            EXPECT_EQ(rig.sent.front(), kReading) << c.name;
            EXPECT_EQ(rig.sent.back(), kEnd) << c.name;
            // A load that fails halfway must close the progress once, not once per step that gives
            // up.
            EXPECT_EQ(std::count(rig.sent.begin(), rig.sent.end(), kEnd), 1) << c.name;
        }
        // kStateStopped is what a successful load leaves behind, so a failed one must not show it.
        EXPECT_NE(rig.status->State, kStateStopped) << c.name;
        // Nothing of the failed song is written out.
        EXPECT_TRUE(rig.written().empty()) << c.name;
    }
}

// Round 0 leaves its song playing, so the load of round 1 has to replace a running song. Round 1
// then plays again and releases while running. Both ways out of playback are covered by one rig.
TEST(LoaderExports, APlayingSongIsStoppedBeforeItIsReleased) {
    LoadRig rig;
    auto play = rig.lib->api().vorPlay;
    Bytes song = format0Song();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(rig.loadPath(rig.write("song.mid", song)), 0);
        ASSERT_EQ(play(), 0) << rig.lastError();
        // The note lasts 0x83 0x60 = 3 * 128 + 96 = 480 ticks, one quarter at division 480, or 500
        // ms at the default tempo. After 20 ms the song is therefore still in the middle of its
        // note.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The next load (first round) or the release (second) stops the clock first.
        if (round == 1) rig.unsetMidiData();
    }
    EXPECT_EQ(rig.status->State, kStateNoSong);
    EXPECT_TRUE(rig.written().empty());
}

// The program reads the status block from its own thread while a load runs: what it sees is
// always a state the block can hold (under ThreadSanitizer the writes must also be atomic).
TEST(LoaderExports, TheStatusBlockCanBeReadWhileSongsLoad) {
    LoadRig rig;
    const Bytes smf = format0Song();
    const Bytes rcp = rcpSong();
    std::atomic<bool> done{false};
    // The two sets have no lock. Only the watcher touches them while it runs, and the test reads
    // them after join().
    std::set<uint16_t> states;
    std::set<uint8_t> origins;
    std::thread watcher([&] {
        while (!done.load(std::memory_order_acquire)) {
            states.insert(VOR_STATUS_GET(rig.status, State));
            origins.insert(VOR_STATUS_GET(rig.status, RecomposerOrigin));
        }
    });
    for (int round = 0; round < 20; ++round) {
        // EXPECT, not ASSERT: a failed ASSERT would return from the test with the watcher still
        // joinable, and destroying such a std::thread ends the process. SMF and RCP alternate so
        // that RecomposerOrigin keeps changing between 0 and 1 under the watcher.
        EXPECT_EQ(rig.loadMemory(smf), 0) << rig.lastError();
        EXPECT_EQ(rig.loadMemory(rcp), 0) << rig.lastError();
        rig.unsetMidiData();
    }
    done.store(true, std::memory_order_release);
    watcher.join();
    // Nothing is played here, so the only states allowed are no song and stopped.
    for (uint16_t state : states) EXPECT_TRUE(state == kStateNoSong || state == kStateStopped) << state;
    for (uint8_t origin : origins) EXPECT_LE(origin, 1) << int{origin};
    EXPECT_EQ(VOR_STATUS_GET(rig.status, State), kStateNoSong);
}

TEST(LoaderExports, DetachWhilePlayingStopsAndReleasesTheSong) {
    // In a child process: the libraries the engine pulls in do not expect to be unloaded
    // before the process ends.
    ScratchFolder songs;
    // The parent makes the song files before the fork and its ScratchFolder outlives the child, so
    // the child only has to read them.
    std::string song = songs.path() + "/song.mid";
    writeBytes(song, format0Song());
    // One byte is enough to give the song a script, so a release has a VN_WRD_END it could send.
    writeBytes(songs.path() + "/song.wrd", Bytes{'w'});
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Assertions that fail in the child would not reach the parent's test result, so the child
        // counts its failures and hands the sum over as its exit code.
        int failures = 0;
        {
            ScratchFolder tmp;
            CaptureFolder capture;
            EngineLibrary lib(tmp.path());
            auto setPointers = lib.api().vorSetPointers;
            auto setHwnd = lib.api().vorSetHwnd;
            auto load = lib.api().vorSetMidiData;
            auto play = lib.api().vorPlay;
            ModeTable* modes = nullptr;
            StatusBlock* status = nullptr;
            failures += setPointers(&modes, &status) != 0;
            modes->ModeCount = 1;
            modes->TimerPeriod = 1;
            modes->Modes[0].NumberOfPorts = 1;
            // Static because the callback must be a plain function pointer, and a lambda converts
            // to one only when it captures nothing.
            static int wrdEnds = 0;
            VorNotificationTarget target{nullptr, nullptr,
                                         [](void*, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
                                             wrdEnds += message == VN_WRD_END;
                                             return 0;
                                         },
                                         nullptr};
            setHwnd(&target);
            failures += load(song.c_str(), "", nullptr) != 0;
            failures += play() != 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The song is still sounding here: 20 ms of a 500 ms note have passed. Unloading has
            // to stop the playback by itself, with no call to release the song first.
            lib.unload();
            failures += wrdEnds != 0;  // nothing is sent to a program that is going away
        }
        // _exit leaves without running the exit handlers and static destructors copied from the
        // parent. The inner block has already closed the child's own folders and library.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash or a kill by signal during the unload shows up here, before the exit code is looked
    // at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LoaderExports, ThePortsResetComesBeforeTheSetupFile) {
    LoadRig rig;
    rig.modes->Modes[0].Ports[0].InitMode = kInitGS;
    // The same length as the GSD files in SetupFilesNamedByTheSongAreSent.
    Bytes gsd(2673, 0x01);
    rig.write("setup.gsd", gsd);
    ASSERT_EQ(rig.loadPath(rig.write("a.rcp", rcpSong("", "setup.gsd"))), 0);
    auto all = rig.captured(0);
    std::vector<Bytes> sysex;
    // Keeps the system exclusive messages, in the order the device received them, and drops
    // channel messages.
    std::copy_if(all.begin(), all.end(), std::back_inserter(sysex), [](const Bytes& m) { return m[0] == 0xF0; });
    ASSERT_GE(sysex.size(), 2u);
    // The GS reset. Its checksum covers address and data: 0x40 + 0x00 + 0x7F + 0x00 = 191, 191 %
    // 128 = 63, and 128 - 63 = 65 = 0x41.
    EXPECT_EQ(sysex[0], (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
    EXPECT_EQ(Bytes(sysex[1].begin(), sysex[1].begin() + 8), (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x00}));
}

TEST(LoaderExports, OverlongPathIsRefusedWithError5) {
    LoadRig rig;
    // The file name alone has PATH_MAX letters, so the path is too long whatever the folder is
    // called.
    std::string longPath = rig.songs.path() + "/" + std::string(PATH_MAX, 'a') + ".mid";
    EXPECT_EQ(rig.loadPath(longPath), 1);
    EXPECT_EQ(rig.lastError(), 5u);
    // The path is refused before reading is announced, just as for a missing file.
    EXPECT_TRUE(rig.sent.empty());
}

TEST(LoaderExports, WrdScriptIsHandedOverUntilTheSongIsReleased) {
    LoadRig rig;
    // Song and script differ in case, SONG.MID against song.wrd, and must still be paired.
    std::string song = rig.write("SONG.MID", format0Song());
    rig.write("song.wrd", Bytes{'@', 'M', 'E', 'S', '(', 0x82, 0xA0, ')'});
    ASSERT_EQ(rig.loadPath(song), 0);
    // Unlike progress texts, the script is recorded as raw bytes, so the CP932 pair 82 A0 is
    // expected unconverted.
    const Sent wrd{VN_WRD_TEXT, "@MES(\x82\xA0)"};
    EXPECT_EQ(rig.sent, (std::vector<Sent>{kReading, kPorts, {VN_PROGRESS, "WRD準備中..."}, wrd, kEnd}));
    ASSERT_NE(rig.wrdPointer, nullptr);
    // The file holds 8 bytes, at 0 to 7, and no 0x1A, so the engine has to add the end mark
    // itself. Reading it after the load has returned also needs the text to stay valid until the
    // release.
    EXPECT_EQ(rig.wrdPointer[8], 0x1A);
    rig.sent.clear();
    rig.unsetMidiData();
    EXPECT_EQ(rig.sent, (std::vector<Sent>{{VN_WRD_END, ""}}));

    // The next load releases the script first.
    ASSERT_EQ(rig.loadPath(song), 0);
    rig.sent.clear();
    ASSERT_EQ(rig.loadMemory(format0Song()), 0);
    EXPECT_EQ(rig.sent.front(), (Sent{VN_WRD_END, ""}));
    EXPECT_EQ(std::count(rig.sent.begin(), rig.sent.end(), wrd), 0);  // a memory song has no script
}

TEST(LoaderExports, ConverterPluginIsUsedWhenTheModeAsks) {
    LoadRig rig(VORLA_SMFK_TEST_PLUGIN);
    ModeRecord& mode = rig.modes->Modes[0];
    mode.UseSmfk32 = 1;
    mode.SmfkOptions = 2;  // /P only
    std::string config = rig.write("knife.cfg", Bytes{'x'});
    // The file on disk is knife.cfg. The marker below expects the path in config, so the plug-in
    // must be given the name as it is on disk, not as it was asked for.
    std::string asked = rig.songPath("KNIFE.CFG");  // found without regard to case
    std::strcpy(mode.SmfkCfgFileName, asked.c_str());
    Bytes song = withPrefix(format0Song());
    ASSERT_EQ(rig.loadPath(rig.write("song.mid", song)), 0) << rig.lastError();
    EXPECT_EQ(rig.sent, (std::vector<Sent>{kReading, kPorts, {VN_PROGRESS, "SMFナイフ変換中..."}, kEnd}));

    // The plug-in put its text event in front of the song's events; the prefix never reached it.
    std::string marker = "smfk size=24 jv=-1 b=-1 p=0 m=-1 z=0 args=0,0,0 cfg=" + config;
    Bytes expected = format0Song();
    // A text event at delta 0. Its length is written as one byte, which a MIDI variable-length
    // number allows only up to 127, so marker has to stay within that.
    Bytes event = {0x00, 0xFF, 0x01, uint8_t(marker.size())};
    event.insert(event.end(), marker.begin(), marker.end());
    // Offset 22 is the first byte after the 14-byte MThd chunk and the 8-byte MTrk header.
    expected.insert(expected.begin() + 22, event.begin(), event.end());
    // Byte 21 is the low byte of the track length. It starts at 13 and grows by the event, at most
    // 4 + 127, so the sum of 144 needs no carry into byte 20.
    expected[21] = static_cast<uint8_t>(expected[21] + event.size());
    EXPECT_EQ(rig.written(), expected);

    // The temporary files are in the engine's own folder.
    std::string temp = rig.tempFolder();
    EXPECT_EQ(readBytes(temp + "/_l_smfk1.mid"), format0Song());
    EXPECT_EQ(readBytes(temp + "/_l_smfk2.mid"), expected);
    struct stat st {};
    ASSERT_EQ(stat((temp + "/_l_smfk1.mid").c_str(), &st), 0);
    // The mask 077 selects the permission bits of group and others; none may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// One engine per test process: the plug-in, the temp folder and the capture folder are taken
// when the library is attached, so the cases of a test share one rig.
TEST(LoaderExports, ConverterFailureIsError13) {
    LoadRig rig(VORLA_SMFK_TEST_PLUGIN);
    rig.modes->Modes[0].UseSmfk32 = 1;
    for (const char* config : {"fail.cfg", "no-output.cfg", "garbage.cfg"}) {
        rig.sent.clear();
        std::strcpy(rig.modes->Modes[0].SmfkCfgFileName, config);
        EXPECT_EQ(rig.loadMemory(format0Song()), 1) << config;
        // Here 13 is the error number and the result is 1. In the table of failures above, 13 is a
        // result and comes with error 2.
        EXPECT_EQ(rig.lastError(), 13u) << config;
        EXPECT_EQ(rig.sent.back(), kEnd) << config;
        EXPECT_NE(rig.status->State, kStateStopped) << config;
    }
}

TEST(LoaderExports, WithoutThePluginTheSongPlaysUnconverted) {
    LoadRig rig("");
    rig.modes->Modes[0].UseSmfk32 = 1;
    std::strcpy(rig.modes->Modes[0].SmfkCfgFileName, "knife.cfg");
    ASSERT_EQ(rig.loadMemory(format0Song()), 0);
    EXPECT_EQ(rig.written(), format0Song());
    // No converter input is written when there is no plug-in to read it.
    EXPECT_FALSE(fs::exists(rig.tempFolder() + "/_l_smfk1.mid"));
}

// Each byte is its own offset modulo 256, so the first data byte of a message shows where in the
// file it was taken from.
Bytes offsets(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

// The data-set messages in the captured long messages. A data byte may be F7 as well (the test
// files count up through every value), but never followed by F0 or ending a batch.
std::vector<Bytes> splitMessages(const std::vector<Bytes>& longMessages) {
    std::vector<Bytes> out;
    for (const Bytes& batch : longMessages) {
        size_t start = 0;
        for (size_t i = 0; i < batch.size(); ++i) {
            // In a counting file F7 is followed by F8, so it does not count as an end. A real end
            // is followed by the F0 of the next message or by nothing.
            bool ends = batch[i] == 0xF7 && (i + 1 == batch.size() || batch[i + 1] == 0xF0);
            if (!ends) continue;
            Bytes m(batch.begin() + long(start), batch.begin() + long(i) + 1);
            unsigned sum = 0;
            // Skips the five head bytes (F0, maker, device, model, command) and stops before the
            // checksum and F7. For the GS reset the sum is 191, and with its checksum 65 that
            // makes 256, a multiple of 128.
            for (size_t k = 5; k + 2 < m.size(); ++k) sum += m[k];
            EXPECT_EQ((sum + m[m.size() - 2]) % 128, 0u) << "checksum of message " << out.size();
            out.push_back(std::move(m));
            start = i + 1;
        }
        EXPECT_EQ(start, batch.size()) << "a batch holds whole messages";
    }
    return out;
}

TEST(LoaderExports, SetupFilesNamedByTheSongAreSent) {
    struct Case {
        const char* name;
        bool fromMemory;
        std::string cm6File, gsdFile;  // names on disk
        size_t cm6Messages, gsdMessages;
    } cases[] = {
        {"beside the song, other case", false, "setup.cm6", "Setup.GSD", 102, 68},
        {"from memory: the EXT folder", true, "SETUP.CM6", "SETUP.GSD", 102, 68},
        {"only a GSD file", false, "", "setup.gsd", 0, 68},
    };
    LoadRig rig;
    // The capture log keeps growing over the loads of the shared rig, so each case looks only at
    // what came after this mark.
    size_t logged = 0;
    int n = 0;
    for (const auto& c : cases) {
        std::string sub = rig.songs.path() + "/case" + std::to_string(n++);
        fs::create_directory(sub);
        // A song from memory has no folder of its own, so its setup files are looked for in EXT
        // under the engine's temp folder. The files put there stay for the last case, which loads
        // from a path, has no CM6 file beside its song and must not pick up the one in EXT.
        std::string folder = c.fromMemory ? rig.tempFolder() + "/EXT/" : sub + "/";
        fs::remove(folder + "SETUP.CM6");
        fs::remove(folder + "SETUP.GSD");
        if (!c.cm6File.empty()) writeBytes(folder + c.cm6File, offsets(22595));
        if (!c.gsdFile.empty()) writeBytes(folder + c.gsdFile, offsets(2673));
        // The song names both files even when only one is on disk, so the last case also covers a
        // named file that is missing.
        Bytes song = rcpSong("SETUP.CM6", "SETUP.GSD");
        writeBytes(sub + "/a.rcp", song);
        rig.sent.clear();
        ASSERT_EQ(c.fromMemory ? rig.loadMemory(song) : rig.loadPath(sub + "/a.rcp"), 0) << c.name;
        // The setup files go out after the load's own progress has ended, CM6 before GSD, each
        // with its own end. The CM6 text is expected even when that file is missing.
        EXPECT_EQ(rig.sent, (std::vector<Sent>{kReading,
                                               kPorts,
                                               kEnd,
                                               {VN_PROGRESS, "CM6ファイルを送信中..."},
                                               kEnd,
                                               {VN_PROGRESS, "GSDファイルを送信中..."},
                                               kEnd}))
            << c.name;
        auto all = rig.captured(0);
        std::vector<Bytes> sysex;
        std::copy_if(all.begin() + long(logged), all.end(), std::back_inserter(sysex),
                     [](const Bytes& m) { return m[0] == 0xF0; });
        // Counts all captured messages, not just the exclusive ones, since the mark is an index
        // into the whole log.
        logged = all.size();
        for (const Bytes& b : sysex) EXPECT_LT(b.size(), 500u) << c.name;
        auto messages = splitMessages(sysex);
        ASSERT_EQ(messages.size(), c.cm6Messages + c.gsdMessages) << c.name;
        // Byte 3 is the model: 0x16 in the CM6 messages, 0x42 in the GSD ones.
        size_t cm6 = std::count_if(messages.begin(), messages.end(), [](const Bytes& m) { return m[3] == 0x16; });
        EXPECT_EQ(cm6, c.cm6Messages) << c.name;
        if (c.cm6Messages) {
            // After the head and the address 10 00 00 comes the data byte 0x80, so the first block
            // does not start at the beginning of the file, whose first byte is 0.
            EXPECT_EQ(Bytes(messages[0].begin(), messages[0].begin() + 9),
                      (Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x00, 0x80}));
        }
        // The GSD part starts with the file's first block and ends with the voice reserve.
        const Bytes& firstGsd = messages[c.cm6Messages];
        EXPECT_EQ(Bytes(firstGsd.begin(), firstGsd.begin() + 9),
                  (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x00, 0x20}));
        EXPECT_EQ(Bytes(messages.back().begin() + 5, messages.back().begin() + 8), (Bytes{0x40, 0x01, 0x10}));
    }
}

TEST(LoaderExports, SetupFileNameCannotLeaveTheSongsFolder) {
    LoadRig rig;
    fs::create_directory(rig.songs.path() + "/sub");
    // The file really exists at the place the name points to, so an engine that followed "../"
    // would find it and send it.
    writeBytes(rig.songs.path() + "/x.cm6", offsets(22595));
    std::string song = rig.write("sub/a.rcp", rcpSong("../x.cm6"));
    ASSERT_EQ(rig.loadPath(song), 0);
    // The load itself succeeds. The name is passed over without even a progress text.
    EXPECT_EQ(rig.sent, (std::vector<Sent>{kReading, kPorts, kEnd}));
    for (const Bytes& m : rig.captured(0)) EXPECT_NE(m[0], 0xF0);
}

}  // namespace
}  // namespace vorla::test
