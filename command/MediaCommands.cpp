// play, queue and fadeto: a video file (or capture device) for the screen,
// with their shared reading of the file name and the options.

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "app/Settings.h"
#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/PlayStation.h"

namespace commands {
namespace {
enum class MediaCommand { Play, Queue, FadeTo };

constexpr int kMaxSyncGroup = 32;

struct MediaRequest {
    QByteArray name;  // as written on the line
    QString path;     // what the station opens
    int volume = 100;
    int loop = 0;
    int sync = 0;
    int step = 1;
    int delay = 10;
    Timecode start = 0;
    Timecode end = 0;
};

bool IsCaptureDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A name beginning with "/dev/video" is a capture device: it is no regular
// file, so it is accepted when the device node exists. Everything else is a
// file of the video folder (or an absolute path) as ResolveMediaFile finds it.
QString ResolveVideoSource(const TaskEngine& engine, const QByteArray& name) {
    static const QString kDevice = QStringLiteral("/dev/video");
    const QString text = QString::fromUtf8(name);
    if (text.startsWith(kDevice)) {
        const QString clean = QDir::cleanPath(text);
        return clean.startsWith(kDevice) && IsCaptureDevice(clean) ? clean : QString();
    }
    return TaskEngine::ResolveMediaFile(engine.Config(), text, QStringLiteral("VideoPath"),
                                        QString());
}

// "start" or "end": absent or empty means 0; anything given must be a time.
bool ReadTimeOption(const TaskEngine& engine, const QByteArray& key, Timecode& out) {
    const QByteArray text = engine.GetStringOption(key);
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    out = TaskEngine::ParseTimecode(text);
    return out >= 0;
}

CommandResult ReadRequest(const TaskEngine& engine, MediaCommand command, MediaRequest& r) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing video filename");
    r.name = engine.Arg(1);
    r.path = ResolveVideoSource(engine, r.name);
    if (r.path.isEmpty())
        return CommandResult::Error("Invalid video filename {" + r.name + "}");
    r.volume = engine.GetIntOption("volume", 100);
    r.loop = engine.GetIntOption("loop", 0);
    if (command != MediaCommand::Queue) {
        r.sync = engine.GetIntOption("sync", 0);
        if (r.sync > kMaxSyncGroup)
            return CommandResult::Error("Invalid sync index " + QByteArray::number(r.sync));
    }
    if (command == MediaCommand::FadeTo) {
        r.step = engine.GetIntOption("step", 1);
        r.delay = engine.GetIntOption("delay", 10);
    }
    if (!ReadTimeOption(engine, "start", r.start))
        return CommandResult::Error("Invalid start time " + engine.GetStringOption("start"));
    if (!ReadTimeOption(engine, "end", r.end))
        return CommandResult::Error("Invalid end time " + engine.GetStringOption("end"));
    return CommandResult::Ok();
}

// The player takes 0..100 and refuses the rest (a negative percent becomes
// a huge one, which it refuses too).
uint32_t PlayerVolume(int volume) {
    return static_cast<uint32_t>(volume);
}
}  // namespace

CommandResult Play(TaskEngine& engine) {
    MediaRequest r;
    if (CommandResult check = ReadRequest(engine, MediaCommand::Play, r); !check.ok)
        return check;
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Play(Screen=%1 File=%2 Volume=%3 Loop=%4 Sync=%5)", screen,
              r.path, r.volume, r.loop, r.sync);
    engine.SendReply("[OK] play {%s} screen=%d volume=%d loop=%d sync=%d", r.name.constData(),
                     screen, r.volume, r.loop, r.sync);
    PlayStation* station = engine.Station();
    station->Stop();
    station->Play(r.path, r.start, r.end, PlayerVolume(r.volume), r.loop != 0, r.sync);
    return CommandResult::Ok();
}

CommandResult Queue(TaskEngine& engine) {
    MediaRequest r;
    if (CommandResult check = ReadRequest(engine, MediaCommand::Queue, r); !check.ok)
        return check;
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Queue(Screen=%1 File=%2 Volume=%3 Loop=%4)", screen, r.path,
              r.volume, r.loop);
    engine.SendReply("[OK] queue {%s} screen=%d volume=%d loop=%d", r.name.constData(), screen,
                     r.volume, r.loop);
    engine.Station()->Queue(r.path, r.start, r.end, PlayerVolume(r.volume), r.loop != 0);
    return CommandResult::Ok();
}

CommandResult FadeTo(TaskEngine& engine) {
    MediaRequest r;
    if (CommandResult check = ReadRequest(engine, MediaCommand::FadeTo, r); !check.ok)
        return check;
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling FadeTo(Screen=%1 File=%2 Volume=%3 Loop=%4 Sync=%5)", screen,
              r.path, r.volume, r.loop, r.sync);
    engine.SendReply("[OK] fadeto {%s} screen=%d volume=%d loop=%d sync=%d step=%d delay=%d",
                     r.name.constData(), screen, r.volume, r.loop, r.sync, r.step, r.delay);
    // The station clamps step to 1..255 and the delay, read as unsigned, to 1..1000.
    engine.Station()->FadeTo(r.path, r.start, r.end, PlayerVolume(r.volume), r.loop != 0, r.sync,
                             r.step, static_cast<uint32_t>(r.delay));
    return CommandResult::Ok();
}

}  // namespace commands
