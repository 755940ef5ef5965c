// Message numbers the engine uses to report to the program's notification target.
#pragma once

#include <cstdint>

namespace vorla {

// Posted from the engine's notification thread, in the order the events were played.
// wParam of a channel message: channel 0..15 in the low byte, port 0..3 in the next.
inline constexpr uint32_t VN_TEMPO = 0x433;          // lParam: microseconds per quarter note
inline constexpr uint32_t VN_MASTER_VOLUME = 0x434;  // wParam: port << 8; lParam 0..127
inline constexpr uint32_t VN_NOTE_ON = 0x43C;        // lParam: note | velocity << 8
inline constexpr uint32_t VN_VOLUME = 0x43D;         // lParam: control change 7 value
inline constexpr uint32_t VN_EXPRESSION = 0x43E;     // lParam: control change 11 value
inline constexpr uint32_t VN_PAN = 0x43F;            // lParam: control change 10 value
inline constexpr uint32_t VN_PROGRAM = 0x440;        // lParam: program | bank << 8

// Sent (the engine waits for the target) from inside vorSetMidiData / vorUnsetMidiData.
inline constexpr uint32_t VN_WRD_TEXT = 0x44B;  // lParam: the WRD text, valid until VN_WRD_END
inline constexpr uint32_t VN_WRD_END = 0x44C;
inline constexpr uint32_t VN_PROGRESS = 0x44D;  // lParam: CP932 progress text
inline constexpr uint32_t VN_PROGRESS_END = 0x44E;

// The notification thread's quit request; never posted to the target.
inline constexpr uint32_t VN_QUIT = 0x12;

// Message box flags passed to the target (the values of the Windows constants).
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbIconExclamation = 0x30;
inline constexpr uint32_t kMbTaskModal = 0x2000;
inline constexpr int32_t kIdOk = 1;

}  // namespace vorla
