// Both slots of a station: a queued file taking over at the end of the one
// on air, a cross-fade to another file, and the slot on air staying on top
// through a resize and the end of kiosk mode.
#include "StationFixture.h"
#include "app/Settings.h"
#include "platform/ScreenSurface.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "support/FrameRecorder.h"

namespace {
const QColor kRed = clips::Red2s().colour;
const QColor kGreen = clips::Green1s().colour;
const QColor kBlue = clips::Blue3s().colour;
}  // namespace

TEST_F(StationTest, QueuedFileFollowsWithoutABlankAndRaisesQueue) {
    const QString green = Clip(clips::Green1s());
    const QString red = Clip(clips::Red2s());
    PlayStation* s = AddStation();
    FrameRecorder pictures(s->Surface(), FrameRecorder::Mode::Pictures);
    PlayNow(s, green);
    ASSERT_TRUE(WaitForFrame(s, kGreen, 0, 20));
    s->Queue(red, 0, 0, 100, false);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().playNext == "red-2s.mp4"; }));
    EXPECT_EQ(s->Status().playFile, "green-1s.mp4");

    ASSERT_TRUE(WaitForFrame(s, kRed, 0, 40, 3000));
    ASSERT_TRUE(log->WaitFor("EVENT 1 1", 1000));
    EXPECT_EQ(log->Count("EVENT 2 1"), 0) << "the end of the first file raised VIDEO";
    // The status is published by the station right after the swap.
    EXPECT_TRUE(WaitUntil([&] { return s->Status().playFile == "red-2s.mp4"; }, 1000))
        << s->Status().playFile.toStdString();
    EXPECT_EQ(s->Status().playNext, "");

    // From the first green picture to the first red one, every picture is a
    // frame of one of the two files: never the wipe colour in between.
    const std::vector<FrameMark> marks = pictures.Marks();
    size_t i = 0;
    while (i < marks.size() && !(marks[i].valid && clips::Near(marks[i].colour, kGreen))) ++i;
    int lastGreen = -1, firstRed = -1;
    for (; i < marks.size() && firstRed < 0; ++i) {
        ASSERT_TRUE(marks[i].valid) << "picture " << i << " is not a frame";
        if (clips::Near(marks[i].colour, kRed))
            firstRed = marks[i].number;
        else if (clips::Near(marks[i].colour, kGreen))
            lastGreen = marks[i].number;
    }
    EXPECT_GE(lastGreen, 28);
    EXPECT_EQ(firstRed, 0);

    // The queued file's own end is an ordinary end.
    EXPECT_TRUE(log->WaitFor("EVENT 2 1", 4000));
}

TEST_F(StationTest, FadeToCrossFadesThenStopsTheOldFileAndRaisesFader) {
    const QString green = Clip(clips::Green1s());
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 3, 60));
    s->FadeTo(green, 0, 0, 100, true, 0, 51, 40);
    ASSERT_TRUE(log->WaitFor("EVENT 3 1", 3000));
    EXPECT_EQ(log->Count("Video fade finished: Screen 1 Fader"), 1);
    ASSERT_TRUE(log->WaitFor("STOP STATE", 2000));
    EXPECT_EQ(log->Count("Stop()<Screen 1 Video 1>"), 1);
    const StationStatus st = s->Status();
    EXPECT_EQ(st.activeSlot, 1);
    EXPECT_EQ(st.playFile, "green-1s.mp4");
    EXPECT_TRUE(st.isPlaying);
    EXPECT_EQ(st.idleState, player::Closed);
    EXPECT_TRUE(WaitForFrame(s, kGreen, 0, 29));
    EXPECT_EQ(s->Surface()->Stacking(), stacking::SlotOneOnTop);
    EXPECT_EQ(s->Surface()->LayerAlpha(1), 255);
}

// After a fadeto slot 1 is on air. A new screen rectangle (0x80CA) and
// leaving kiosk mode (0x80CB) restack the layers with that slot kept on top:
// the screen goes on showing the file that plays.
TEST_F(StationTest, ResizeAndLeavingKioskKeepTheSlotOnAirOnTop) {
    const QString green = Clip(clips::Green1s());
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 0, 60));
    s->FadeTo(green, 0, 0, 100, true, 0, 255, 1);
    ASSERT_TRUE(log->WaitFor("EVENT 3 1", 3000));
    ASSERT_TRUE(WaitUntil([&] { return s->Status().activeSlot == 1; }));
    ASSERT_TRUE(WaitForFrame(s, kGreen));

    // Everything posted to the station before this has been handled once
    // the overlay text it renders has come and gone.
    auto settle = [&] {
        s->SetOverlayText(QStringLiteral("settle"));
        EXPECT_TRUE(WaitUntil([&] { return !s->Overlay()->Picture().isNull(); }));
        s->SetOverlayText(QString());
        EXPECT_TRUE(WaitUntil([&] { return s->Overlay()->Picture().isNull(); }));
    };
    auto expectSlotOneOnTop = [&](const char* after) {
        EXPECT_EQ(s->Surface()->Stacking(), stacking::SlotOneOnTop) << after;
        EXPECT_EQ(s->Surface()->LayerAlpha(1), 255) << after;
        EXPECT_EQ(s->Surface()->LayerAlpha(0), 0) << after;
        EXPECT_EQ(s->Status().activeSlot, 1) << after;
        EXPECT_TRUE(WaitForFrame(s, kGreen)) << after << ": the playing file stays on screen";
    };

    ScreenRecord r;
    r.name = QStringLiteral("Screen 1");
    r.color = wipeColor;
    r.wipe = true;
    r.left = 0;
    r.top = 0;
    r.width = 320;
    r.height = 240;
    s->ApplyScreen(r);
    ASSERT_TRUE(log->WaitFor("RESIZE:Screen 1 X:0 Y:0 W:320 H:240"));
    settle();
    EXPECT_EQ(s->Surface()->Geometry(), QRect(0, 0, 320, 240));
    expectSlotOneOnTop("resize");

    s->Post(stationmsg::LeaveKiosk);
    settle();
    EXPECT_FALSE(s->Surface()->State().kiosk);
    expectSlotOneOnTop("leaving kiosk mode");
}

// The slot that faded out is stopped when its fade ends and closes a moment
// later; a fadeto in that moment (a script's fadeto right after WAIT FADER)
// waits for the slot to close, then fades to its file. Without the wait the
// file is refused and the cross-fade runs on towards nothing.
TEST_F(StationTest, FadeToASlotStillClosingWaitsForItToClose) {
    const QString green = Clip(clips::Green1s());
    const QString red = Clip(clips::Red2s());
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 3, 60));
    // A fade that would take minutes; its end is posted here instead, with
    // the next fadeto right behind it in the station's queue.
    s->FadeTo(green, 0, 0, 100, true, 0, 1, 1000);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().idleState == player::Started; }));
    s->Post(fadermsg::CrossFadeDone);
    s->FadeTo(red, 0, 0, 100, true, 0, 255, 1);
    // Slot 0 closed and then took the red file, and the second fade went to it.
    ASSERT_TRUE(WaitForFrame(s, kRed, 0, 59, 4000)) << log->Texts().join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return s->Status().playFile == "red-2s.mp4"; }, 3000));
    EXPECT_EQ(s->Status().activeSlot, 0);
    EXPECT_EQ(log->Count("MODE:0"), 3);  // blue, green, red: none refused
    EXPECT_EQ(s->Surface()->Stacking(), stacking::SlotZeroOnTop);
    EXPECT_EQ(s->Surface()->LayerAlpha(0), 255);
}
