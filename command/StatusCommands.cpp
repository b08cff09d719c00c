// status: one line with what the screen plays, from the station's status.

#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/PlayStation.h"

namespace commands {

CommandResult Status(TaskEngine& engine) {
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Status(Screen=%1)", screen);
    const StationStatus s = engine.Station()->Status();
    const QByteArray file = s.playFile.toUtf8();
    const QByteArray next = s.playNext.toUtf8();
    // The position is sent as FormatTimecode's text, not as a raw count.
    const QByteArray time = TaskEngine::FormatTimecode(s.position).toLatin1();
    // A status reply starts with "[STATUS] " rather than "[OK] ". File names go in braces so that
    // a name with spaces stays one field, and loop is sent as 1 or 0.
    engine.SendReply("[STATUS] SCREEN=%d FILE={%s} NEXT={%s} TIME=%s VOLUME=%d LOOP=%d SYNC=%d",
                     screen, file.constData(), next.constData(), time.constData(),
                     static_cast<int>(s.volume), s.loop ? 1 : 0, s.group);
    return CommandResult::Ok();
}

}  // namespace commands
