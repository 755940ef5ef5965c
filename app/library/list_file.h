// The list file (.mls): CP932 text, lines ending in CR LF.
//
//   VORLA_FILE_LIST 3.1          magic (15 bytes, exact case) and version
//   WIN32                        ("DOS" is read too)
//   FTMIV                        (from version 3.0 on)
// then per song: path, title, mode name, [custom-mode block up to "<END>" after "<CUSTOM>"],
// time ("%d:%.2d", "-1:00" unknown), volume ("%d"). Versions below 3 have no FTMIV line and
// items of path, title and mode (with block). A file without the magic whose second byte is
// ':' is a headerless list of path and title lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/mode_table.h"

namespace vorla {

class FileList;
class LibraryHost;
class SongItem;

inline constexpr std::string_view kListMagic = "VORLA_FILE_LIST";

// The whole file for the file list. An item whose path holds a line break cannot be written
// and is left out; line breaks in a title are written as blanks. An item named "<CUSTOM>" without
// its record is written with the block of a default record.
std::string writeListFile(const FileList& files);
// A list file of no songs.
std::string emptyListFile();
// The lines of one item (the block included), for tests and the writer.
std::string writeListItem(const SongItem& item);

// Whether data is a list file by its first bytes: the magic, or ':' as the second byte.
bool isListFileStart(std::string_view data) noexcept;

enum class ListReadResult {
    Read,     // every item read
    Partial,  // the data ended early or a line was malformed; the items before it were kept
    Refused,  // the header was refused (a message was shown); nothing read
};

// Reads a list file into the file list inside a bulk run (messages go to host). The file is read
// a piece at a time, each line keeping only what its field can hold: a path up to PATH_MAX (an
// item with a longer one is left out), a title up to 255 bytes (cut there), any other line up
// to 1024 bytes.
ListReadResult readListFile(std::string_view data, FileList& files, LibraryHost& host);
// The same from a descriptor, read from its current offset to its end.
ListReadResult readListFile(int fd, FileList& files, LibraryHost& host);

// A decimal number as the C library reads "%d": blanks, a sign, the digits up to the first other
// character (consumed: bytes used); saturates far beyond 32 bits instead of overflowing.
// nullopt without a digit.
std::optional<int64_t> readDecimal(std::string_view text, size_t* consumed = nullptr);

// Writes data to path through a temporary file in the same folder and a rename, so a failed
// save leaves the old file whole. false on any failure.
bool writeFileAtomically(const std::string& path, std::string_view data);

}  // namespace vorla
