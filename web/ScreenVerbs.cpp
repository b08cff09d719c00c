/*
 * Maps screen verb names to handlers that read the command body and act on a PlayStation, either
 * by direct calls or by posted station messages. A name not found here goes on to the overlay
 * verbs, which answer Unknown if they do not know it either. Positions are player::Time values
 * counted at kUnitsPerSecond per second. A seek posts its position split across the message's two
 * arguments.
 */
#include "web/ScreenVerbs.h"

#include <QHash>
#include <algorithm>
#include <functional>

#include "app/Settings.h"
#include "playback/PlayStation.h"
#include "web/CommandValues.h"
#include "web/OverlayVerbs.h"
#include "web/WebNames.h"

namespace web {
namespace {
constexpr player::Time kUnitsPerSecond = 10000000;

void PostSeek(PlayStation& station, player::Time position) {
    const uint64_t bits = static_cast<uint64_t>(position);
    // The low 32 bits go in the first argument and the high bits in the second. For example,
    // 5,000,000,000 (500 s) posts 705,032,704 and 1.
    station.Post(stationmsg::Seek, static_cast<uint32_t>(bits & 0xFFFFFFFFu),
                 static_cast<intptr_t>(bits >> 32));
}

VerbResult Video(const QJsonObject& body, PlayStation& station) {
    const QString mode = ReadString(body, "mode");
    if (mode != "play" && mode != "fade" && mode != "queue")
        return VerbResult::Done;  // an unknown mode does nothing
    const QString name = ReadString(body, "videoFile");
    if (!IsBareName(name))
        return VerbResult::BadName;
    const QString folder = app::Config()->videoPath;
    if (folder.isEmpty())
        return VerbResult::Done;  // no videos folder: nothing to name, as for images
    const QString file = folder + '/' + name;
    int group = ReadInt(body, "group", 0);
    // A group outside 0 to 32 falls back to 0.
    if (group < 0 || group > 32)
        group = 0;
    const bool loop = ReadBool(body, "loop", false);
    // A negative volume becomes 0.
    const uint32_t volume = static_cast<uint32_t>(std::max(0, ReadInt(body, "volume", 0)));
    const player::Time start = ReadTime(body, "top");
    const player::Time end = ReadTime(body, "end");
    if (mode == "play") {
        // Stop comes before Play, so whatever was playing ends first.
        station.Stop();
        station.Play(file, start, end, volume, loop, group);
    } else if (mode == "fade") {
        // The fade's own limits, as for the overlay fades.
        const int step = std::clamp(ReadInt(body, "videoStep", 1), 1, 255);
        const int delay = std::clamp(ReadInt(body, "videoDelay", 25), 1, 1000);
        station.FadeTo(file, start, end, volume, loop, group, step, static_cast<uint32_t>(delay));
    } else {
        // Queueing takes only the file, range, volume and loop, with no group and no fade limits.
        station.Queue(file, start, end, volume, loop);
    }
    return VerbResult::Done;
}

VerbResult Toggle(PlayStation& station) {
    const StationStatus status = station.Status();
    // Paused is tested first, and a station that is neither paused nor playing gets no message.
    if (status.isPaused)
        station.Post(stationmsg::Resume);
    else if (status.isPlaying)
        station.Post(stationmsg::Pause);
    return VerbResult::Done;
}

VerbResult Volume(const QJsonObject& body, PlayStation& station) {
    // A missing level reads as -1, so a message is posted only for a present level that is not
    // negative.
    const int level = ReadInt(body, "level", -1);
    if (level >= 0)
        station.Post(stationmsg::Volume, static_cast<uint32_t>(level));
    return VerbResult::Done;
}

// "reverse" and "forward": `direction` seconds-steps of "skip" from the
// position, kept within 0 and the playing length.
VerbResult Skip(const QJsonObject& body, PlayStation& station, int direction) {
    // For example, with skip 5 and direction -1 the step is -50,000,000 units, so from 30 s
    // (300,000,000) the target is 25 s.
    const player::Time skip =
        static_cast<player::Time>(ReadInt(body, "skip", 1)) * kUnitsPerSecond * direction;
    const player::Time target = station.GetPosition() + skip;
    PostSeek(station,
             std::clamp<player::Time>(target, 0, std::max<player::Time>(0, station.GetLength())));
    return VerbResult::Done;
}

using Verb = std::function<VerbResult(const QJsonObject&, PlayStation&)>;

const QHash<QString, Verb>& Verbs() {
    // The table is built on first use, and the language makes that static initialisation safe when
    // several workers arrive at once.
    static const QHash<QString, Verb> verbs = {
        {"video", Video},
        {"volume", Volume},
        {"stop",
         [](const QJsonObject&, PlayStation& s) {
             s.Stop();  // also leaves the sync group
             return VerbResult::Done;
         }},
        {"toggle", [](const QJsonObject&, PlayStation& s) { return Toggle(s); }},
        {"restart",
         [](const QJsonObject&, PlayStation& s) {
             s.Post(stationmsg::Restart);
             return VerbResult::Done;
         }},
        {"reverse", [](const QJsonObject& b, PlayStation& s) { return Skip(b, s, -1); }},
        {"forward", [](const QJsonObject& b, PlayStation& s) { return Skip(b, s, 1); }},
        {"seek",
         [](const QJsonObject& b, PlayStation& s) {
             PostSeek(s, ReadTime(b, "seek"));
             return VerbResult::Done;
         }},
    };
    return verbs;
}
}  // namespace

VerbResult RunScreenVerb(const QString& verb, const QJsonObject& body, PlayStation& station) {
    const auto it = Verbs().constFind(verb);
    // The screen verbs are tried first, so a name found in both tables would run the screen
    // handler.
    return it == Verbs().constEnd() ? RunOverlayVerb(verb, body, station) : (*it)(body, station);
}
}  // namespace web
