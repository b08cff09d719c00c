// text, color, image, alpha and clear: replies, log lines, the overlay's
// fields and what the screen shows.

#include <QFont>

#include "playback/ImageWindow.h"
#include "tests/commandset/CommandFixture.h"

namespace {
using testenv::WaitUntil;

// These are the alignment flags that align=left and align=right give the overlay.
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;

// Parsing and printing through QFont gives the same text the overlay reports, whatever the
// platform fills in for fields left out of the description.
QString FontText(const QString& description) {
    QFont f;
    f.fromString(description);
    return f.toString();
}

// Pixels of the overlay's last picture that are near `colour` and opaque.
int CountNear(const QImage& picture, const QColor& colour) {
    // A pixel counts only when it is fully opaque and each channel is within 40 of the colour.
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The exact alpha test keeps half-transparent pixels, such as antialiased edges or a
            // blended layer, out of the count.
            n += c.alpha() == 255 && clips::Near(c, colour, 40) ? 1 : 0;
        }
    return n;
}

// Runs in order on screen 1: attributes not given keep their values.
TEST_F(CommandSetTest, TextEchoesItsOptionsInAFixedOrderAndSetsTheOverlay) {
    // Each row's check also reads values set by earlier rows. Options left out or unreadable in a
    // row keep what the previous rows set.
    ImageWindow* o = Overlay(1);
    const QString arial = FontText("Arial,24");
    const struct {
        QByteArray line;
        QString reply;
        std::function<bool()> check;
    } rows[] = {
        {"text \"Hello world\" font=Arial,24",
         "[OK] text {Hello world} screen=1 font=\"" + arial + "\"",
         [&] { return o->Text() == "Hello world" && o->Font().toString() == arial; }},
        {"text hi color=#80FF0000", "[OK] text {hi} screen=1 color=#80ff0000",
         [&] { return o->TextColor() == QColor(255, 0, 0, 128) && o->Font().toString() == arial; }},
        {"text hi scale=2", "[OK] text {hi} screen=1 scale=2.0",
         [&] { return o->Scale() == 2.0 && o->TextColor() == QColor(255, 0, 0, 128); }},
        {"text hi align=LEFT", "[OK] text {hi} screen=1 align=left",
         [&] { return o->Alignment() == kLeft; }},
        {"text hi align=middle", "[OK] text {hi} screen=1",
         [&] { return o->Alignment() == kLeft; }},
        {"text hi rect=100,50", "[OK] text {hi} screen=1 rect=100,50,0,0",
         [&] { return o->Rect() == QRect(100, 50, 0, 0) && o->Scale() == 2.0; }},
        {"text hi rect=1,2,3,4 align=right scale=1.25 color=red font=Arial,24",
         "[OK] text {hi} screen=1 font=\"" + arial +
             "\" color=#ffff0000 scale=1.2 align=right rect=1,2,3,4",
         [&] {
             // Scale is stored as 1.25 even though the reply rounds it to "scale=1.2". The reply
             // lists options as font, color, scale, align, rect, whatever order the line gave them
             // in.
             return o->Rect() == QRect(1, 2, 3, 4) && o->Scale() == 1.25 &&
                    o->Alignment() == kRight && o->TextColor() == QColor(255, 0, 0);
         }},
        // No colour, no number, no font description: nothing changes, nothing is echoed.
        {"text bad color=nonsense scale=abc font=Arial,24,-1 rect=", "[OK] text {bad} screen=1",
         [&] {
             // Colour red, scale 1.25 and rect 1,2,3,4 still come from the row before.
             return o->Text() == "bad" && o->TextColor() == QColor(255, 0, 0) &&
                    o->Scale() == 1.25 && o->Rect() == QRect(1, 2, 3, 4);
         }},
        {"text \"say \\\"hi\\\"\"", "[OK] text {say \\\"hi\\\"} screen=1",
         [&] { return o->Text() == "say \\\"hi\\\""; }},
        {"text \"\"", "[OK] text {} screen=1", [&] { return o->Text().isEmpty(); }},
    };
    for (const auto& row : rows) {
        const Outcome out = Run(row.line, 1);
        EXPECT_EQ(out.replies, QStringList{row.reply}) << row.line.constData();
        // ASSERT stops the test here, because the lines below index the first entry.
        ASSERT_EQ(out.handling.size(), 1) << row.line.constData();
        // The log line carries the same text and echo as the reply.
        const QString echo = row.reply.section(" screen=1", 1);
        // This is the text between '{' and "} screen=1", for example "Hello world". The log line
        // is then "Handling Text(Screen=1 Text=Hello world font=...)".
        const QString text = row.reply.section('{', 1).section("} screen=1", 0, 0);
        EXPECT_EQ(out.handling[0], "Handling Text(Screen=1 Text=" + text + echo + ")");
        EXPECT_TRUE(row.check()) << row.line.constData();
    }
}

// What "text" leaves alone because it cannot read it is named in the log.
TEST_F(CommandSetTest, TextWarnsOfTheColourAndFontItCannotRead) {
    EXPECT_EQ(Reply("text bad color=nonsense font=Arial,24,-1 scale=abc", 1),
              "[OK] text {bad} screen=1");
    // Run cleared the log beforehand, so exactly one warning per unreadable option is expected.
    EXPECT_EQ(log->Count("WARN|Invalid text color: nonsense"), 1);
    EXPECT_EQ(log->Count("WARN|Invalid text font: Arial,24,-1"), 1);
    // Only the first 30 characters are compared, so the platform's font text in the echo does not
    // matter.
    EXPECT_EQ(Reply("text good color=red font=Arial,24", 1).left(30),
              "[OK] text {good} screen=1 font");
    // This count covers only the second command, because its Run cleared the log again.
    EXPECT_EQ(log->Count("WARN|Invalid text"), 0);
}

TEST_F(CommandSetTest, TextIsDrawnOverTheVideoAndAnEmptyTextRemovesIt) {
    // No colour is given, so the test expects yellow text pixels, first in the overlay's picture
    // and then in the screen's grab.
    EXPECT_EQ(Reply("text HELLO scale=2", 1), "[OK] text {HELLO} screen=1 scale=2.0");
    const QColor yellow(255, 255, 0);
    ASSERT_TRUE(WaitUntil([&] { return CountNear(Overlay(1)->Picture(), yellow) > 50; }));
    EXPECT_GT(CountNear(Screen(1)->Surface()->Grab(), yellow), 50);
    EXPECT_EQ(Reply("text \"\"", 1), "[OK] text {} screen=1");
    // An empty text must leave no yellow pixel on the screen at all.
    ASSERT_TRUE(WaitUntil([&] { return CountNear(Screen(1)->Surface()->Grab(), yellow) == 0; }));
}

TEST_F(CommandSetTest, LongTextsAreShownAndAReplyBeyondTheLimitIsRefused) {
    const QByteArray fits(4000, 'x');
    // A 4000-character text is echoed in full inside the braces.
    EXPECT_EQ(Reply("text " + fits, 1), "[OK] text {" + fits + "} screen=1");
    EXPECT_EQ(Overlay(1)->Text().size(), 4000);
    const QByteArray tooLong(4080, 'y');  // reply of 4102 characters
    const Outcome o = Run("text " + tooLong + " align=center", 1);
    // The reply becomes "vsprintf_s error" instead of the echo, yet the "Handling" line is logged
    // and the text is still applied.
    EXPECT_EQ(o.replies, QStringList{"vsprintf_s error"});
    EXPECT_EQ(o.handling.size(), 1);
    EXPECT_EQ(Overlay(1)->Text().size(), 4080);
}

TEST_F(CommandSetTest, ColorFillsTheOverlayWithItsAlpha) {
    const Outcome o = Run("color #80FF0000", 1);
    EXPECT_EQ(o.replies, QStringList{"[OK] screen=1 color=#80ff0000"});
    EXPECT_EQ(o.handling, QStringList{"Handling Color(Screen=1 Color=#80ff0000)"});
    EXPECT_TRUE(Overlay(1)->HasColorLayer());
    // Half-transparent red over the screen's colour.
    const QColor half(128 + kWipe.red() / 2, kWipe.green() / 2, kWipe.blue() / 2);
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(testenv::Shown(Screen(1)), half, 4); }))
        << testenv::Shown(Screen(1)).name().toStdString();
    // A name without alpha is echoed with full alpha as #ffff0000.
    EXPECT_EQ(Reply("color red", 1), "[OK] screen=1 color=#ffff0000");
    EXPECT_TRUE(
        WaitUntil([&] { return clips::Near(testenv::Shown(Screen(1)), QColor(255, 0, 0), 2); }));
    // Screen 2 still shows the wipe colour, so color reached only screen 1.
    EXPECT_TRUE(clips::Near(testenv::Shown(Screen(2)), kWipe, 2));
}

TEST_F(CommandSetTest, ImageShowsThePictureStretchedOverTheScreen) {
    const Outcome o = Run("image logo.png", 1);
    EXPECT_EQ(o.replies, QStringList{"[OK] image {logo.png} screen=1"});
    // The log names the full path under Image/, while the reply keeps the name as written.
    EXPECT_EQ(o.handling,
              QStringList{"Handling Image(Screen=1 File=" + Media("Image/logo.png") + ")"});
    // The 16x12 logo must be seen near both corners and at the centre, which shows it is stretched
    // over the whole screen.
    for (double x : {0.02, 0.5, 0.98})
        EXPECT_TRUE(WaitUntil([&] {
            return clips::Near(testenv::Shown(Screen(1), x, x), colours::kLogo, 4);
        })) << x;
    EXPECT_TRUE(Overlay(1)->HasImageLayer());
    // A colour replaces the picture.
    EXPECT_EQ(Reply("color #0000ff", 1), "[OK] screen=1 color=#ff0000ff");
    EXPECT_FALSE(Overlay(1)->HasImageLayer());
}

// Yellow is the colour the text is expected to be drawn in when no colour is given.
TEST_F(CommandSetTest, AlphaKeepsTheTextAndClearRemovesEverything) {
    const QColor yellow(255, 255, 0);
    EXPECT_EQ(Reply("text KEEP scale=2", 1), "[OK] text {KEEP} screen=1 scale=2.0");
    EXPECT_EQ(Reply("color #80FF0000", 1), "[OK] screen=1 color=#80ff0000");
    const Outcome a = Run("alpha", 1);
    EXPECT_EQ(a.replies, QStringList{"[OK] alpha screen=1"});
    EXPECT_EQ(a.handling, QStringList{"Handling Alpha(Screen=1)"});
    EXPECT_EQ(Overlay(1)->Text(), "KEEP");
    EXPECT_FALSE(Overlay(1)->HasColorLayer());
    EXPECT_TRUE(WaitUntil([&] {
        // The corner is back to the wipe colour while the yellow text is still drawn, so alpha
        // removed only the colour layer.
        return clips::Near(testenv::Shown(Screen(1), 0.02, 0.02), kWipe, 2) &&
               CountNear(Screen(1)->Surface()->Grab(), yellow) > 50;
    }));

    // An image layer is added first, so clear has both text and a picture to remove.
    EXPECT_EQ(Reply("image logo.png", 1), "[OK] image {logo.png} screen=1");
    const Outcome c = Run("clear", 1);
    EXPECT_EQ(c.replies, QStringList{"[OK] clear screen=1"});
    EXPECT_EQ(c.handling, QStringList{"Handling Clear(Screen=1)"});
    EXPECT_EQ(Overlay(1)->Text(), "");
    EXPECT_FALSE(Overlay(1)->HasColorLayer());
    EXPECT_FALSE(Overlay(1)->HasImageLayer());
    EXPECT_TRUE(WaitUntil([&] {
        const QImage grab = Screen(1)->Surface()->Grab();
        // Every pixel must be near the wipe colour, so nothing of the overlay is left.
        return CountNear(grab, kWipe) == grab.width() * grab.height();
    }));
}

}  // namespace
