/*
 * Decodes a full timecode message into hours, minutes, seconds and frames, and turns a frame count
 * at 30 frames a second into a QTime and text. The frame number is carried in the QTime's
 * millisecond field, so the text ends in two frame digits.
 */
#include "inputs/MidiTimecode.h"

namespace midi {

std::optional<Timecode> DecodeFullMessage(const uint8_t* data, size_t length) {
    if (!data || length < 10)
        return std::nullopt;
    // Byte 2 is not checked, so any value there is accepted.
    if (data[0] != 0xF0 || data[1] != 0x7F || data[3] != 0x01 || data[4] != 0x01 || data[9] != 0xF7)
        return std::nullopt;
    Timecode t;
    // Only the low five bits give the hour; the bits above them are dropped.
    t.hours = data[5] & 0x1F;
    t.minutes = data[6];
    t.seconds = data[7];
    t.frames = data[8];
    if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.frames > 29)
        return std::nullopt;
    return t;
}

QString FrameText(const QTime& t) {
    // Made once per timecode on the main thread: written digit by digit
    // into one string instead of four formatting passes.
    const int fields[4] = {t.hour(), t.minute(), t.second(), t.msec()};
    // There are four two-digit fields and three separators, 11 characters in all.
    QChar text[11];
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text[at++] = QLatin1Char(i == 3 ? '.' : ':');
        text[at++] = QLatin1Char(static_cast<char>('0' + fields[i] / 10 % 10));
        text[at++] = QLatin1Char(static_cast<char>('0' + fields[i] % 10));
    }
    return QString(text, at);
}

QTime FrameTime(uint32_t frame) {
    // There are 108000 frames in an hour and 1800 in a minute. Example: frame 108031 gives 1 h, 0
    // min, 1 s and frame 1, which FrameText shows as "01:00:01.01".
    const int hours = static_cast<int>(frame / 108000u);
    const int minutes = static_cast<int>(frame / 1800u % 60u);
    const int seconds = static_cast<int>(frame / 30u % 60u);
    const int frames = static_cast<int>(frame % 30u);
    return QTime(hours, minutes, seconds, frames);
}

QString FrameText(uint32_t frame) {
    return FrameText(FrameTime(frame));
}

}  // namespace midi
