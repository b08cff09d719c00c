#pragma once
// MIDI time code full messages as they arrive over UDP, and the frame
// numbers the clock triggers are stored under.
//
// A full message is the universal real-time system-exclusive message
// F0 7F <device> 01 01 hr mn sc fr F7; anything may follow the F7. The rate
// bits of the hour byte are ignored: frames are counted at 30 per second
// whatever rate the sender uses.

#include <QString>
#include <QTime>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace midi {

struct Timecode {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;

    // The frames travel in the milliseconds field, as the main window takes it.
    QTime ToTime() const { return QTime(hours, minutes, seconds, frames); }
};

// The timecode of a datagram, or nothing when it is no full message or when
// its fields are no time of day (hours above 23, minutes or seconds above
// 59, frames above 29: a frame byte of 30 or more would otherwise count as a
// frame of the next second). A fixed check of ten bytes: no allocation, no log.
std::optional<Timecode> DecodeFullMessage(const uint8_t* data, size_t length);

// Frames counted at 30 per second from midnight.
constexpr uint32_t FrameNumber(int hours, int minutes, int seconds, int frames) {
    return static_cast<uint32_t>(hours) * 108000u + static_cast<uint32_t>(minutes) * 1800u +
           static_cast<uint32_t>(seconds) * 30u + static_cast<uint32_t>(frames);
}
// The frame number of a time whose milliseconds field carries the frame.
inline uint32_t FrameNumber(const QTime& t) {
    return FrameNumber(t.hour(), t.minute(), t.second(), t.msec());
}
// "HH:MM:SS.FF" of a time whose milliseconds field carries the frame (0 to 99).
QString FrameText(const QTime& t);
// The same text of a frame number.
QString FrameText(uint32_t frame);
// The time (frame in the milliseconds field) of a frame number of one day.
QTime FrameTime(uint32_t frame);

}  // namespace midi
