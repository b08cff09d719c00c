#pragma once
// The screen status members of the web's status document, computed from a
// station's status snapshot (PlayStation::Status()), and the four-part
// times (hours, minutes, seconds, frames at 30 a second) the console's
// spin boxes show. Free of widgets: any thread may call these with its own
// snapshot and object.

#include <QJsonObject>

#include "playback/PlayStation.h"

// A position split as the timecode "HH:MM:SS.FF" writes it.
struct TimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
};

// Negative times count as 0.
TimeParts SplitTime(player::Time t);
// (frames / 30.0 + minutes * 60 + hours * 3600 + seconds) * 10,000,000, truncated.
player::Time JoinTime(const TimeParts& parts);

// Writes "play_file", "play_next", "play_length", "play_clock", "clock_hh",
// "clock_mm", "clock_ss", "clock_ff", "play_group", "play_loop",
// "screen_volume", "is_playing", "is_paused" and "is_closed" into `document`.
void FillStatusObject(QJsonObject& document, const StationStatus& status);
