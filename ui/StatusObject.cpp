/*
 * Converts player times between 100-nanosecond units and parts for hours, minutes, seconds and
 * frames, and copies a station's status snapshot into the web status JSON object.
 */
#include "ui/StatusObject.h"

#include "command/TaskEngine.h"

namespace {
constexpr int64_t kUnitsPerSecond = 10000000;
}

TimeParts SplitTime(player::Time t) {
    if (t < 0)
        t = 0;
    const int64_t seconds = t / kUnitsPerSecond;
    TimeParts p;
    p.hours = static_cast<int>(seconds / 3600);
    p.minutes = static_cast<int>((seconds / 60) % 60);
    p.seconds = static_cast<int>(seconds % 60);
    // Frames are the leftover fraction of a second times 30, truncated. 37,250,000 units is 3
    // seconds with 7,250,000 left over, which gives 21 frames; JoinTime turns 3 s and 21 f back
    // into 37,000,000, so time below one frame is lost.
    p.frames = static_cast<int>(((t - seconds * kUnitsPerSecond) * 30) / kUnitsPerSecond);
    return p;
}

player::Time JoinTime(const TimeParts& p) {
    const double seconds = p.frames / 30.0 + p.minutes * 60.0 + p.hours * 3600.0 + p.seconds;
    return static_cast<player::Time>(seconds * static_cast<double>(kUnitsPerSecond));
}

void FillStatusObject(QJsonObject& document, const StationStatus& s) {
    const TimeParts clock = SplitTime(s.position);
    // Empty names are written as "Idle" and "None", the same words the Video Control tab shows.
    document["play_file"] = s.playFile.isEmpty() ? QStringLiteral("Idle") : s.playFile;
    document["play_next"] = s.playNext.isEmpty() ? QStringLiteral("None") : s.playNext;
    document["play_length"] = TaskEngine::FormatTimecode(s.length);
    document["play_clock"] = TaskEngine::FormatTimecode(s.position);
    document["clock_hh"] = clock.hours;
    document["clock_mm"] = clock.minutes;
    document["clock_ss"] = clock.seconds;
    document["clock_ff"] = clock.frames;
    document["play_group"] = SyncGroupText(s.group);
    document["play_loop"] = s.loop;
    document["screen_volume"] = static_cast<int>(s.volume);
    document["is_playing"] = s.isPlaying;
    document["is_paused"] = s.isPaused;
    document["is_closed"] = s.isClosed;
}
