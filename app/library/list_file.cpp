#include "app/library/list_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/library/library_messages.h"
#include "app/library/library_text.h"
#include "app/library/song_library.h"
#include "app/modes/mode_storage.h"
#include "app/modes/reset_message.h"
#include "shared/file_io.h"

namespace vorla {
namespace {

constexpr std::string_view kVersionLine = "VORLA_FILE_LIST 3.1";
constexpr std::string_view kSystemWord = "WIN32";
constexpr std::string_view kOldSystemWord = "DOS";
constexpr std::string_view kFormatWord = "FTMIV";
constexpr std::string_view kEndOfBlock = "<END>";
constexpr std::string_view kHeaderlessMode = "Default";
constexpr size_t kMaxModeLine = kModeNameSize - 1;
constexpr size_t kMaxFileNameField = 259;  // bytes a file name keeps in a mode record
constexpr size_t kMaxResetText = 384;      // bytes of reset text that are looked at
constexpr int kMaxSupportedMinor = 1;
constexpr int kCurrentMajor = 3;

void line(std::string& out, std::string_view text) {
    out.append(text);
    out += "\r\n";
}

void keyLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += '=';
    out.append(value);
    out += "\r\n";
}

std::string number(uint64_t value) { return std::to_string(value); }

// strnlen stops at the end of the array, so a field filled to its last byte without a zero is
// still read within bounds.
std::string_view textField(const char* text, size_t size) { return std::string_view(text, strnlen(text, size)); }

// Optional fields are written only when they are not zero; on reading, an absent key keeps what
// initModeRecord put there. The end line is required, since the reader otherwise goes on taking
// lines for the block until the data ends.
void writeBlock(std::string& out, const ModeRecord& mode) {
    keyLine(out, "NumberOfPorts", number(mode.NumberOfPorts));
    if (mode.MultiPortMode != 0) keyLine(out, "MultiPortMode", number(mode.MultiPortMode));
    if (mode.UseSmfk32 != 0) {
        keyLine(out, "UseSmfk32", number(mode.UseSmfk32));
        keyLine(out, "SmfkCfgFileName", textField(mode.SmfkCfgFileName, sizeof mode.SmfkCfgFileName));
        keyLine(out, "SmfkOptions", number(mode.SmfkOptions));
    }
    // Only the loop is capped, to stay inside Ports; the count line above carries the number as it
    // is, and the reader caps it again.
    const int ports = mode.NumberOfPorts < kMaxPorts ? mode.NumberOfPorts : kMaxPorts;
    for (int p = 0; p < ports; ++p) {
        const PortSettings& port = mode.Ports[p];
        const std::string prefix = "Port" + std::to_string(p) + ".";
        keyLine(out, prefix + "DeviceID", number(port.DeviceID));
        keyLine(out, prefix + "InitMode", number(port.InitMode));
        if (port.ResetLength != 0) keyLine(out, prefix + "ResetMessage", encodeResetMessage(port));
        if (port.SC55map != 0) keyLine(out, prefix + "SC55map", number(port.SC55map));
        if (port.UseToneFile != 0) {
            keyLine(out, prefix + "UseToneFile", number(port.UseToneFile));
            keyLine(out, prefix + "ToneFileName", textField(port.ToneFileName, sizeof port.ToneFileName));
        }
    }
    line(out, kEndOfBlock);
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::optional<int64_t> readDecimal(std::string_view text, size_t* consumed) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits = i;
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{1} << 40;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // From 2^40 on, further digits are passed over but not added, so the value stays below
        // about 1.1 * 10^13 and cannot overflow, yet remains too large for 32 bits. i still moves
        // past them, so a ':' or '.' behind a long number is found.
        if (value < kLimit) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // A sign without digits ends here too, and consumed is then left untouched.
    if (i == digits) return std::nullopt;
    if (consumed) *consumed = i;
    return negative ? -value : value;
}

namespace {

// Text without a number stores 0. In an unsigned one-byte field 300 would become 44 and -1 would
// become 255.
template <typename Field>
void setNumber(Field& field, std::string_view text) {
    // Cut to the field's width, as a C assignment does.
    field = static_cast<Field>(static_cast<uint64_t>(readDecimal(text).value_or(0)));
}

// The field is cleared first, so a name that is too long leaves it empty. At most 259 of the 260
// bytes are filled, which keeps a closing zero.
void setFileName(char (&field)[260], std::string_view text) {
    std::memset(field, 0, sizeof field);
    if (text.size() > kMaxFileNameField) return;  // a cut name would name another file
    std::memcpy(field, text.data(), text.size());
}

// Lines without '=' and unknown keys are skipped, so a block with extra entries still loads. Only
// the first '=' splits the line, so a value may contain more of them.
void applyBlockLine(ModeRecord& mode, std::string_view text) {
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    const std::string_view key = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (equalIgnoringCase(key, "NumberOfPorts")) {
        setNumber(mode.NumberOfPorts, value);
        // The record holds four ports; a larger count would name ports that do not exist.
        if (mode.NumberOfPorts > kMaxPorts) mode.NumberOfPorts = kMaxPorts;
    } else if (equalIgnoringCase(key, "MultiPortMode")) {
        setNumber(mode.MultiPortMode, value);
    } else if (equalIgnoringCase(key, "UseSmfk32")) {
        setNumber(mode.UseSmfk32, value);
    } else if (equalIgnoringCase(key, "SmfkCfgFileName")) {
        setFileName(mode.SmfkCfgFileName, value);
    } else if (equalIgnoringCase(key, "SmfkOptions")) {
        setNumber(mode.SmfkOptions, value);
    } else if (key.size() > 6 && key[5] == '.' && key.substr(0, 4) == "Port" && key[4] >= '0' && key[4] <= '9') {
        // In "Port2.DeviceID" the digit is at index 4, the dot at 5, and the name starts at 6.
        const int p = key[4] - '0';
        // A port the record does not hold is ignored, not folded onto an existing one.
        if (p >= kMaxPorts) return;
        PortSettings& port = mode.Ports[p];
        const std::string_view name = key.substr(6);
        if (equalIgnoringCase(name, "DeviceID")) {
            setNumber(port.DeviceID, value);
        } else if (equalIgnoringCase(name, "InitMode")) {
            setNumber(port.InitMode, value);
        } else if (equalIgnoringCase(name, "SC55map")) {
            setNumber(port.SC55map, value);
        } else if (equalIgnoringCase(name, "UseToneFile")) {
            setNumber(port.UseToneFile, value);
        } else if (equalIgnoringCase(name, "ToneFileName")) {
            setFileName(port.ToneFileName, value);
        } else if (equalIgnoringCase(name, "ResetMessage")) {
            setResetMessage(port, value.substr(0, kMaxResetText));
        }
    }
}

// The file's lines, read a piece at a time: a list file of any size is read in the memory of one
// piece and one line, and a line keeps at most a given number of bytes (the rest is skipped).
class LineSource {
public:
    using ReadFn = std::function<ssize_t(char* out, size_t size)>;
    explicit LineSource(ReadFn read) : read_(std::move(read)) {}

    // The next line without its line feed, at most keep bytes of it. false at the end of the
    // data. ended: the line had its line feed (false for a last line cut short).
    bool take(std::string& line, size_t keep, bool& ended) {
        line.clear();
        ended = false;
        bool any = false;
        for (;;) {
            if (pos_ == buffer_.size() && !fill()) return any;
            any = true;
            const size_t lf = buffer_.find('\n', pos_);
            const size_t stop = lf == std::string::npos ? buffer_.size() : lf;
            if (line.size() < keep) line.append(buffer_, pos_, std::min(stop - pos_, keep - line.size()));
            if (lf != std::string::npos) {
                pos_ = lf + 1;
                ended = true;
                return true;
            }
            pos_ = buffer_.size();
        }
    }
    bool failed() const noexcept { return failed_; }

private:
    bool fill() {
        if (eof_) return false;
        buffer_.resize(kPiece);
        ssize_t got = -1;
        do {
            got = read_(buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            failed_ = got < 0;
            eof_ = true;
            buffer_.clear();
            pos_ = 0;
            return false;
        }
        buffer_.resize(static_cast<size_t>(got));
        pos_ = 0;
        return true;
    }

    static constexpr size_t kPiece = 64 * 1024;
    ReadFn read_;
    std::string buffer_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// What a line of each kind keeps: a path as long as the system allows (one byte more tells a
// longer one, which is refused), a title as long as a song's title can be, any other line
// enough for its longest value (a reset message's text).
constexpr size_t kMaxPathLine = PATH_MAX;
constexpr size_t kMaxTitleBytes = 255;
constexpr size_t kMaxOtherLine = 1024;

// A CP932 text cut to at most size bytes, never inside a double-byte character.
std::string cutCp932(std::string text, size_t size) {
    if (text.size() <= size) return text;
    size_t i = 0;
    while (i < size) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t width = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
        if (i + width > size) break;
        i += width;
    }
    text.resize(i);
    return text;
}

class Reader {
public:
    Reader(LineSource& source, LibraryHost& host) : source_(source), host_(host) {}

    ListReadResult read(FileList& files) {
        Form form = Form::Full;
        if (!header(form)) return ListReadResult::Refused;
        files.beginBulk();
        bool complete = true;
        bool skipped = false;
        for (;;) {
            auto item = std::make_unique<SongItem>();
            Outcome outcome = readItem(*item, form);
            if (outcome == Outcome::Skipped) {
                skipped = true;
                continue;
            }
            if (outcome != Outcome::Item) {
                complete = outcome == Outcome::End && !broken_ && !source_.failed();
                break;
            }
            files.addItem(std::move(item));
        }
        files.endBulk();
        return complete && !skipped ? ListReadResult::Read : ListReadResult::Partial;
    }

private:
    enum class Form { Full, Old, Headerless };
    enum class Outcome { Item, End, Dropped, Skipped };

    void formatMessage() {
        // One defect can be noticed twice, for example a missing line feed first by nextLine and
        // then by header, but the user sees a single message.
        if (formatShown_) return;
        formatShown_ = true;
        host_.showMessage(messages::cp932(messages::kBadFormat));
    }

    // The next line (the one put back first); false at the end of the data. A line without a
    // line feed is the last one read: the data is taken to end after it.
    bool nextLine(std::string& line, size_t keep) {
        if (putBack_) {
            line = std::move(*putBack_);
            putBack_.reset();
            if (line.size() > keep) line.resize(keep);
            return true;
        }
        if (broken_) return false;
        bool ended = false;
        if (!source_.take(line, keep, ended)) return false;
        if (!ended) {
            formatMessage();
            broken_ = true;
        }
        return true;
    }

    // A field runs to the first CR or LF, so that files edited with LF-only line ends read alike.
    bool field(std::string& text, size_t keep = kMaxOtherLine) {
        if (!nextLine(text, keep)) return false;
        if (const size_t cr = text.find('\r'); cr != std::string::npos) text.resize(cr);
        return true;
    }

    bool header(Form& form) {
        std::string first;
        if (!nextLine(first, kMaxPathLine + 1)) return false;
        if (std::string_view(first).substr(0, kListMagic.size()) != kListMagic) {
            putBack_ = std::move(first);
            form = Form::Headerless;
            return true;
        }
        // "%d.%d" from the text after the magic and one more byte.
        std::string_view version =
            first.size() > kListMagic.size() + 1 ? std::string_view(first).substr(kListMagic.size() + 1) : "";
        version = version.substr(0, std::min<size_t>(version.size(), 64));
        size_t used = 0;
        std::optional<int64_t> major = readDecimal(version, &used);
        std::optional<int64_t> minor;
        if (major && used < version.size() && version[used] == '.') minor = readDecimal(version.substr(used + 1));
        if (!major || !minor) {
            formatMessage();
            return false;
        }
        if (*major > kCurrentMajor || (*major == kCurrentMajor && *minor > kMaxSupportedMinor)) {
            host_.showMessage(messages::cp932(messages::kUnsupportedVersion));
            return false;
        }
        std::string system;
        if (broken_ || !field(system) || !(system.starts_with(kSystemWord) || system.starts_with(kOldSystemWord))) {
            formatMessage();
            return false;
        }
        if (*major == kCurrentMajor) {
            std::string format;
            if (broken_ || !field(format) || !format.starts_with(kFormatWord)) {
                formatMessage();
                return false;
            }
            form = Form::Full;
        } else {
            form = Form::Old;
        }
        return true;
    }

    Outcome readItem(SongItem& item, Form form) {
        std::string text;
        if (!field(text, kMaxPathLine + 1)) return Outcome::End;
        // A path longer than the system takes names no file: the item is read and left out.
        const bool tooLong = text.size() > kMaxPathLine;
        item.setPath(std::move(text));
        if (!field(text, kMaxTitleBytes + 1)) return Outcome::Dropped;
        item.setTitle(cutCp932(std::move(text), kMaxTitleBytes));
        if (form == Form::Headerless) {
            item.setModeName(kHeaderlessMode);
            return tooLong ? Outcome::Skipped : Outcome::Item;
        }
        if (!field(text)) return Outcome::Dropped;
        if (text.size() > kMaxModeLine) return Outcome::Dropped;
        item.setModeName(text);
        if (equalIgnoringCase(text, kCustomModeName)) {
            auto record = std::make_unique<ModeRecord>();
            initModeRecord(*record);
            std::memcpy(record->Name, kCustomModeName.data(), kCustomModeName.size());
            for (;;) {
                if (!field(text)) return Outcome::Dropped;
                if (equalIgnoringCase(text, kEndOfBlock)) break;
                applyBlockLine(*record, text);
            }
            item.setCustomMode(std::move(record));
        }
        if (form == Form::Old) return tooLong ? Outcome::Skipped : Outcome::Item;

        if (!field(text)) return Outcome::Dropped;
        std::string_view time = text;
        size_t used = 0;
        std::optional<int64_t> minutes = readDecimal(time, &used);
        std::optional<int64_t> seconds;
        if (minutes && used < time.size() && time[used] == ':') seconds = readDecimal(time.substr(used + 1));
        int64_t total = -1;
        if (minutes && seconds && *minutes >= 0) total = *minutes * 60 + *seconds;
        item.setTime(total < 0 || total > INT32_MAX ? kUnknownTime : static_cast<int32_t>(total));

        if (!field(text)) return Outcome::Dropped;
        std::optional<int64_t> volume = readDecimal(text);
        int64_t v = volume.value_or(kFullVolume);
        item.setVolume(v < 0 ? 0 : v > kFullVolume ? kFullVolume : static_cast<int32_t>(v));
        return tooLong ? Outcome::Skipped : Outcome::Item;
    }

    LineSource& source_;
    LibraryHost& host_;
    std::optional<std::string> putBack_;  // the first line of a headerless list
    bool formatShown_ = false;
    bool broken_ = false;  // a line without a line feed cut the data short
};

}  // namespace

// The order of the lines must match readItem, which knows a field only by its position.
std::string writeListItem(const SongItem& item) {
    std::string out;
    line(out, item.path());
    std::string title = item.title();
    for (char& c : title) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    line(out, title);
    line(out, item.modeName());
    if (item.hasCustomModeName()) {
        // A "<CUSTOM>" line always opens a block when read back, so an item without its record
        // gets the block of a default record; without one the following lines would be taken
        // for the block and the rest of the list lost.
        if (const ModeRecord* mode = item.customMode()) {
            writeBlock(out, *mode);
        } else {
            ModeRecord defaults{};
            initModeRecord(defaults);
            writeBlock(out, defaults);
        }
    }
    const int32_t time = item.time();
    char text[32];
    if (time >= 0) {
        std::snprintf(text, sizeof text, "%d:%.2d", time / 60, time % 60);
    } else {
        std::snprintf(text, sizeof text, "-1:00");
    }
    line(out, text);
    line(out, std::to_string(item.volume()));
    return out;
}

std::string emptyListFile() {
    std::string out;
    line(out, kVersionLine);
    line(out, kSystemWord);
    line(out, kFormatWord);
    return out;
}

std::string writeListFile(const FileList& files) {
    std::string out = emptyListFile();
    out.reserve(64 + static_cast<size_t>(files.count()) * 96);
    for (int i = 0; i < files.count(); ++i) {
        const SongItem& item = *files.getItem(i);
        if (hasLineBreak(item.path())) continue;
        out += writeListItem(item);
    }
    return out;
}

// A drive path such as C:\A.MID has its ':' as the second byte.
bool isListFileStart(std::string_view data) noexcept {
    return data.substr(0, kListMagic.size()) == kListMagic || (data.size() >= 2 && data[1] == ':');
}

ListReadResult readListFile(std::string_view data, FileList& files, LibraryHost& host) {
    size_t at = 0;
    LineSource source([&](char* out, size_t size) {
        const size_t n = std::min(size, data.size() - at);
        std::memcpy(out, data.data() + at, n);
        at += n;
        return static_cast<ssize_t>(n);
    });
    return Reader(source, host).read(files);
}

ListReadResult readListFile(int fd, FileList& files, LibraryHost& host) {
    LineSource source([fd](char* out, size_t size) { return ::read(fd, out, size); });
    return Reader(source, host).read(files);
}

bool writeFileAtomically(const std::string& path, std::string_view data) {
    // A list file reached through a symbolic link is replaced where it lies.
    std::string error;
    return replaceFile(path, data, 0644, error);
}

}  // namespace vorla
