// seek, pause, resume, restart, volume, stop and wipe on a playing screen:
// each line's reply and log line, then what the screen does.

#include <functional>

#include "tests/commandset/CommandFixture.h"

namespace {
using testenv::WaitUntil;

// One transport command on screen 1: its expected reply (nullptr skips the comparison), its
// handling log line, and a predicate polled until the effect shows.
struct Step {
    const char* line;
    const char* reply;
    const char* handling;
    std::function<bool(PlayStation*)> done;  // the effect, waited for
};

// True only when the grabbed frame decodes, is near blue, and its number lies within [low, high].
bool FrameIn(PlayStation* s, int low, int high) {
    const FrameMark m = testenv::Frame(s);
    return m.valid && clips::Near(m.colour, colours::kBlue) && m.number >= low && m.number <= high;
}

// The steps share one playing file and run in order, so each one starts from the state the
// previous one left behind.
TEST_F(CommandSetTest, TransportCommandsSteerThePlayingFile) {
    PlayAndWait(1, "blue.mp4", colours::kBlue);
    int held = -1;
    // The seek step accepts a window of frame numbers rather than one frame, because playback
    // keeps moving after the seek.
    const Step steps[] = {
        {"seek 1:15", "[OK] seek 1:15 screen:1", "Handling Seek(Screen=1 Position=1:15",
         [](PlayStation* s) { return FrameIn(s, 45, 70); }},
        {"pause", "[OK] pause screen=1", "Handling Pause(Screen=1)",
         [&](PlayStation* s) {
             // held is overwritten on every poll, so it holds the frame seen when the pause took
             // effect; the status step then requires that the frame has not moved.
             held = testenv::Frame(s).number;
             return s->Status().isPaused;
         }},
        {"status", nullptr, "Handling Status(Screen=1)",
         [&](PlayStation* s) { return testenv::Frame(s).number == held; }},
        {"resume", "[OK] resume screen=1", "Handling Resume(Screen=1)",
         [](PlayStation* s) { return s->Status().isPlaying; }},
        {"restart", "[OK] restart screen=1", "Handling Restart(Screen=1)",
         [](PlayStation* s) { return FrameIn(s, 0, 20); }},
        {"volume 30", "[OK] volume 30 screen=1", "Handling Volume(Screen=1 Volume=30)",
         [](PlayStation* s) { return s->Status().volume == 30; }},
        {"volume 150", "[OK] volume 150 screen=1", "Handling Volume(Screen=1 Volume=150)",
         [&](PlayStation* s) {  // out of range: the player refuses it and keeps 30
             // Exactly one such log line is expected, and volume must still be the 30 set by the
             // previous step, so moving this step breaks it.
             return log->Count("calling SetChannelVolume(0)<Screen 1 Video 1>") == 1 &&
                    s->Status().volume == 30;
         }},
        {"stop", "[OK] stop screen=1", "Handling Stop(Screen=1)",
         [](PlayStation* s) {
             // After stop, the screen must be closed and show the wipe colour within a tolerance
             // of 4.
             return s->Status().isClosed && clips::Near(testenv::Shown(s), kWipe, 4);
         }},
    };
    for (const Step& step : steps) {
        const Outcome o = Run(step.line, 1);
        // Every line yields exactly one reply; the status reply is not compared because its TIME
        // keeps changing.
        ASSERT_EQ(o.replies.size(), 1) << step.line;
        if (step.reply) {
            EXPECT_EQ(o.replies[0], step.reply);
        }
        EXPECT_EQ(o.handling, QStringList{step.handling}) << step.line;
        EXPECT_TRUE(o.handlingFirst) << step.line;
        EXPECT_TRUE(WaitUntil([&] { return step.done(Screen(1)); }, 3000)) << step.line;
    }
    EXPECT_EQ(log->Count("EVENT 2 1"), 0);  // a stop raises no VIDEO event
}

// Screen 2 plays at volume 40 so that the status line has to report a non-default volume.
TEST_F(CommandSetTest, PausedStatusShowsTheFileAndItsTime) {
    PlayAndWait(2, "blue.mp4", colours::kBlue, "volume=40");
    EXPECT_EQ(Reply("seek 0:0:2:0", 2), "[OK] seek 0:0:2:0 screen:2");
    // Waits until frame 60 or later is shown before pausing.
    ASSERT_TRUE(WaitUntil([&] { return testenv::Frame(Screen(2)).number >= 60; }));
    EXPECT_EQ(Reply("pause", 2), "[OK] pause screen=2");
    ASSERT_TRUE(WaitUntil([&] { return Screen(2)->Status().isPaused; }));
    // Read after the pause, so the status reply must repeat this time exactly; the fixed-width
    // text compares correctly as a string.
    const QString time = TaskEngine::FormatTimecode(Screen(2)->GetPosition());
    EXPECT_GE(time, "00:00:02.00");
    // Sent without a fixed engine; screen=2 alone chooses the screen.
    EXPECT_EQ(Reply("status screen=2"), "[STATUS] SCREEN=2 FILE={blue.mp4} NEXT={} TIME=" + time +
                                            " VOLUME=40 LOOP=0 SYNC=0");
}

TEST_F(CommandSetTest, WipePaintsTheScreenColourOrTheGivenOne) {
    const struct {
        const char* line;
        const char* reply;
        const char* handling;
        QColor shown;
    } rows[] = {
        {"wipe color=#FF0000", "[OK] wipe screen=1 color=#ff0000",
         "Handling Wipe(Screen=1 Color=#ff0000)", QColor(255, 0, 0)},
        {"wipe", "[OK] wipe screen=1 color=#204060", "Handling Wipe(Screen=1 Color=#204060)",
         kWipe},
        {"wipe color=#8000ff00", "[OK] wipe screen=1 color=#00ff00",  // the alpha is not used
         "Handling Wipe(Screen=1 Color=#00ff00)", QColor(0, 255, 0)},
        {"wipe color=", "[OK] wipe screen=1 color=#204060", "Handling Wipe(Screen=1 Color=#204060)",
         kWipe},  // an empty value counts as absent
    };
    // Each row repaints screen 1 and waits for its colour within a tolerance of 2, so every row
    // overwrites the previous colour.
    for (const auto& row : rows) {
        const Outcome o = Run(row.line, 1);
        EXPECT_EQ(o.replies, QStringList{row.reply}) << row.line;
        EXPECT_EQ(o.handling, QStringList{row.handling}) << row.line;
        EXPECT_TRUE(WaitUntil([&] { return clips::Near(testenv::Shown(Screen(1)), row.shown, 2); }))
            << row.line;
    }
    EXPECT_TRUE(clips::Near(testenv::Shown(Screen(2)), kWipe, 2));  // only screen 1 changed
}

}  // namespace
