// The texts the number parts of the player face show, and the gauge marker positions. Every
// function clamps its values as the face shows them, so any input gives a text of the sample's
// width.
#pragma once

#include <string>

namespace vorla {

// Song number n of count c. Style 0: at most 999 each; style 1: at most 9999 each.
std::string formatSongNumber(int style, bool eraseZero, long number, long count);

// Current and song length in milliseconds; 60 minutes or more show 59:59 (and 999 ms).
// Style 0 minutes:seconds, 1 tenths, 2 hundredths, 3 thousandths.
std::string formatTime(int style, bool eraseZero, long currentMs, long lengthMs);

// Elapsed and total in seconds as hours:minutes:seconds, each at most 99:59:59, negative as 0.
std::string formatTotal(bool eraseZero, long elapsedSeconds, long totalSeconds);

struct BarBeatTick {
    int bar = 0;
    int beat = 0;
    int tick = 0;
};
// Style 0 the current position only, style 1 current/end. Bar and tick at most 9999, beat 99.
std::string formatPosition(int style, bool eraseZero, BarBeatTick current, BarBeatTick end);

// Tenths of a beat per minute including the playback speed; tempo in microseconds per quarter
// note (0 gives 1200), speed in percent.
long tempoTenths(unsigned long tempo, unsigned speed);
// Style 0 whole beats, style 1 with tenths.
std::string formatTempo(int style, bool eraseZero, long tenths);

// "%.3d%%": the volume part and the small boxes of the speed and volume gauges.
std::string formatPercent(long percent);

// Marker x inside a gauge box whose usable span starts at left and is span pixels wide.
int volumeMarkerX(int left, int span, int volume);
int speedMarkerX(int left, int span, int speed);

}  // namespace vorla
