#include "web/OverlayVerbs.h"

#include <QFontDatabase>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/Settings.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "web/CommandValues.h"
#include "web/WebNames.h"

namespace web {
namespace {
// A fade's limits, as the station's fader keeps them.
int FadeStep(const QJsonObject& body) {
    return std::clamp(ReadInt(body, "imageStep", 1), 1, 255);
}

uint32_t FadeDelay(const QJsonObject& body) {
    return static_cast<uint32_t>(std::clamp(ReadInt(body, "imageDelay", 25), 1, 1000));
}

VerbResult Wipe(const QJsonObject& body, PlayStation& station) {
    const QColor colour = ReadColor(body, "wipeColor");
    if (!colour.isValid())
        return VerbResult::BadColor;
    station.Post(stationmsg::Wipe, 1, static_cast<intptr_t>(colour.rgba()));
    return VerbResult::Done;
}

// A picture of the images folder; one that does not load changes nothing,
// and the overlay is redrawn either way.
VerbResult Image(const QJsonObject& body, PlayStation& station) {
    const QString name = ReadString(body, "imageFile");
    if (!IsBareName(name))
        return VerbResult::BadName;
    const QString folder = app::Config()->imagePath;
    if (folder.isEmpty() || !station.ShowImage(folder + '/' + name))
        station.Post(stationmsg::RenderOverlay);
    return VerbResult::Done;
}

VerbResult Solid(const QJsonObject& body, PlayStation& station) {
    const QColor colour = ReadColor(body, "imageColor");
    if (!colour.isValid())
        return VerbResult::BadColor;
    const int alpha = std::clamp(ReadInt(body, "imageAlpha", 0), 0, 255);
    station.SetOverlayColor(alpha, colour.red(), colour.green(), colour.blue());
    return VerbResult::Done;
}

VerbResult Fade(const QJsonObject& body, PlayStation& station, bool out) {
    const QColor colour = ReadColor(body, "imageColor");
    if (!colour.isValid())
        return VerbResult::BadColor;
    if (out)
        station.FadeOut(colour, FadeStep(body), FadeDelay(body));
    else
        station.FadeIn(colour, FadeStep(body), FadeDelay(body));
    return VerbResult::Done;
}

// "x,y,width,height": each present part a base-10 integer, a missing or
// invalid one 0; bounded so that the far edges never overflow an int.
QRect ReadTextRect(const QString& text) {
    if (text.isEmpty())
        return QRect();
    constexpr int kLimit = 1 << 24;
    const QStringList parts = text.split(u',');
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts[i].toInt(&ok, 10);
        v[i] = ok ? std::clamp(n, -kLimit, kLimit) : 0;
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

// The horizontal placement of "textAlign" with vertical centring, the flags
// the `text` command and the desktop tab set; 0 for any other value (keep).
int TextAlignment(const QJsonObject& body) {
    switch (ReadInt(body, "textAlign", 0)) {
        case 0:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case 1:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case 2:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return 0;
    }
}

// The installed font of "textFamily", "textStyle" and "textSize"; without a
// family the overlay's font keeps its face and takes the size.
QFont TextFont(const QJsonObject& body, const QFont& current) {
    const int size =
        std::clamp(ReadInt(body, "textSize", 32), 1, static_cast<int>(ImageWindow::kMaxFontSize));
    const QString family = ReadString(body, "textFamily");
    QFont font = current;
    if (family.isEmpty())
        font.setPointSize(size);
    else
        font = QFontDatabase::font(family, ReadString(body, "textStyle"), size);
    font.setUnderline(ReadBool(body, "textUnder", false));
    font.setStrikeOut(ReadBool(body, "textStrike", false));
    return font;
}

// Every member of the text style at once, except a scale that is missing,
// zero or negative: the overlay keeps its scale then, as the `text` command
// does without one (at a scale of 0 nothing would be drawn).
VerbResult Text(const QJsonObject& body, PlayStation& station) {
    QColor colour;
    const QString colourName = ReadString(body, "textColor");
    if (!colourName.isEmpty()) {
        colour = QColor::fromString(colourName);
        if (!colour.isValid())
            return VerbResult::BadColor;
        colour.setAlpha(std::clamp(ReadInt(body, "textAlpha", 255), 0, 255));
    }
    const double scale = ReadDouble(body, "textScale", 0.0);
    const int alignment = TextAlignment(body);
    const QRect rect = ReadTextRect(ReadString(body, "textRect"));
    station.WithOverlay([&](ImageWindow* overlay) {
        overlay->SetFont(TextFont(body, overlay->Font()));
        if (colour.isValid())
            overlay->SetTextColor(colour);
        if (scale > 0)
            overlay->SetScale(scale);
        if (alignment != 0)
            overlay->SetAlignment(alignment);
        overlay->SetRect(rect);
    });
    station.SetOverlayText(ReadString(body, "textMsg"));  // and redraw
    return VerbResult::Done;
}

using Verb = std::function<VerbResult(const QJsonObject&, PlayStation&)>;

const QHash<QString, Verb>& Verbs() {
    static const QHash<QString, Verb> verbs = {
        {"wipe", Wipe},
        {"image", Image},
        {"clear",
         [](const QJsonObject&, PlayStation& s) {
             s.ClearOverlayColor();  // colour and image go, the text stays
             return VerbResult::Done;
         }},
        {"solid", Solid},
        {"fadeout", [](const QJsonObject& b, PlayStation& s) { return Fade(b, s, true); }},
        {"fadein", [](const QJsonObject& b, PlayStation& s) { return Fade(b, s, false); }},
        {"text", Text},
        {"empty",
         [](const QJsonObject&, PlayStation& s) {
             s.SetOverlayText(QString());
             return VerbResult::Done;
         }},
    };
    return verbs;
}
}  // namespace

VerbResult RunOverlayVerb(const QString& verb, const QJsonObject& body, PlayStation& station) {
    const auto it = Verbs().constFind(verb);
    return it == Verbs().constEnd() ? VerbResult::Unknown : (*it)(body, station);
}
}  // namespace web
