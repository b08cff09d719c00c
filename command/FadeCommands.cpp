// fadeout and fadein: a colour fade of the overlay, read the same way.

#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/PlayStation.h"

namespace commands {
namespace {
// Holds the reply word, the log title and the fade direction for one of the two handlers that
// share ColourFade.
struct FadeWords {
    const char* word;   // "fadeout"
    const char* title;  // "FadeOut"
    bool out;
};

CommandResult ColourFade(TaskEngine& engine, const FadeWords& w) {
    const QByteArray word = w.word;
    // Token 0 is the command word, so counts 1 to 3 say exactly which arguments are missing; e.g.
    // "fadein #ff0000 4" has 3 tokens and gets "Missing fadein delay". Tokens beyond the fourth
    // are ignored.
    switch (TokenCount(engine)) {
        case 1:
            return CommandResult::Error("Missing " + word + " color, step, and delay");
        case 2:
            return CommandResult::Error("Missing " + word + " step and delay");
        case 3:
            return CommandResult::Error("Missing " + word + " delay");
        default:
            break;
    }
    const QColor colour = TaskEngine::ReadColor(engine.Arg(1));
    if (!colour.isValid())
        return CommandResult::Error("Invalid " + word + " color: " + engine.Arg(1));
    // Step and delay are only checked to be integers here; their ranges are left to the station.
    int step = 0;
    if (!TaskEngine::ReadInt(engine.Arg(2), step))
        return CommandResult::Error("Invalid " + word + " step: " + engine.Arg(2));
    int delay = 0;
    if (!TaskEngine::ReadInt(engine.Arg(3), delay))
        return CommandResult::Error("Invalid " + word + " delay: " + engine.Arg(3));
    const int screen = engine.Screen();
    const QByteArray name = RgbName(colour);
    // The log and the reply show the colour as #rrggbb, so any alpha read from the argument does
    // not appear in them, though the full colour still goes to the station.
    SystemLog(QtInfoMsg, "Handling %1(Screen=%2 Color=%3 Step=%4 Delay=%5)", w.title, screen, name,
              step, delay);
    engine.SendReply("[OK] %s screen=%d color=%s step=%d delay=%d", w.word, screen,
                     name.constData(), step, delay);
    // The station clamps: step to 1..255, the delay read as unsigned to 1..1000.
    PlayStation* station = engine.Station();
    // A negative delay, e.g. -1, becomes 4294967295 in the unsigned cast below, which the
    // station's clamp brings to 1000.
    if (w.out)
        station->FadeOut(colour, step, static_cast<uint32_t>(delay));
    else
        station->FadeIn(colour, step, static_cast<uint32_t>(delay));
    return CommandResult::Ok();
}
}  // namespace

CommandResult FadeOut(TaskEngine& engine) {
    return ColourFade(engine, {"fadeout", "FadeOut", true});
}

CommandResult FadeIn(TaskEngine& engine) {
    return ColourFade(engine, {"fadein", "FadeIn", false});
}

}  // namespace commands
