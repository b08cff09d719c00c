// The overlay's background: a colour with alpha (color), a picture (image),
// dropping both (alpha) or everything including the text (clear).

#include <QImageReader>

#include "app/Settings.h"
#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"

namespace commands {

CommandResult Color(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing color");
    const QByteArray text = engine.Arg(1);
    const QColor colour = TaskEngine::ReadColor(text);
    if (!colour.isValid())
        return CommandResult::Error("Invalid color: " + text);
    const int screen = engine.Screen();
    const QByteArray name = ArgbName(colour);
    SystemLog(QtInfoMsg, "Handling Color(Screen=%1 Color=%2)", screen, name);
    engine.SendReply("[OK] screen=%d color=%s", screen, name.constData());
    engine.Station()->SetOverlayColor(colour.alpha(), colour.red(), colour.green(), colour.blue());
    return CommandResult::Ok();
}

CommandResult Image(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing image filename");
    const QByteArray name = engine.Arg(1);
    const QString path = TaskEngine::ResolveMediaFile(engine.Config(), QString::fromUtf8(name),
                                                      QStringLiteral("ImagePath"), QString());
    // A file the image reader does not recognise would be accepted and then
    // change nothing; it is refused here like a missing one.
    if (path.isEmpty() || !QImageReader(path).canRead())
        return CommandResult::Error("Invalid image filename {" + name + "}");
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Image(Screen=%1 File=%2)", screen, path);
    engine.SendReply("[OK] image {%s} screen=%d", name.constData(), screen);
    engine.Station()->ShowImage(path);
    return CommandResult::Ok();
}

CommandResult Alpha(TaskEngine& engine) {
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Alpha(Screen=%1)", screen);
    engine.SendReply("[OK] alpha screen=%d", screen);
    engine.Station()->ClearOverlayColor();  // colour and image go, the text stays
    return CommandResult::Ok();
}

CommandResult Clear(TaskEngine& engine) {
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Clear(Screen=%1)", screen);
    engine.SendReply("[OK] clear screen=%d", screen);
    PlayStation* station = engine.Station();
    station->WithFader([](FaderThread* fader) { fader->AbortFade(); });
    station->WithOverlay([](ImageWindow* overlay) { overlay->SetText(QString()); });
    station->ClearOverlayColor();  // and redraw
    return CommandResult::Ok();
}

}  // namespace commands
