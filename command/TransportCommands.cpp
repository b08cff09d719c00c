// Commands that steer what the screen plays: seek, stop, pause, resume,
// restart, volume, and wipe (paint the idle video with a colour). Each posts
// one message to the station, which acts on its own thread.

#include "app/Settings.h"
#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/PlayStation.h"

namespace commands {
namespace {
// The commands without arguments: log, reply, post.
CommandResult Simple(TaskEngine& engine, const char* name, const char* word, uint32_t message) {
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling %1(Screen=%2)", name, screen);
    engine.SendReply("[OK] %s screen=%d", word, screen);
    engine.Station()->Post(message);
    return CommandResult::Ok();
}
}  // namespace

CommandResult Seek(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing seek time");
    const QByteArray text = engine.Arg(1);
    const Timecode position = TaskEngine::ParseTimecode(text);
    if (position < 0)
        return CommandResult::Error("Invalid seek time " + text);
    const int screen = engine.Screen();
    // The log line has no closing parenthesis; log readers match it as it is.
    SystemLog(QtInfoMsg, "Handling Seek(Screen=%1 Position=%2", screen, text);
    engine.SendReply("[OK] seek %s screen:%d", text.constData(), screen);
    const uint64_t bits = static_cast<uint64_t>(position);
    engine.Station()->Post(stationmsg::Seek, static_cast<uint32_t>(bits & 0xFFFFFFFFu),
                           static_cast<intptr_t>(bits >> 32));
    return CommandResult::Ok();
}

CommandResult Stop(TaskEngine& engine) {
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Stop(Screen=%1)", screen);
    engine.SendReply("[OK] stop screen=%d", screen);
    engine.Station()->Stop();  // also leaves the sync group
    return CommandResult::Ok();
}

CommandResult Pause(TaskEngine& engine) {
    return Simple(engine, "Pause", "pause", stationmsg::Pause);
}

CommandResult Resume(TaskEngine& engine) {
    return Simple(engine, "Resume", "resume", stationmsg::Resume);
}

CommandResult Restart(TaskEngine& engine) {
    return Simple(engine, "Restart", "restart", stationmsg::Restart);
}

CommandResult Volume(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing volume");
    const QByteArray text = engine.Arg(1);
    int percent = 0;
    if (!TaskEngine::ReadInt(text, percent))
        return CommandResult::Error("Invalid volume " + text);
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Volume(Screen=%1 Volume=%2)", screen, percent);
    engine.SendReply("[OK] volume %d screen=%d", percent, screen);
    // Out of 0..100 the player logs an error and keeps its volume.
    engine.Station()->Post(stationmsg::Volume, static_cast<uint32_t>(percent));
    return CommandResult::Ok();
}

CommandResult Wipe(TaskEngine& engine) {
    const int screen = engine.Screen();
    QColor colour = engine.Station()->Record().color;  // the screen's own colour by default
    QColor given;
    if (engine.GetColorOption("color", given)) {
        if (!given.isValid())
            return CommandResult::Error("Invalid wipe color");
        colour = given;
    }
    const QByteArray name = RgbName(colour);
    SystemLog(QtInfoMsg, "Handling Wipe(Screen=%1 Color=%2)", screen, name);
    engine.SendReply("[OK] wipe screen=%d color=%s", screen, name.constData());
    engine.Station()->Post(stationmsg::Wipe, 1, static_cast<intptr_t>(colour.rgba()));
    return CommandResult::Ok();
}

}  // namespace commands
