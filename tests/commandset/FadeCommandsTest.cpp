// fadeout and fadein: replies, the values the fader runs with, the colour
// over the screen at the end, the FADER event; and clear aborting a fade.

#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "tests/commandset/CommandFixture.h"

namespace {
using testenv::WaitUntil;

int OverlayAlpha(ImageWindow* overlay) {
    const QImage picture = overlay->Picture();
    return picture.isNull() ? -1 : qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2));
}

TEST_F(CommandSetTest, FadeOutThenFadeInRaiseFaderEachTime) {
    const Outcome out = Run("fadeout black 51 10", 1);
    EXPECT_EQ(out.replies, QStringList{"[OK] fadeout screen=1 color=#000000 step=51 delay=10"});
    EXPECT_EQ(out.handling,
              QStringList{"Handling FadeOut(Screen=1 Color=#000000 Step=51 Delay=10)"});
    ASSERT_TRUE(log->WaitFor("EVENT 3 1", 3000));
    EXPECT_TRUE(clips::Near(testenv::Shown(Screen(1)), Qt::black, 2));

    const Outcome in = Run("fadein #FF102030 51 10", 1);
    EXPECT_EQ(in.replies, QStringList{"[OK] fadein screen=1 color=#102030 step=51 delay=10"});
    EXPECT_EQ(in.handling, QStringList{"Handling FadeIn(Screen=1 Color=#102030 Step=51 Delay=10)"});
    ASSERT_TRUE(WaitUntil([&] { return log->Count("EVENT 3 1") == 1; }, 3000));  // a new one
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(testenv::Shown(Screen(1)), kWipe, 2); }));
    EXPECT_EQ(log->Count("EVENT 3 2"), 0);
}

// Out-of-range values are echoed as written and clamped for the fader: step
// to 1..255, the delay (read as unsigned) to 1..1000.
TEST_F(CommandSetTest, FadeValuesAreEchoedAsWrittenAndClampedForTheFader) {
    const struct {
        const char* line;
        const char* reply;
        uint32_t interval;  // the fader's pulse while the fade runs
    } rows[] = {
        {"fadeout black 0 5000", "[OK] fadeout screen=1 color=#000000 step=0 delay=5000", 1000},
        {"fadein white 300 -1", "[OK] fadein screen=1 color=#ffffff step=300 delay=-1", 1000},
        {"fadeout red 1 0", "[OK] fadeout screen=1 color=#ff0000 step=1 delay=0", 1},
        {"fadeout #80ff0000 1 777x", "[OK] fadeout screen=1 color=#ff0000 step=1 delay=777", 777},
    };
    FaderThread* fader = Screen(1)->Fader();
    for (const auto& row : rows) {
        EXPECT_EQ(Reply(row.line, 1), row.reply);
        EXPECT_TRUE(WaitUntil([&] { return fader->PulseInterval() == row.interval; })) << row.line;
        EXPECT_EQ(Reply("clear", 1), "[OK] clear screen=1");
        EXPECT_TRUE(WaitUntil([&] { return fader->PulseInterval() == kInfinite; })) << row.line;
    }
    // Step 0 became 1: one second after the start the black layer has alpha 1.
    EXPECT_EQ(Reply("fadeout black 0 5000", 1),
              "[OK] fadeout screen=1 color=#000000 step=0 delay=5000");
    ASSERT_TRUE(WaitUntil([&] { return OverlayAlpha(Overlay(1)) == 1; }, 2500));
    EXPECT_EQ(Reply("clear", 1), "[OK] clear screen=1");
}

TEST_F(CommandSetTest, ClearDuringAFadeStopsItWithoutAnEvent) {
    EXPECT_EQ(Reply("text FADING", 1), "[OK] text {FADING} screen=1");
    EXPECT_EQ(Reply("fadeout #0000ff 40 100", 1),
              "[OK] fadeout screen=1 color=#0000ff step=40 delay=100");
    ASSERT_TRUE(WaitUntil([&] { return OverlayAlpha(Overlay(1)) >= 40; }, 2000));
    EXPECT_EQ(Reply("clear", 1), "[OK] clear screen=1");
    EXPECT_TRUE(log->WaitFor("Fade cycle aborted: Screen 1 Fader", 2000));
    EXPECT_EQ(Overlay(1)->Text(), "");
    EXPECT_FALSE(Overlay(1)->HasColorLayer());
    testenv::Pump(800);  // the fade would have ended meanwhile
    EXPECT_EQ(log->Count("EVENT 3 1"), 0);
    EXPECT_FALSE(Overlay(1)->HasColorLayer());
    EXPECT_TRUE(clips::Near(testenv::Shown(Screen(1)), kWipe, 2));
}

}  // namespace
