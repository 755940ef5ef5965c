/*
 * Turns song numbers, times, positions, tempo and percentages into text, and volume and speed into
 * marker x coordinates. The formatters limit or split their values with the local helpers, pick a
 * format string by style and hand it to print. eraseZero selects a width such as %3d, which pads
 * the leading field with blanks, over a precision such as %.3d, which pads it with zeros. An
 * unknown style gets the layout of style 0. No state is kept between calls.
 */
#include "app/player/display_formats.h"

#include <algorithm>
#include <cstdio>

namespace vorla {
namespace {

// snprintf returns the length the full text would need, which can exceed the buffer, or a negative
// value on error, so n is clamped to 0..95 before it serves as the string length.
template <class... Args>
std::string print(const char* format, Args... args) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

long clampTo(long value, long high) { return std::clamp(value, 0L, high); }

struct MinSecMs {
    int minutes;
    int seconds;
    int ms;
};

MinSecMs splitTime(long t) {
    t = std::max(t, 0L);
    // 3600000 ms is already minute 60, so from there on the result stays at 59:59.999 and the
    // minutes keep two digits.
    if (t / 60000 >= 60) return {59, 59, 999};
    return {static_cast<int>(t / 60000), static_cast<int>((t / 1000) % 60), static_cast<int>(t % 1000)};
}

struct HourMinSec {
    int hours;
    int minutes;
    int seconds;
};

HourMinSec splitHours(long s) {
    s = std::max(s, 0L);
    if (s >= 100L * 3600) return {99, 59, 59};
    return {static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60), static_cast<int>(s % 60)};
}

}  // namespace

std::string formatSongNumber(int style, bool eraseZero, long number, long count) {
    const long high = style == 1 ? 9999 : 999;
    const auto n = static_cast<unsigned>(clampTo(number, high));
    const auto c = static_cast<unsigned>(clampTo(count, high));
    if (style == 1) return eraseZero ? print("%4u/%4u", n, c) : print("%.4u/%.4u", n, c);
    return eraseZero ? print("%3u/%3u", n, c) : print("%.3u/%.3u", n, c);
}

std::string formatTime(int style, bool eraseZero, long currentMs, long lengthMs) {
    const MinSecMs a = splitTime(currentMs);
    const MinSecMs b = splitTime(lengthMs);
    switch (style) {
    case 1:
        // The division truncates: 987 ms shows as 9 here, as 98 in style 2 and as 987 in style 3.
        return print(eraseZero ? "%2d:%.2d:%.1d/%2d:%.2d:%.1d" : "%.2d:%.2d:%.1d/%.2d:%.2d:%.1d", a.minutes, a.seconds,
                     a.ms / 100, b.minutes, b.seconds, b.ms / 100);
    case 2:
        return print(eraseZero ? "%2d:%.2d:%.2d/%2d:%.2d:%.2d" : "%.2d:%.2d:%.2d/%.2d:%.2d:%.2d", a.minutes, a.seconds,
                     a.ms / 10, b.minutes, b.seconds, b.ms / 10);
    case 3:
        return print(eraseZero ? "%2d:%.2d:%.3d/%2d:%.2d:%.3d" : "%.2d:%.2d:%.3d/%.2d:%.2d:%.3d", a.minutes, a.seconds,
                     a.ms, b.minutes, b.seconds, b.ms);
    default:
        return print(eraseZero ? "%2d:%.2d/%2d:%.2d" : "%.2d:%.2d/%.2d:%.2d", a.minutes, a.seconds, b.minutes,
                     b.seconds);
    }
}

std::string formatTotal(bool eraseZero, long elapsedSeconds, long totalSeconds) {
    const HourMinSec a = splitHours(elapsedSeconds);
    const HourMinSec b = splitHours(totalSeconds);
    return print(eraseZero ? "%2d:%.2d:%.2d/%2d:%.2d:%.2d" : "%.2d:%.2d:%.2d/%.2d:%.2d:%.2d", a.hours, a.minutes,
                 a.seconds, b.hours, b.minutes, b.seconds);
}

std::string formatPosition(int style, bool eraseZero, BarBeatTick current, BarBeatTick end) {
    const auto bar = [](int v) { return static_cast<int>(clampTo(v, 9999)); };
    const auto beat = [](int v) { return static_cast<int>(clampTo(v, 99)); };
    if (style == 1)
        return print(eraseZero ? "%4d:%2d:%4d/%4d:%2d:%4d" : "%.4d:%.2d:%.4d/%.4d:%.2d:%.4d", bar(current.bar),
                     beat(current.beat), bar(current.tick), bar(end.bar), beat(end.beat), bar(end.tick));
    return print(eraseZero ? "%4d:%2d:%4d" : "%.4d:%.2d:%.4d", bar(current.bar), beat(current.beat), bar(current.tick));
}

long tempoTenths(unsigned long tempo, unsigned speed) {
    if (tempo == 0) return 1200;
    // 600000000 / tempo is tenths of a beat per minute at 100 percent: tempo 500000 gives 1200,
    // and speed 50 turns that into 600. Tempo 0 has to be caught first because it is the divisor.
    return static_cast<long>(speed * (600000000UL / tempo) / 100);
}

std::string formatTempo(int style, bool eraseZero, long tenths) {
    const long v = std::max(tenths, 0L);
    if (style == 1)
        return print(eraseZero ? "%3d.%.1d" : "%.3d.%.1d", static_cast<int>(v / 10), static_cast<int>(v % 10));
    return print(eraseZero ? "%3d" : "%.3d", static_cast<int>(v / 10));
}

std::string formatPercent(long percent) { return print("%.3d%%", static_cast<int>(clampTo(percent, 999))); }

int volumeMarkerX(int left, int span, int volume) { return left + span * std::clamp(volume, 0, 100) / 100; }

// Two linear scales meet in the middle at 100 percent. With left 0 and span 100, speed 50 gives 49
// * 50 / 99 = 24 and speed 300 gives 50 + 200 * 50 / 400 = 75.
int speedMarkerX(int left, int span, int speed) {
    const int half = span / 2;
    speed = std::clamp(speed, 1, 500);
    if (speed < 100) return left + (speed - 1) * half / 99;
    return left + half + (speed - 100) * half / 400;
}

}  // namespace vorla
