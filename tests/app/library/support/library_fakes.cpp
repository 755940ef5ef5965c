/*
 * Holds the working parts of the test doubles and the fixture that builds a library over them.
 * Song files are plain text: fakeSong writes five lines, fakeSongLines checks and splits them, and
 * the prober takes title, memo, system type and length from the result. The host and the clipboard
 * keep what they are given, so that a test can look at it afterwards.
 */
#include "tests/app/library/support/library_fakes.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/modes/mode_storage.h"
#include "shared/cp932.h"

namespace vorla::test {

bool RecordingHost::askYesNo(std::string_view question) {
    questions.push_back(cp932::toUtf8(question));
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingHost::showMessage(std::string_view text) { messages.push_back(cp932::toUtf8(text)); }

void RecordingHost::showStepText(std::string_view text) { steps.push_back(cp932::toUtf8(text)); }

void RecordingHost::releaseCurrentSong() {
    released.push_back(current ? current->path() : std::string("(none)"));
    // From here on isCurrentSong answers false for every item.
    current = nullptr;
}

std::string fakeSong(const std::string& title, int seconds, int systemType, const std::string& memo) {
    return "SONG\n" + title + "\n" + memo + "\n" + std::to_string(systemType) + "\n" + std::to_string(seconds) + "\n";
}

namespace {

std::optional<std::vector<std::string>> fakeSongLines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // An empty memo still fills its line: fakeSong("One") gives SONG, One, an empty line, 0 and
    // 60, which makes the five lines required.
    if (lines.size() < 5 || lines[0] != "SONG") return std::nullopt;
    return lines;
}

}  // namespace

std::optional<TitleProbe> FakeProber::probeTitle(const std::string& file) {
    titleCalls.fetch_add(1);
    auto lines = fakeSongLines(file);
    if (!lines) return std::nullopt;
    TitleProbe probe;
    probe.title = (*lines)[1];
    probe.memo = (*lines)[2];
    // stoi throws on text that is not a number, so a file that starts with SONG needs digits in
    // its fourth and fifth lines.
    probe.info.Reset = std::stoi((*lines)[3]);
    return probe;
}

int32_t FakeProber::probeLength(const std::string& file) {
    lengthCalls.fetch_add(1);
    // Runs before the file is read, so a test can change or remove the file at this moment and the
    // probe sees the result.
    if (onLength) onLength(file);
    if (anyLength) return *anyLength;
    auto lines = fakeSongLines(file);
    return lines ? std::stoi((*lines)[4]) : -1;
}

bool MemoryClipboard::open() {
    ++opens;
    return !failOpen;
}

bool MemoryClipboard::empty() {
    // A refused call leaves the old content in place.
    if (failEmpty) return false;
    content.reset();
    return true;
}

bool MemoryClipboard::setData(const std::string& block) {
    if (failSet) return false;
    content = block;
    return true;
}

ModeTable BuiltInModes() {
    ModeTable table{};
    installBuiltInModes(table);
    return table;
}

// A file that is missing gives an empty string, which tests use to see whether a file was written.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The library comes after the host, the prober and the modes among the members, so these exist
// when it is built and outlive it.
LibraryFixture::LibraryFixture(SongArchive* archive, SongProber* prober)
    : library(host, prober ? *prober : fakeProber, archive, modes, 12345,
              LengthWorkerOptions{std::chrono::milliseconds(0), std::chrono::milliseconds(2000), false}) {
    library.setPlayback(&host);
}

void LibraryFixture::addPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) files().addItem(std::make_unique<SongItem>(path, "T" + path));
}

std::vector<std::string> LibraryFixture::filePaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < library.files().count(); ++i) paths.push_back(library.files().getItem(i)->path());
    return paths;
}

std::vector<std::string> LibraryFixture::playPaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < library.plays().count(); ++i) paths.push_back(library.plays().getItem(i)->path());
    return paths;
}

}  // namespace vorla::test
