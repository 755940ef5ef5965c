// vorla-cli on hostile inputs and outputs: files that are no song file, planted links, device
// outputs, no usable temp folder, damaged songs converted, and many engine processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <QJsonDocument>
#include <QJsonParseError>

#include "shared/cp932.h"
#include "support/cli_runner.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

uint32_t be32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::string makeSparse(const CliSandbox& box, const std::string& name, off_t size) {
    std::string path = box.write(name, "MThd");
    if (truncate(path.c_str(), size) != 0) throw std::runtime_error("truncate failed");
    return path;
}

// Strictly valid format-0 SMF: header length 6, one track whose chunk length is true, every
// event whole with data bytes below 0x80, no running status without a status before it (nor
// across an exclusive or meta event), and the end-of-track as the last event. "" when valid,
// else what is wrong.
std::string smfProblem(const std::string& f) {
    if (f.size() < 26 || f.compare(0, 4, "MThd") != 0) return "no header";
    if (be32(f, 4) != 6) return "header length";
    if (f[8] != 0 || f[9] != 0 || f[10] != 0 || f[11] != 1) return "format or track count";
    if (f.compare(14, 4, "MTrk") != 0 || be32(f, 18) != f.size() - 22) return "chunk length";
    size_t p = 22;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(f[at]); };
    auto varLen = [&](uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= f.size()) return false;
            unsigned char b = byte(p++);
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    unsigned char running = 0;
    while (p < f.size()) {
        uint32_t delta = 0;
        if (!varLen(delta) || p >= f.size()) return "delta at " + std::to_string(p);
        unsigned char status = byte(p);
        if (status & 0x80) {
            ++p;
        } else if (!running) {
            return "running status without a status at " + std::to_string(p);
        } else {
            status = running;
        }
        if (status < 0xF0) {
            size_t n = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (p + n > f.size()) return "cut event";
            for (size_t i = 0; i < n; ++i)
                if (byte(p + i) & 0x80) return "data byte at " + std::to_string(p + i);
            p += n;
            running = status;
        } else if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
            bool meta = status == 0xFF;
            unsigned char type = meta ? byte(p++) : 0;
            uint32_t n = 0;
            if (!varLen(n) || p + n > f.size()) return "cut exclusive or meta";
            // Exclusive data is 7-bit between an optional F0 and the closing F7.
            for (uint32_t i = 0; !meta && i < n; ++i) {
                unsigned char b = byte(p + i);
                if (b >= 0x80 && !(i == 0 && b == 0xF0) && !(i + 1 == n && b == 0xF7)) return "exclusive data byte";
            }
            p += n;
            running = 0;
            if (meta && type == 0x2F) return p == f.size() ? "" : "bytes after the end-of-track";
        } else {
            return "system message in a file";
        }
    }
    return "no end-of-track";
}

// Every line of a --json output is valid UTF-8 and one JSON object.
void expectJsonLines(const std::string& out) {
    EXPECT_TRUE(cp932::isValidUtf8(out)) << out;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(doc.isObject()) << line;
        start = end + 1;
    }
}

std::string smfHeader(uint32_t headerLength, uint16_t tracks) {
    std::string h = "MThd";
    for (int i = 3; i >= 0; --i) h += static_cast<char>(headerLength >> (8 * i));
    h += std::string("\0\0", 2) + static_cast<char>(tracks >> 8) + static_cast<char>(tracks) + std::string("\1\xE0", 2);
    return h;
}

std::string track(const std::string& events, uint32_t length) {
    std::string t = "MTrk";
    for (int i = 3; i >= 0; --i) t += static_cast<char>(length >> (8 * i));
    return t + events;
}

const std::string kNote("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00", 9);
const std::string kEnd("\x00\xFF\x2F\x00", 4);

TEST(CliHostile, NoSongFilesAreRefusedPromptly) {
    CliSandbox box;
    std::string fifo = box.root() + "/song.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string fifoPack = box.root() + "/pack.lzh";
    ASSERT_EQ(mkfifo(fifoPack.c_str(), 0600), 0);
    std::string huge = makeSparse(box, "huge.mid", off_t{3} << 30);
    std::string out = box.root() + "/out.mid";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"info", fifo}, "song.mid: not a regular file"},
        {{"info", "--json", fifoPack + "/SONG.MID"}, "pack.lzh: not a regular file"},
        {{"convert", fifo, "-o", out}, "(not a regular file)"},
        {{"convert", fifoPack + "/SONG.MID", "-o", out}, "pack.lzh: not a regular file"},
        {{"render", fifo, "-o", box.root() + "/out.wav"}, "(not a regular file)"},
        {{"play", "--device", "Capture 0", fifo}, "(not a regular file)"},
        {{"play", "--device", "Capture 0", fifoPack + "/SONG.MID"}, "pack.lzh: not a regular file"},
        {{"info", "/dev/zero"}, "/dev/zero: not a regular file"},
        {{"convert", "/dev/zero", "-o", out}, "(not a regular file)"},
        {{"info", huge}, "huge.mid: larger than the 64 MiB a song file may have"},
        {{"convert", huge, "-o", out}, "(larger than the 64 MiB a song file may have)"},
    };
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        // Far more than a refusal takes; a command that hangs is killed and fails here.
        CliResult r = box.run(c.args, seconds(60));
        EXPECT_EQ(r.exitCode, 1) << shown << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.error)) << shown << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << shown;
    }
}

TEST(CliHostile, SigtermEndsPlayingAndRendering) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    const std::string out = box.root() + "/out.wav";
    struct Case {
        std::vector<std::string> args;
        std::function<bool()> started;
    } cases[] = {
        {{"play", "--device", "Capture 0", demo("demo.mid")},
         [&] { return contains(readFile(box.captureDir() + "/device-0.log"), " 90 "); }},
        // Slowed down by --rate so that it is still rendering when the signal comes.
        {{"render", demo("demo.mid"), "-o", out, "--rate", "192000"}, [&] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        PtyChild child(box, c.args);
        ASSERT_TRUE(eventually(c.started, seconds(60)));
        kill(child.pid(), SIGTERM);
        const int code = child.wait(seconds(60));
        // A render may have finished before the signal came; then it is done and fine.
        EXPECT_TRUE(code == 128 + SIGTERM || (c.args[0] == "render" && code == 0)) << code;
        if (code == 128 + SIGTERM) {
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // No temporary left behind by the stopped render.
    for (const auto& e : fs::directory_iterator(box.root()))
        EXPECT_EQ(e.path().string().rfind(out + ".", 0), std::string::npos) << e.path();
}

TEST(CliHostile, OutputsAreNeverWrittenThroughPlantedLinksOrReplacedDevices) {
    CliSandbox box;
    const std::string victim = box.write("victim.txt", "precious");
    struct Case {
        std::string command, output, part;
    } cases[] = {
        {"convert", box.root() + "/out.mid", box.root() + "/out.mid.part"},
        {"render", box.root() + "/out.wav", box.root() + "/out.wav.part"},
    };
    for (const Case& c : cases) {
        fs::create_symlink(victim, c.part);
        CliResult r = box.run({c.command, demo("demo.rcp"), "-o", c.output});
        EXPECT_EQ(r.exitCode, 0) << c.command << ": " << r.err;
        EXPECT_EQ(readFile(victim), "precious") << c.command;
        EXPECT_TRUE(fs::is_symlink(c.part)) << c.command;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.output))) << c.command;
        // The new file gets the usual mode, not the temporary's 0600.
        EXPECT_EQ(fs::status(c.output).permissions() & fs::perms::others_read, fs::perms::others_read);
        // Nothing else is left beside it.
        size_t entries = 0;
        for (const auto& e : fs::directory_iterator(box.root())) entries += e.path().string().rfind(c.output, 0) == 0;
        EXPECT_EQ(entries, 2u) << c.command;  // the output and the planted link
    }
    // A device is written to in place and never replaced; a full one is an error. The devices
    // are reached through links in the sandbox: should the output ever be replaced again, only
    // the link goes, never the system's /dev/null (the tests may run as root).
    const std::string null = box.root() + "/null";
    const std::string full = box.root() + "/full";
    fs::create_symlink("/dev/null", null);
    fs::create_symlink("/dev/full", full);
    struct DeviceCase {
        std::string command, output;
        int exitCode;
        std::string error;
    } devices[] = {
        {"convert", null, 0, ""},
        {"render", null, 0, ""},
        {"convert", full, 1, "/full: No space left on device"},
        {"render", full, 1, "/full: No space left on device"},
        {"convert", box.root(), 1, "Is a directory"},
    };
    for (const DeviceCase& d : devices) {
        CliResult r = box.run({d.command, demo("demo.rcp"), "-o", d.output});
        EXPECT_EQ(r.exitCode, d.exitCode) << d.command << " " << d.output << ": " << r.err;
        EXPECT_TRUE(contains(r.err, d.error)) << r.err;
    }
    EXPECT_TRUE(fs::is_symlink(null) && fs::is_character_file(null));
    EXPECT_TRUE(fs::is_symlink(full) && fs::is_character_file(full));
}

TEST(CliHostile, AFifoOutputWithAReaderGetsTheSong) {
    CliSandbox box;
    std::string reference = box.root() + "/ref.mid";
    ASSERT_EQ(box.run({"convert", demo("demo.rcp"), "-o", reference}).exitCode, 0);
    std::string fifo = box.root() + "/pipe.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With no reader the write would wait forever: it is an error instead.
    CliResult lonely = box.run({"convert", demo("demo.rcp"), "-o", fifo}, seconds(60));
    EXPECT_EQ(lonely.exitCode, 1);
    EXPECT_TRUE(contains(lonely.err, "pipe.mid: a pipe with no reader")) << lonely.err;
    // With one it is written in place, as to /dev/stdout on a pipe.
    auto reader = std::async(std::launch::async, [&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
        close(fd);
        return got;
    });
    // The reader opens first (open blocks until both ends are there); retry until it has.
    CliResult r;
    ASSERT_TRUE(eventually(
        [&] {
            return (r = box.run({"convert", demo("demo.rcp"), "-o", fifo})).exitCode == 0;
        },
        seconds(60)));
    EXPECT_EQ(reader.get(), readFile(reference));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(CliHostile, WithoutAUsableTempFolderTheErrorNamesIt) {
    CliSandbox box;
    // A file where the folder should be: nothing can be made below it (root included).
    std::string blocked = box.write("not-a-folder", "x");
    box.env["XDG_RUNTIME_DIR"] = "";
    box.env["TMPDIR"] = blocked;
    std::string out = box.root() + "/out.mid";
    const std::vector<std::string> commands[] = {
        {"convert", demo("demo.mid"), "-o", out},
        {"info", demo("demo.lzh") + "/SONG.MID"},
    };
    for (const auto& args : commands) {
        CliResult r = box.run(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_TRUE(contains(r.err, "no private temp folder could be made in " + blocked)) << r.err;
        EXPECT_FALSE(contains(r.err, "archive")) << r.err;
    }
    EXPECT_FALSE(fs::exists(out));
    for (const auto& e : fs::directory_iterator("/"))
        EXPECT_NE(e.path().filename().string().rfind("cli-convert-", 0), 0u);
}

TEST(CliHostile, DamagedFormatZeroSongsConvertToValidFiles) {
    const struct Case {
        const char* name;
        std::string bytes;
        std::string repaired;  // part of the stderr line
    } cases[] = {
        {"header length 0x80000000", smfHeader(0x80000000u, 1) + track(kNote + kEnd, 13),
         "header length 2147483648 set to 6"},
        {"header naming 3 tracks", smfHeader(6, 3) + track(kNote + kEnd, 13), "header named 3 tracks"},
        {"track cut before its end-of-track", smfHeader(6, 1) + track(kNote, 13), "end-of-track added"},
        {"track cut inside an event", smfHeader(6, 1) + track(kNote + std::string("\x00\x90\x3C", 3), 100),
         "track cut inside an event"},
        {"running status at the start and after a meta",
         smfHeader(6, 1) + track(std::string("\x00\x3C\x64\x00\xFF\x01\x01x\x10\x3C\x00", 12) + kEnd, 16),
         "2 running status(es) written out"},
        {"system messages and high data bytes",
         smfHeader(6, 1) + track(std::string("\x00\xF8\x10\x90\x3C\xE4\x10\x90\x3C\x40", 10) + kEnd, 14),
         "2 event(s) no file may hold left out"},
        {"an exclusive message with a byte of 0x80 or more",
         smfHeader(6, 1) + track(std::string("\x00\xF0\x03\x41\x90\xF7", 6) + kNote + kEnd, 19),
         "1 event(s) no file may hold left out"},
        {"bytes after the end-of-track", smfHeader(6, 1) + track(kNote + kEnd + kNote, 22),
         "track length 22 set to the 13 bytes its events take"},
        // Playback plays every event up to the end-of-track, whatever the chunk length says.
        {"chunk length shorter than the track", smfHeader(6, 1) + track(kNote + kNote + kEnd, 9),
         "track length 9 set to the 22 bytes its events take"},
    };
    CliSandbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = box.write("damaged.mid", c.bytes);
        std::string out = box.root() + "/out.mid";
        CliResult r = box.run({"convert", in, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(contains(r.err, "damaged.mid: repaired: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.repaired)) << r.err;
        std::string written = readFile(out);
        EXPECT_EQ(smfProblem(written), "");
        // Read back by the player's own probes and converted again: nothing left to repair.
        CliResult info = box.run({"info", "--json", out});
        EXPECT_TRUE(contains(info.out, R"("result":1,"kind":"SMF Format 0","tracks":1)")) << info.out;
        std::string again = box.root() + "/again.mid";
        CliResult second = box.run({"convert", out, "-o", again});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_FALSE(contains(second.err, "repaired")) << second.err;
        EXPECT_EQ(readFile(again), written);
    }
}

TEST(CliHostile, ParallelConvertsBesideAPlayingProcessAllSucceed) {
    CliSandbox box;
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    std::string reference = box.root() + "/ref.mid";
    ASSERT_EQ(box.run({"convert", demo("demo.lzh") + "/DEMO.RCP", "-o", reference}).exitCode, 0);
    const std::string expected = readFile(reference);
    // The player extracts its song into its own folder and keeps it while playing.
    PtyChild player(box, {"play", "--device", "Capture 0", demo("demo.lzh") + "/SONG.MID"});
    ASSERT_TRUE(
        eventually([&] { return contains(readFile(box.captureDir() + "/device-0.log"), " 90 "); }, seconds(60)));
    constexpr int kConverts = 32;
    std::vector<std::future<CliResult>> runs;
    for (int i = 0; i < kConverts; ++i) {
        runs.push_back(std::async(std::launch::async, [&box, i] {
            return box.run(
                {"convert", demo("demo.lzh") + "/DEMO.RCP", "-o", box.root() + "/out" + std::to_string(i) + ".mid"});
        }));
    }
    for (int i = 0; i < kConverts; ++i) {
        CliResult r = runs[static_cast<size_t>(i)].get();
        EXPECT_EQ(r.exitCode, 0) << i << ": " << r.err;
        EXPECT_EQ(readFile(box.root() + "/out" + std::to_string(i) + ".mid"), expected) << i;
    }
    // The player still has its folder, and its song plays on.
    EXPECT_EQ(kill(player.pid(), 0), 0);
    player.send("q");
    EXPECT_EQ(player.wait(seconds(60)), 0);
    // Every process removed its folder: only the (empty) base of the runtime folder is left.
    size_t left = 0;
    for (const auto& e : fs::directory_iterator(box.root() + "/run"))
        left += e.path().filename().string().rfind("vorla95.", 0) == 0;
    EXPECT_EQ(left, 0u);
}

TEST(CliHostile, JsonLinesAreUtf8WhateverBytesAPathHolds) {
    CliSandbox box;
    const std::string cp932Name = cp932::fromUtf8("曲.mid").value();
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {cp932Name, "曲.mid"},
        {std::string("\xFF\xFE.mid"), "\xEF\xBF\xBD\xEF\xBF\xBD.mid"},
    };
    for (const auto& c : cases) {
        std::string path = box.copy(demo("demo.mid"), c.name);
        CliResult r = box.run({"info", "--json", path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        expectJsonLines(r.out);
        EXPECT_TRUE(contains(r.out, "\"path\":\"" + box.root() + "/" + c.shown + "\"")) << r.out;
        // An archive of that name: list's lines too.
        std::string pack = box.copy(demo("demo.lzh"), c.name + ".lzh");
        CliResult list = box.run({"list", "--json", pack});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        expectJsonLines(list.out);
        EXPECT_TRUE(contains(list.out, box.root() + "/" + c.shown + ".lzh")) << list.out;
    }
}

TEST(CliConventions, DashIsStandardOutputAndHelpNamesACommand) {
    CliSandbox box;
    std::string reference = box.root() + "/ref.mid";
    ASSERT_EQ(box.run({"convert", demo("demo.rcp"), "-o", reference}).exitCode, 0);
    CliResult song = box.run({"convert", demo("demo.rcp"), "-o", "-"});
    EXPECT_EQ(song.exitCode, 0) << song.err;
    EXPECT_EQ(song.out, readFile(reference));  // the song alone on stdout
    EXPECT_TRUE(contains(song.err, "standard output: format 0")) << song.err;
    CliResult wav = box.run({"render", demo("demo.rcp"), "-o", "-", "--rate", "8000"});
    EXPECT_EQ(wav.exitCode, 0) << wav.err;
    ASSERT_GE(wav.out.size(), 44u);
    EXPECT_EQ(wav.out.compare(0, 4, "RIFF"), 0);
    EXPECT_GT(wav.out.size(), 44u + 8000u * 4 * 10);  // the song's 11 s of sound
    EXPECT_TRUE(contains(wav.err, "standard output: ")) << wav.err;

    for (std::string command : {"play", "render", "convert", "info", "devices"}) {
        CliResult help = box.run({"help", command});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out, box.run({command, "--help"}).out) << command;
    }
    CliResult unknown = box.run({"help", "dance"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(contains(unknown.err, "unknown command 'dance'")) << unknown.err;
    EXPECT_TRUE(contains(box.run({"--help"}).out, "  --version ")) << "the main help lists --version";
}

// ---- archives with Japanese names ---------------------------------------------------------

std::string fixture(const std::string& name) {
    return std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/" + name;
}

TEST(CliArchiveNames, Cp932MembersAreShownInUtf8AndNamedEitherWay) {
    CliSandbox box;
    box.env["LANG"] = "";  // the C locale: names must not depend on it
    box.env["LC_ALL"] = "";
    box.env["VORLA_MIDI_CAPTURE"] = box.captureDir();
    box.writeNoBlanks();
    const std::string kyoku = cp932::fromUtf8("曲").value();
    const std::string hyou = cp932::fromUtf8("表").value();  // its second byte is "\\"
    struct Case {
        std::string archive;             // level 2 and level 0 headers
        std::string listed;              // a line of list's output
        std::vector<std::string> names;  // the member as the user may type it
    } cases[] = {
        {fixture("songs.lzh"), "  曲.mid  69 bytes  SMF Format 0  0:02", {"曲.mid", "曲.MID", kyoku + ".mid"}},
        {fixture("level0.lzh"),
         "  sub/曲.mid  69 bytes  SMF Format 0  0:02",
         {"sub/曲.mid", "SUB/曲.Mid", "sub/" + kyoku + ".mid"}},
        {fixture("level0.lzh"), "  表.mid  69 bytes  SMF Format 0  0:02", {"表.mid", hyou + ".MID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        CliResult list = box.run({"list", c.archive});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_TRUE(contains(list.out, c.listed + "\n")) << list.out;
        CliResult json = box.run({"list", "--json", c.archive});
        expectJsonLines(json.out);
        for (const std::string& name : c.names) {
            SCOPED_TRACE(name);
            const std::string member = c.archive + "/" + name;
            CliResult info = box.run({"info", "--json", member});
            EXPECT_EQ(info.exitCode, 0) << info.err;
            EXPECT_TRUE(contains(info.out, R"("result":1,"kind":"SMF Format 0")")) << info.out;
            expectJsonLines(info.out);
            CliResult convert = box.run({"convert", member, "-o", box.root() + "/out.mid"});
            EXPECT_EQ(convert.exitCode, 0) << convert.err;
            CliResult play = box.run({"play", "--speed", "1000", "--device", "Capture 0", member});
            EXPECT_EQ(play.exitCode, 0) << play.err;
        }
    }
    CliResult missing = box.run({"info", fixture("songs.lzh") + "/表.mid"});
    EXPECT_EQ(missing.exitCode, 1);
    CliResult notArchive = box.run({"list", demo("demo.mid")});
    EXPECT_EQ(notArchive.exitCode, 1);
    EXPECT_TRUE(contains(notArchive.err, "demo.mid: ")) << notArchive.err;
}

}  // namespace
}  // namespace vorla::test
