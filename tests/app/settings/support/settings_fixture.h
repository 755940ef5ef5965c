// Values that the settings tests write and read back, in one process or across two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test {

struct StoredValue {
    std::string section;
    std::string key;
    bool isNumber;
    int64_t number;
    std::string text;
};

// Texts and names that a careless INI writer would change: CP932 bytes (0x5C as a second byte in
// "ソ" and "表"), bytes that are not valid in any encoding, INI punctuation, blanks at the ends.
inline std::vector<StoredValue> trickyValues() {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    const std::string software = "\x83\x5C\x83\x74\x83\x67";  // ソフト in CP932
    const std::string table = "\x95\x5C";                     // 表 in CP932
    return {
        {"MidiMode", "TimerPeriod", true, 5, ""},
        {"MidiMode", "Modes", false, 0, "Default, GS," + software},
        {"MidiMode/" + software + "/Port1", "DeviceID", true, 65534, ""},
        {"MidiMode/" + software + "/Port1", "ToneFileName", false, 0, "/home/user/音源/" + table + ".ltn"},
        {"MidiMode/GS(SC55map) x", "SearchString1", false, 0, " 55 "},
        {"File List", "WindowPos", false, 0, "10,20,300,400,1"},
        {"Settings", "Numbers", true, INT64_MIN, ""},
        {"Settings", "Big", true, INT64_MAX, ""},
        {"Settings", "Minus", true, -1, ""},
        {"Settings", "Punctuation", false, 0, "a;b=c#d\"e\\f[g]h'i"},
        {"Settings", "At", false, 0, "@ByteArray(not really)"},
        {"Settings", "Empty", false, 0, ""},
        {"Settings", "Broken", false, 0, "\xFF\xFE\x80 ok \xC3"},
        {"Settings", "Lines", false, 0, "one\ntwo\r\nthree\ttab"},
        {"Settings", "AllBytes", false, 0, allBytes},
        {"Settings/" + table + "\\back", "Key " + software, false, 0, software},
        {"", "TopLevel", true, 7, ""},
    };
}

}  // namespace vorla::test
