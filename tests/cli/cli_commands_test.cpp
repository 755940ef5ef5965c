// vorla-cli run as a user runs it: each command on the demo songs and an archive, its output,
// its exit code, and its one-line errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings/ini_settings_store.h"
#include "support/cli_runner.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The engine's text for a file that is not there, expected from convert, play and render alike.
// The info command gives the system's own words instead.
constexpr const char kNotFoundText[] = "指定されたMIDIﾌｧｲﾙが見つかりません";
constexpr const char kBadFormatText[] = "MIDIファイルのフォーマットが不正です";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts line ends, not lines: text without a final \n counts one less. A check for 1 therefore
// also proves that the error message ends its line.
size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Reads the big-endian numbers of a MIDI file: 00 00 01 2C gives 300. The step through unsigned
// char keeps bytes from 0x80 up from being sign-extended over the others. The caller makes sure
// that four bytes are there.
uint32_t be32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The little-endian counterpart for WAVE headers: 2C 01 00 00 gives 300.
uint32_t le32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// ---- the command line --------------------------------------------------------------------

TEST(CliCommandLine, BadCommandLinesExitWithUsageErrors) {
    // Each error is a part of the expected message. The files named here are not created, and exit
    // code 2 instead of 1 shows that the command line is judged before a file is opened. The
    // number cases lie just outside what is accepted: 5 is under 10, 101 is over 100 and 1.5 is
    // not whole. A missing value after -o is reported under the long name --output.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "Usage: vorla-cli COMMAND"},
        {{"dance"}, "vorla-cli: unknown command 'dance'"},
        {{"--frobnicate"}, "vorla-cli: unknown option '--frobnicate'"},
        {{"play", "--bogus", "x.mid"}, "vorla-cli: play: unknown option '--bogus'"},
        {{"render", "-x", "x.mid"}, "vorla-cli: render: unknown option '-x'"},
        {{"convert", "--bogus=1", "x.mid"}, "vorla-cli: convert: unknown option '--bogus=1'"},
        {{"info", "--bogus", "x.mid"}, "vorla-cli: info: unknown option '--bogus'"},
        {{"devices", "--bogus"}, "vorla-cli: devices: unknown option '--bogus'"},
        {{"play"}, "vorla-cli: play: no file given"},
        {{"info"}, "vorla-cli: info: no file given"},
        {{"convert", "x.mid"}, "vorla-cli: convert: give one FILE and -o OUT.mid"},
        {{"render", "x.mid"}, "vorla-cli: render: give one FILE and -o OUT.wav"},
        {{"convert", "x.mid", "-o"}, "vorla-cli: convert: option '--output' needs a value"},
        {{"play", "--speed", "5", "x.mid"}, "--speed needs a whole number from 10 to 1000"},
        {{"play", "--key", "1.5", "x.mid"}, "--key needs a whole number from -36 to 36"},
        {{"play", "--volume", "101", "x.mid"}, "--volume needs a whole number from 0 to 100"},
        {{"play", "--repeat=yes", "x.mid"}, "option '--repeat' takes no value"},
        {{"render", "x.mid", "-o", "x.wav", "--rate", "100"}, "--rate needs a whole number of Hz"},
        {{"devices", "extra"}, "vorla-cli: devices: takes no file"},
    };
    CliSandbox box;
    for (const Case& c : cases) {
        std::string shown;
        // The arguments joined into one text, to tell in a failure message which case it was.
        for (const auto& a : c.args) shown += a + " ";
        CliResult r = box.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_TRUE(contains(r.err, c.error)) << shown << "\n" << r.err;
        // Errors belong on standard error, so output piped elsewhere stays free of them.
        EXPECT_TRUE(r.out.empty()) << shown;
        // With no arguments at all the usage text is printed, which may take several lines; the
        // other cases must give exactly one.
        if (!c.args.empty()) {
            EXPECT_EQ(lineCount(r.err), 1u) << shown << "\n" << r.err;
        }
    }
}

TEST(CliCommandLine, EveryCommandHasHelp) {
    CliSandbox box;
    for (std::string command : {"play", "render", "convert", "info", "devices"}) {
        CliResult r = box.run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        // rfind with position 0 can match at the very start only, so this is a "starts with"
        // check. Help that was asked for goes to standard output with exit code 0, unlike the
        // usage errors.
        EXPECT_EQ(r.out.rfind("Usage: vorla-cli " + command, 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    CliResult r = box.run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // The two spaces before and the one after make the name match as a whole entry of the command
    // list, not as a word somewhere in the text.
    for (std::string command : {"play", "render", "convert", "info", "devices"})
        EXPECT_TRUE(contains(r.out, "  " + command + " ")) << command;
}

// ---- info ---------------------------------------------------------------------------------

struct InfoCase {
    std::string path;  // below examples/
    // '@' marks where withPath puts the file's path, which is known only at run time.
    std::string json;  // the object the command prints, up to the memo
    // Just the beginning of the memo; what stands between it and rest is not compared by the JSON
    // test.
    std::string memoStart;
    std::string rest;  // after the memo
};

// The two archive members repeat the answers of demo.mid and demo.rcp, as being packed must change
// nothing but the path. The numbers are the raw ones: reset 2 and length 36 here are "GS" and
// "0:36" in the text form, and reset 0 is "none".
const InfoCase kDemoInfo[] = {
    {"demo.mid", R"j({"path":"@","result":1,"kind":"SMF Format 1","tracks":5,"title":"Vorla95 デモ曲 (SMF)","memo":")j",
     "", R"j(","reset":2,"length":36})j"},
    {"demo.rcp",
     R"j({"path":"@","result":2,"kind":"RCM-PC98V2.0(C)COME ON MUSIC (RCP)","tracks":3,"title":"デモ曲 (RCP) ループと同小節","memo":")j",
     "Vorla95 のデモ曲です。", R"j(","reset":0,"length":11})j"},
    {"demo.lzh/SONG.MID",
     R"j({"path":"@","result":1,"kind":"SMF Format 1","tracks":5,"title":"Vorla95 デモ曲 (SMF)","memo":")j", "",
     R"j(","reset":2,"length":36})j"},
    {"demo.lzh/DEMO.RCP",
     R"j({"path":"@","result":2,"kind":"RCM-PC98V2.0(C)COME ON MUSIC (RCP)","tracks":3,"title":"デモ曲 (RCP) ループと同小節","memo":")j",
     "Vorla95 のデモ曲です。", R"j(","reset":0,"length":11})j"},
    {"demo.g36",
     R"j({"path":"@","result":3,"kind":"COME ON MUSIC RECOMPOSER RCP3.0 (G36/G18)","tracks":3,"title":"デモ曲 (G36) 新しい形式","memo":")j",
     "Vorla95 のデモ曲です。", R"j(","reset":0,"length":12})j"},
};

// Replaces the first '@' only. The text must contain one, as replace throws when find comes back
// with npos.
std::string withPath(std::string text, const std::string& path) {
    text.replace(text.find('@'), 1, path);
    return text;
}

TEST(CliInfo, JsonGivesOneObjectPerFileWithTheProbesAnswers) {
    CliSandbox box;
    std::vector<std::string> args{"info", "--json"};
    for (const InfoCase& c : kDemoInfo) args.push_back(demo(c.path));
    CliResult r = box.run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    std::vector<std::string> lines;
    // Cuts the output at each \n. Text after the last one is dropped, so an object without its
    // line end shows up as a wrong count below.
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.out.substr(start, end - start));
    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(lines.size(), std::size(kDemoInfo)) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const InfoCase& c = kDemoInfo[i];
        std::string head = withPath(c.json, demo(c.path)) + c.memoStart;
        EXPECT_EQ(lines[i].substr(0, head.size()), head) << lines[i];
        // Compares the end of the line. The min keeps the unsigned subtraction from wrapping round
        // when the line is shorter than the expected end.
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), c.rest.size())), c.rest) << lines[i];
    }
}

TEST(CliInfo, TextNamesEachField) {
    CliSandbox box;
    CliResult r = box.run({"info", demo("demo.mid"), demo("demo.rcp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The exact layout matters here: a blank line between two files but none after the last, an
    // empty memo that keeps its label, and further memo lines indented by ten spaces to stand
    // under the first.
    EXPECT_EQ(r.out, demo("demo.mid") +
                         "\n  kind    SMF Format 1\n  tracks  5\n  title   Vorla95 デモ曲 (SMF)\n  memo    \n"
                         "  reset   GS\n  length  0:36\n\n" +
                         demo("demo.rcp") +
                         "\n  kind    RCM-PC98V2.0(C)COME ON MUSIC (RCP)\n  tracks  3\n"
                         "  title   デモ曲 (RCP) ループと同小節\n"
                         "  memo    Vorla95 のデモ曲です。\n          Loops, a tempo change and a\n"
                         "          same-measure reference.\n  reset   none\n  length  0:11\n");
}

TEST(CliInfo, FilesThatCannotBeReadAreReportedAndTheOthersStillShown) {
    CliSandbox box;
    // Readable but no song. It follows the bad path in each run below, to show that info goes on
    // after a failure.
    std::string garbage = box.write("garbage.mid", "this is not a song at all");
    // A folder with a song's extension, so the name alone cannot give it away.
    std::string folder = box.root() + "/folder.mid";
    fs::create_directory(folder);
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {box.root() + "/missing.mid", "missing.mid: No such file or directory"},
        {folder, "folder.mid: Is a directory"},
        {demo("demo.lzh/NOTHERE.MID"), "demo.lzh/NOTHERE.MID: LZHﾌｧｲﾙが見つからないか、解凍できません"},
        {box.root() + "/missing.lzh/SONG.MID", "missing.lzh: No such file or directory"},
    };
    for (const Case& c : cases) {
        CliResult r = box.run({"info", "--json", c.path, garbage});
        EXPECT_EQ(r.exitCode, 1) << c.path;
        EXPECT_TRUE(contains(r.err, "vorla-cli: info: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.error)) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        // A readable file that is no song is answered, not refused.
        EXPECT_TRUE(contains(r.out, "\"result\":0,\"kind\":\"\",\"tracks\":0")) << r.out;
        // -1 stands for a length that could not be told, which keeps it apart from a song of 0
        // seconds.
        EXPECT_TRUE(contains(r.out, "\"length\":-1}")) << r.out;
    }
}

TEST(CliInfo, AFileWithoutReadPermissionIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    CliSandbox box;
    // The permissions are taken from a copy, so the demo song the other tests read stays readable.
    std::string locked = box.copy(demo("demo.mid"), "locked.mid");
    chmod(locked.c_str(), 0);
    CliResult r = box.run({"info", locked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "locked.mid: Permission denied")) << r.err;
}

// ---- convert ------------------------------------------------------------------------------

TEST(CliConvert, WritesTheLoadedSongAsAFormatZeroFileWithNothingAfterTheTrack) {
    // division is the header's ticks per quarter note. It is expected to differ by source: 480 for
    // the MIDI file, 48 for the RCP song, 96 for the G36 song.
    struct Case {
        std::string song;
        uint16_t division;
    } cases[] = {
        {"demo.mid", 480}, {"demo.rcp", 48}, {"demo.lzh/SONG.MID", 480}, {"demo.lzh/DEMO.RCP", 48}, {"demo.g36", 96}};
    CliSandbox box;
    // Filled in the order of cases, which the comparisons after the loop rely on: 0 and 2 are the
    // same song loose and packed, as are 1 and 3. A failed ASSERT leaves the test, so the indexes
    // exist by then.
    std::vector<std::string> images;
    for (const Case& c : cases) {
        // The same name for each case, so from the second one on convert has to replace an
        // existing file.
        std::string out = box.root() + "/out.mid";
        CliResult r = box.run({"convert", demo(c.song), "-o", out});
        ASSERT_EQ(r.exitCode, 0) << c.song << ": " << r.err;
        std::string bytes = readFile(out);
        // 14 bytes of file header, 8 of track header and the 3 of the end marker are the least a
        // file can have; the substr calls below depend on it.
        ASSERT_GE(bytes.size(), 25u) << c.song;
        // Header length 6, format 0, one track, then the division with its high byte first: 480 is
        // 0x01E0, so 01 E0. The explicit 12 is needed because the literal holds zero bytes and
        // would otherwise end at the first.
        EXPECT_EQ(bytes.substr(0, 14), std::string("MThd\0\0\0\6\0\0\0\1", 12) + static_cast<char>(c.division >> 8) +
                                           static_cast<char>(c.division & 0xFF))
            << c.song;
        EXPECT_EQ(bytes.substr(14, 4), "MTrk");
        // The track's length field stands at byte 18 and counts from byte 22, so this sum fails if
        // anything follows the track.
        EXPECT_EQ(bytes.size(), 22u + be32(bytes, 18)) << c.song;
        // The End of Track event. Its last byte is zero, hence the explicit length 3.
        EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\xFF\x2F\x00", 3)) << c.song;
        EXPECT_TRUE(contains(r.out, "format 0, " + std::to_string(bytes.size()) + " bytes")) << r.out;
        // No partly written file may stay behind next to the finished one.
        EXPECT_FALSE(fs::exists(out + ".part"));
        images.push_back(bytes);
    }
    // A member of an archive converts to the same bytes as the file itself.
    EXPECT_EQ(images[0], images[2]);
    EXPECT_EQ(images[1], images[3]);
}

TEST(CliConvert, AFailedLoadGivesTheEnginesTextAndWritesNothing) {
    CliSandbox box;
    std::string garbage = box.write("garbage.mid", "this is not a song at all");
    std::string folder = box.root() + "/folder.mid";
    fs::create_directory(folder);
    // Failures of a file exit with 1, the default here; the unknown mode overrides it with 2. For
    // the folder only the path in front of the message is checked, not the reason.
    struct Case {
        std::vector<std::string> args;
        std::string error;
        int exitCode = 1;
    } cases[] = {
        {{box.root() + "/missing.mid"}, std::string("missing.mid: ") + kNotFoundText + " (No such file or directory)"},
        {{garbage}, std::string("garbage.mid: ") + kBadFormatText},
        {{folder}, "folder.mid: "},
        // A mode that does not exist is a usage error.
        {{demo("demo.mid"), "--mode", "NoSuchMode"},
         "no mode named 'NoSuchMode'; the modes are: Default, GS, GS(SC55map), XG (see 'vorla-cli convert --help')",
         2},
        {{demo("demo.lzh/NOTHERE.MID")}, "LZHﾌｧｲﾙが見つからないか、解凍できません"},
    };
    for (const Case& c : cases) {
        std::string out = box.root() + "/never.mid";
        // The options stand before the file here and after it in the tests above, so both orders
        // have to be accepted.
        std::vector<std::string> args{"convert", "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = box.run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_TRUE(contains(r.err, "vorla-cli: convert: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.error)) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // With no modes stored the built-in ones are used, and nothing is written.
    EXPECT_FALSE(fs::exists(box.settingsPath()));
}

TEST(CliConvert, TheUsersModesComeFromTheProgramsSettings) {
    CliSandbox box;
    {
        // The inner scope ends the store's life before the command runs, so the file is complete
        // and no longer held when the other process reads it.
        IniSettingsStore store(box.settingsPath());
        store.writeText("MidiMode", "Modes", "Mine,Other");
        ASSERT_TRUE(store.flush());
    }
    std::string out = box.root() + "/out.mid";
    // GS is one of the built-in modes, yet it must be refused: a stored list replaces the built-in
    // one, it does not add to it.
    CliResult r = box.run({"convert", demo("demo.mid"), "-o", out, "--mode", "GS"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(contains(r.err, "no mode named 'GS'; the modes are: Mine, Other")) << r.err;
    // "other" finds the stored "Other", so upper and lower case do not matter in a mode's name.
    r = box.run({"convert", demo("demo.mid"), "-o", out, "--mode", "other"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The terminal player never writes the settings.
    IniSettingsStore after(box.settingsPath());
    EXPECT_EQ(after.readText("MidiMode", "Modes", ""), "Mine,Other");
    // The stored list names the mode Mine without any details. Reading it must not fill those in
    // on disk.
    EXPECT_FALSE(after.contains("MidiMode/Mine", "NumberOfPorts"));
}

TEST(CliConvert, AnOutputThatCannotBeWrittenIsReported) {
    CliSandbox box;
    // The song itself loads, so this failure comes from the output side: exit code 1, not the 2 of
    // a usage error, and the absent folders are not created.
    CliResult r = box.run({"convert", demo("demo.mid"), "-o", box.root() + "/no/such/folder/out.mid"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "out.mid: No such file or directory")) << r.err;
}

// ---- devices ------------------------------------------------------------------------------

TEST(CliDevices, ListsTheDevicesWithTheirNumbersAndTheMapper) {
    CliSandbox box;
    // With this variable set the program offers four capture devices instead of real ones and logs
    // what each is sent, so these tests need no MIDI hardware.
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    CliResult r = box.run({"devices"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "  0  Capture 0  (mapper)\n  1  Capture 1\n  2  Capture 2\n  3  Capture 3\n");
}

// ---- play ---------------------------------------------------------------------------------

std::string captureLog(const CliSandbox& box, int device = 0) {
    // Device 0, the mapper, is the default because play sends there when no --device is given.
    return readFile(box.captureDir() + "/device-" + std::to_string(device) + ".log");
}

// Lines of a capture log whose message starts with the given bytes ("B0 78 00").
size_t messages(const std::string& log, const std::string& bytes) {
    // Skips the first field of a log line and compares right after the space, so "12 90 48 64"
    // counts for "90 48". A last line without its \n is left out, which matters when the log is
    // read while the player is still writing it.
    size_t n = 0;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = log.substr(start, end - start);
        auto space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, bytes.size(), bytes) == 0) ++n;
    }
    return n;
}

// Counts channels, not messages: each of the 16 adds 1 once its control change 0x78 = 120 (All
// Sound Off) with value 0 is in the log. A result of 16 means that no channel was left out.
size_t allSoundOff(const std::string& log) {
    size_t n = 0;
    const char* hex = "0123456789ABCDEF";
    for (int ch = 0; ch < 16; ++ch) n += messages(log, std::string("B") + hex[ch] + " 78 00") > 0;
    return n;
}

TEST(CliPlay, PlaysEachSongThroughTheChosenDeviceAndSilencesItAtTheEnd) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    // Speed 1000 is ten times the normal tempo, so a song of 11 seconds takes little more than
    // one.
    CliResult r =
        box.run({"play", "--speed", "1000", "--device", "Capture 2", demo("demo.rcp"), demo("demo.lzh/DEMO.RCP")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The device is said once, as it stays the same for the second song.
    EXPECT_EQ(r.out,
              "output: 2 Capture 2\nplaying デモ曲 (RCP) ループと同小節 (0:11)\nplaying デモ曲 (RCP) ループと同小節 "
              "(0:11)\n");
    std::string log = captureLog(box, 2);
    // Two runs of the melody's first note (channel 1, key 72), the bass and the drums.
    EXPECT_GE(messages(log, "90 48"), 2u) << log;
    // The low digit of the status byte counts channels from 0, so 91 is channel 2 and 99 is
    // channel 10, the drums. The keys are hexadecimal as well: 30 is key 48 and 24 is key 36.
    EXPECT_GE(messages(log, "91 30"), 2u);
    EXPECT_GE(messages(log, "99 24"), 2u);
    EXPECT_EQ(allSoundOff(log), 16u);
    // Nothing may reach the default device once another has been chosen.
    EXPECT_TRUE(captureLog(box, 0).empty());
}

TEST(CliPlay, ASongThatCannotBeLoadedIsReportedAndTheNextOnePlays) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    std::string garbage = box.write("garbage.mid", "this is not a song at all");
    // Both bad files come first, so the good song plays only if the player carries on after each
    // failure. The exit code still has to be 1 although the last song went well.
    CliResult r = box.run({"play", "--speed", "1000", box.root() + "/missing.mid", garbage, demo("demo.rcp")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, std::string("vorla-cli: play: ") + box.root() + "/missing.mid: " + kNotFoundText))
        << r.err;
    EXPECT_TRUE(contains(r.err, std::string("garbage.mid: ") + kBadFormatText)) << r.err;
    EXPECT_EQ(lineCount(r.err), 2u) << r.err;
    EXPECT_TRUE(contains(r.out, "playing デモ曲 (RCP)")) << r.out;
    EXPECT_GE(messages(captureLog(box), "90 48"), 1u);
}

TEST(CliPlay, TheModeComesFromTheSongsNameUnlessOneIsNamed) {
    // The built-in mode "GS(SC55map)" (search string "55") sends control change 32 value 1
    // before each program change; the others do not.
    struct Case {
        // The name given to a copy of the same song, so what differs between the cases is the name
        // and the option, not the music.
        std::string file;
        std::string mode;
        bool sc55map;
    } cases[] = {
        {"TRACK55.RCP", "", true},
        {"plain.rcp", "", false},
        {"plain.rcp", "gs(sc55map)", true},
        {"TRACK55.RCP", "Default", false},
    };
    // A new sandbox for each case keeps the messages of one run out of the log of the next.
    for (const Case& c : cases) {
        CliSandbox box;
        box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
        box.writeNoBlanks();
        std::vector<std::string> args{"play", "--speed", "1000", box.copy(demo("demo.rcp"), c.file)};
        // An empty mode means that the option is left out, so the file's name decides. Otherwise
        // it goes in right behind the word "play".
        if (!c.mode.empty()) args.insert(args.begin() + 1, {"--mode", c.mode});
        CliResult r = box.run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string log = captureLog(box);
        EXPECT_EQ(messages(log, "B0 20 01") > 0, c.sc55map) << c.file << " " << c.mode;
        // Checked in all four cases, so the absence of the control change above cannot come from a
        // song that never played.
        EXPECT_GE(messages(log, "C0 0B"), 1u) << log;  // the program change itself
    }
}

TEST(CliPlay, AnUnknownDeviceOrModeIsAnError) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    // 7 is past the last device, 3. "capture" fits all four names when case is ignored and is
    // refused as ambiguous instead of taking the first.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--device", "7"}, "no output device number 7"},
        {{"--device", "Speaker"}, "no output device named 'Speaker'"},
        {{"--device", "capture"}, "more than one output device matches 'capture'"},
        {{"--mode", "Nope"}, "no mode named 'Nope'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"play"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(demo("demo.rcp"));
        CliResult r = box.run(args);
        // A usage error, with the pointer to the help text like the others.
        EXPECT_EQ(r.exitCode, 2) << c.error;
        EXPECT_TRUE(contains(r.err, c.error)) << r.err;
        EXPECT_TRUE(contains(r.err, " (see 'vorla-cli play --help')\n")) << r.err;
        // The error has to come before the first message is sent, so the default device's log
        // stays empty.
        EXPECT_TRUE(captureLog(box).empty()) << "nothing played";
    }
}

TEST(CliPlay, CtrlCStopsCleanly) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    // The child runs on a pseudo-terminal, as the control keys turn into signals only there.
    PtyChild child(box, {"play", demo("demo.mid")});
    // Waits for a first note. A signal sent earlier could hit the program before it plays, and the
    // test would then say nothing about silencing.
    ASSERT_TRUE(eventually([&] { return messages(captureLog(box), "90") > 0; }, seconds(30)));
    child.send("\x03");  // the terminal turns Ctrl-C into SIGINT
    // 128 plus the signal's number, 130 for SIGINT, is what a shell reports for a program ended by
    // a signal.
    EXPECT_EQ(child.wait(seconds(30)), 128 + SIGINT);
    std::string log = captureLog(box);
    EXPECT_EQ(allSoundOff(log), 16u) << log;
}

TEST(CliPlay, KeysWorkAndTheTerminalIsRestored) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    PtyChild child(box, {"play", demo("demo.mid"), demo("demo.rcp")});
    ASSERT_TRUE(eventually([&] { return messages(captureLog(box), "90") > 0; }, seconds(30)));
    std::string screen;
    // The output arrives in pieces that may split a word, so each read is added to what came
    // before and the search covers the whole. The text waited for must therefore be one that has
    // not appeared yet.
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "bpm"); }, seconds(30))) << screen;
    EXPECT_TRUE(contains(screen, "Vorla95 デモ曲 (SMF)")) << screen;
    EXPECT_TRUE(contains(screen, "[play ]")) << screen;
    child.send(" ");  // pause
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "[pause]"); }, seconds(30))) << screen;
    child.send("\x1b[A\x1b[A+");  // key +2, speed 110
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "speed 110%  key +2"); }, seconds(30)))
        << screen;
    child.send("n");  // next song
    // The first song's title ends in (SMF), so this text can only come from the second one.
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "デモ曲 (RCP)"); }, seconds(30))) << screen;
    child.send("q");
    EXPECT_EQ(child.wait(seconds(30)), 0);
    struct termios t {};
    // On Linux the master side reports the settings the two ends share, so they can still be read
    // after the child is gone.
    ASSERT_EQ(tcgetattr(child.master(), &t), 0);
    // Echo and line-wise input have to be back on, or the user's shell would be left without
    // visible typing.
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ICANON);
}

// The process state letter of /proc/PID/stat ('T' when stopped).
char processState(pid_t pid) {
    // The second field is the program's name in parentheses and may itself hold spaces or a ')',
    // so the search is for the last one. In "123 (name) T 1" the state stands two characters after
    // it. '?' is the answer when the text is empty or too short.
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(CliPlay, CtrlZSilencesTheSongAndGivesTheTerminalBack) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    PtyChild child(box, {"play", demo("demo.mid")});
    ASSERT_TRUE(eventually([&] { return messages(captureLog(box), "90") > 0; }, seconds(30)));
    child.send("\x1a");  // the terminal turns Ctrl-Z into SIGTSTP
    // Once the process is stopped it can do nothing more, so the silence and the terminal settings
    // checked next must have been dealt with before it stopped itself. No further waiting is
    // needed for them.
    ASSERT_TRUE(eventually([&] { return processState(child.pid()) == 'T'; }, seconds(30)));
    EXPECT_EQ(allSoundOff(captureLog(box)), 16u);
    struct termios t {};
    ASSERT_EQ(tcgetattr(child.master(), &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ICANON);
    // Throws away what was drawn before the stop, so the "[play ]" found below comes from the
    // resumed player.
    child.read();
    kill(child.pid(), SIGCONT);
    std::string screen;
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "[play ]"); }, seconds(30))) << screen;
    ASSERT_EQ(tcgetattr(child.master(), &t), 0);
    // Resuming has to switch echo off again, or the keys pressed from here on would be printed
    // into the status line.
    EXPECT_FALSE(t.c_lflag & ECHO);
    child.send("q");
    EXPECT_EQ(child.wait(seconds(30)), 0);
}

TEST(CliPlay, RepeatStartsAgainWithTheFirstSong) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    PtyChild child(box, {"play", "--repeat", "--speed", "1000", demo("demo.rcp")});
    std::string screen;
    // Counts over everything read so far; ++at moves past a match so that the next search does not
    // find it again.
    auto ends = [&] {
        size_t n = 0;
        for (size_t at = 0; (at = screen.find("[end  ]", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // The comma runs the read first and counts afterwards, so new output is included in the same
    // attempt.
    ASSERT_TRUE(eventually([&] { return (screen += child.read(), ends() >= 2); }, seconds(60))) << screen;
    // With --repeat the player does not finish by itself, so the key has to end it.
    child.send("q");
    EXPECT_EQ(child.wait(seconds(30)), 0);
    // Checks the restart in the music as well: the first note of the only song given must have
    // been sent at least twice.
    EXPECT_GE(messages(captureLog(box), "90 48"), 2u);
}

TEST(CliPlay, ArrowKeysSeekFiveSeconds) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    // At speed 10 the song itself takes 10 s of wall time per second, so only a seek gets far.
    PtyChild child(box, {"play", "--speed", "10", demo("demo.mid")});
    std::string screen;
    // Waits for the clock to show 0:00 first, so the seeks below have a known starting point.
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "[play ] 0:00/0:36"); }, seconds(30)))
        << screen;
    child.send("\x1b[C\x1b[C\x1b[C");  // right three times: 15 s
    // Three steps of 5 seconds from 0:00. Playing there at speed 10 would take 150 seconds, far
    // more than the 30 allowed, so reaching it in time proves the seek.
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "[play ] 0:15/0:36"); }, seconds(30)))
        << screen;
    child.send("\x1b[D");  // left once: 10 s
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "[play ] 0:10/0:36"); }, seconds(30)))
        << screen;
    child.send("q");
    EXPECT_EQ(child.wait(seconds(30)), 0);
}

// ---- render -------------------------------------------------------------------------------

TEST(CliRender, WritesAWaveFileThatIsNotSilent) {
    // minSeconds is the song's length as info reports it, 11 and 36. The file may run up to 10
    // seconds longer, which leaves room for notes that fade out after the end.
    struct Case {
        std::string song;
        uint32_t rate;
        double minSeconds;
    } cases[] = {{"demo.rcp", 22050, 11.0}, {"demo.lzh/SONG.MID", 44100, 36.0}};
    CliSandbox box;
    for (const Case& c : cases) {
        std::string out = box.root() + "/out.wav";
        CliResult r = box.run({"render", demo(c.song), "-o", out, "--rate", std::to_string(c.rate)});
        ASSERT_EQ(r.exitCode, 0) << c.song << ": " << r.err;
        EXPECT_TRUE(contains(r.out, "out.wav: ")) << r.out;
        std::string wav = readFile(out);
        // The header read below takes 44 bytes, with the samples directly behind it; a shorter
        // file would make the fixed positions invalid.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size leaves out the 8 bytes of its own tag and length field; the data size at
        // byte 40 leaves out the whole header.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(wav, 20), 1);  // PCM
        EXPECT_EQ(le16(wav, 22), 2);  // stereo
        EXPECT_EQ(le32(wav, 24), c.rate);
        EXPECT_EQ(le16(wav, 34), 16);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        // One stereo frame is 2 channels x 2 bytes = 4 bytes, so at 22050 Hz a second takes 88200
        // bytes and 11 seconds take 970200.
        double seconds = (wav.size() - 44) / (4.0 * c.rate);
        EXPECT_GE(seconds, c.minSeconds) << c.song;
        EXPECT_LE(seconds, c.minSeconds + 10) << c.song;
        size_t loud = 0;
        // Goes through the samples of both channels alike and counts those beyond 300 either way,
        // about 1% of full scale. More than 1000 are asked for, so a few stray clicks do not pass
        // as music.
        for (size_t i = 44; i + 1 < wav.size(); i += 2) {
            // The cast brings the sign back: the bytes D4 FE read as 65236 and become -300.
            auto s = static_cast<int16_t>(le16(wav, i));
            loud += (s > 300 || s < -300);
        }
        EXPECT_GT(loud, 1000u) << c.song;
    }
}

TEST(CliRender, ShowsItsProgressOnATerminal) {
    CliSandbox box;
    std::string out = box.root() + "/out.wav";
    PtyChild child(box, {"render", demo("demo.rcp"), "-o", out});
    std::string screen;
    // The closing line with the file's name comes last, so the full progress bar must already be
    // in the text collected by then.
    ASSERT_TRUE(eventually([&] { return contains(screen += child.read(), "out.wav: "); }, seconds(60))) << screen;
    // A bar of 30 marks is the full width; the time beside it has to reach the song's whole
    // length.
    EXPECT_TRUE(contains(screen, "[" + std::string(30, '#') + "] 100% 0:11/0:11")) << screen;
    EXPECT_EQ(child.wait(seconds(30)), 0);
}

TEST(CliRender, ErrorsAreOneLineAndLeaveNoFile) {
    CliSandbox box;
    std::string garbage = box.write("garbage.mid", "this is not a song at all");
    struct Case {
        std::vector<std::string> args;
        std::string error;
        int exitCode = 1;
    } cases[] = {
        {{box.root() + "/missing.mid"}, kNotFoundText},
        {{garbage}, kBadFormatText},
        {{demo("demo.mid"), "--soundfont", box.root() + "/none.sf2"}, "none.sf2: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string out = box.root() + "/never.wav";
        std::vector<std::string> args{"render", "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = box.run(args);
        // A SoundFont that is not there counts as a file failure too, although it is named by an
        // option: 1, not the 2 an unknown mode gives.
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_TRUE(contains(r.err, "vorla-cli: render: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.error)) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_FALSE(fs::exists(out));
        // Neither the finished name nor the partial one may exist after a failure.
        EXPECT_FALSE(fs::exists(out + ".part"));
    }
}

}  // namespace
}  // namespace vorla::test
