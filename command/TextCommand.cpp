// text: the overlay's message and its attributes. The options present on
// the line change the overlay and are echoed, in a fixed order, in the log
// line and the reply; attributes not given keep their values.

#include <QFont>
#include <charconv>
#include <cmath>
#include <optional>

#include "command/CommandHandlers.h"
#include "command/HandlerSupport.h"
#include "platform/Log.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"

namespace commands {
namespace {
// The attributes a text line changes (empty = left alone).
struct TextOptions {
    std::optional<QFont> font;
    std::optional<QColor> colour;
    std::optional<double> scale;
    std::optional<int> alignment;
    std::optional<QRect> rect;
    QByteArray echo;  // " font=..." " color=..." " scale=..." " align=..." " rect=..."
};

// A font description the toolkit cannot read, a colour that is no colour
// and a scale that is no finite number change nothing and are not echoed;
// the font and the colour are named in a warning. (Taken as they are, an
// unreadable font would become the toolkit's default font and a colour that
// is none would paint the text black, while the echo told of neither.)
void ReadFont(const TaskEngine& engine, TextOptions& o) {
    const QByteArray value = engine.GetStringOption("font");
    if (value.isEmpty())
        return;
    QFont font;
    if (!font.fromString(QString::fromUtf8(value))) {
        SystemLog(QtWarningMsg, "Invalid text font: %1", value);
        return;
    }
    o.font = font;
    o.echo += " font=\"" + font.toString().toUtf8() + '"';
}

void ReadColour(const TaskEngine& engine, TextOptions& o) {
    QColor colour;
    if (!engine.GetColorOption("color", colour))
        return;
    if (!colour.isValid()) {
        SystemLog(QtWarningMsg, "Invalid text color: %1", engine.GetStringOption("color"));
        return;
    }
    o.colour = colour;
    o.echo += " color=" + ArgbName(colour);
}

void ReadScale(const TaskEngine& engine, TextOptions& o) {
    const CommandToken& token = engine.FindOption("scale");
    double scale = 0;
    if (token.key.isEmpty() || !TaskEngine::ReadDouble(token.value, scale) || !std::isfinite(scale))
        return;
    o.scale = scale;
    // "%.1f" as printf writes it in the C locale, whatever the process locale.
    char digits[400];  // the largest double takes 309 digits before the point
    const auto written =
        std::to_chars(digits, digits + sizeof digits, scale, std::chars_format::fixed, 1);
    o.echo += " scale=" + QByteArray(digits, written.ptr - digits);
}

void ReadAlignment(const TaskEngine& engine, TextOptions& o) {
    static const struct {
        const char* word;
        int horizontal;
    } kAlign[] = {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
    const QByteArray value = engine.GetStringOption("align");
    for (const auto& a : kAlign) {
        if (EqualsIgnoreCase(value, a.word)) {
            o.alignment = a.horizontal | Qt::AlignVCenter;
            o.echo += QByteArray(" align=") + a.word;
            return;
        }
    }
}

void ReadRect(const TaskEngine& engine, TextOptions& o) {
    const QByteArray value = engine.GetStringOption("rect");
    if (value.isEmpty())
        return;
    const QRect r = TaskEngine::ReadRect(value);
    o.rect = r;
    o.echo += " rect=" + QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' +
              QByteArray::number(r.width()) + ',' + QByteArray::number(r.height());
}

void Apply(ImageWindow* overlay, const TextOptions& o) {
    if (!overlay)
        return;
    if (o.font)
        overlay->SetFont(*o.font);
    if (o.colour)
        overlay->SetTextColor(*o.colour);
    if (o.scale)
        overlay->SetScale(*o.scale);
    if (o.alignment)
        overlay->SetAlignment(*o.alignment);
    if (o.rect)
        overlay->SetRect(*o.rect);
}
}  // namespace

CommandResult Text(TaskEngine& engine) {
    if (TokenCount(engine) < 2)
        return CommandResult::Error("Missing text");
    const QByteArray text = engine.Arg(1);
    TextOptions o;
    ReadFont(engine, o);
    ReadColour(engine, o);
    ReadScale(engine, o);
    ReadAlignment(engine, o);
    ReadRect(engine, o);
    const int screen = engine.Screen();
    SystemLog(QtInfoMsg, "Handling Text(Screen=%1 Text=%2%3)", screen, text, o.echo);
    engine.SendReply("[OK] text {%s} screen=%d%s", text.constData(), screen, o.echo.constData());
    PlayStation* station = engine.Station();
    station->WithOverlay([&o](ImageWindow* overlay) { Apply(overlay, o); });
    station->SetOverlayText(QString::fromUtf8(text));  // and redraw
    return CommandResult::Ok();
}

}  // namespace commands
