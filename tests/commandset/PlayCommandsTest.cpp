// play, queue and fadeto: exact replies and log lines, and what the screen
// then plays (its status and its picture).

#include <QRegularExpression>

#include "playback/FaderThread.h"
#include "tests/commandset/CommandFixture.h"

namespace {
using testenv::WaitUntil;

TEST_F(CommandSetTest, PlayRepliesWithItsValuesAndPlaysOnTheNamedScreen) {
    // No fixed screen is given, so the system engine plays the file on the screen named by
    // screen=2.
    const Outcome o = Run("play intro.mp4 volume=50 loop=1 screen=2");
    EXPECT_EQ(o.replies, QStringList{"[OK] play {intro.mp4} screen=2 volume=50 loop=1 sync=0"});
    EXPECT_EQ(o.handling, QStringList{"Handling Play(Screen=2 File=" + Media("Video/intro.mp4") +
                                      " Volume=50 Loop=1 Sync=0)"});
    // The "Handling" line comes before the reply.
    EXPECT_TRUE(o.handlingFirst);
    ASSERT_TRUE(testenv::WaitForClip(Screen(2), colours::kIntro));
    ASSERT_TRUE(WaitUntil([&] { return Screen(2)->Status().isPlaying; }));
    const StationStatus s = Screen(2)->Status();
    EXPECT_EQ(s.playFile, "intro.mp4");
    EXPECT_EQ(s.volume, 50u);
    EXPECT_TRUE(s.loop);
    // Screen 1 stays closed because the command went to screen 2 only.
    EXPECT_TRUE(Screen(1)->Status().isClosed);

    const QString status = Reply("status screen=2");
    // The pattern accepts any elapsed time from 0 to 9 seconds with hundredths below 30, plus the
    // volume and loop set by play.
    EXPECT_TRUE(QRegularExpression(R"(^\[STATUS\] SCREEN=2 FILE=\{intro\.mp4\} NEXT=\{\} )"
                                   R"(TIME=00:00:0[0-9]\.[0-2][0-9] VOLUME=50 LOOP=1 SYNC=0$)")
                    .match(status)
                    .hasMatch())
        << status.toStdString();
}

TEST_F(CommandSetTest, SyncGroupsUpTo32AreAcceptedAndNegativeOnesMeanNone) {
    const struct {
        const char* line;
        const char* reply;
        int group;  // the station's group afterwards
    } rows[] = {
        {"play red.mp4 sync=32", "[OK] play {red.mp4} screen=1 volume=100 loop=0 sync=32", 32},
        {"play red.mp4 sync=-4", "[OK] play {red.mp4} screen=1 volume=100 loop=0 sync=-4", 0},
        {"play red.mp4 sync=7x", "[OK] play {red.mp4} screen=1 volume=100 loop=0 sync=7", 7},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Reply(row.line, 1), row.reply);
        EXPECT_EQ(Screen(1)->SyncGroup(), row.group) << row.line;
        // A group of one member starts at once.
        EXPECT_TRUE(WaitUntil([&] { return Screen(1)->Status().isPlaying; })) << row.line;
        // The status line reports the same group as SYNC.
        EXPECT_TRUE(Reply("status", 1).endsWith(QStringLiteral(" SYNC=%1").arg(row.group)));
    }
    EXPECT_EQ(Reply("stop", 1), "[OK] stop screen=1");
    EXPECT_EQ(Screen(1)->SyncGroup(), 0);  // stop leaves the group
}

TEST_F(CommandSetTest, StartAndEndPlayASegment) {
    // The reply does not echo start and end.
    const Outcome o = Run("play blue.mp4 start=0:1:0 end=0:2:0", 1);
    EXPECT_EQ(o.replies, QStringList{"[OK] play {blue.mp4} screen=1 volume=100 loop=0 sync=0"});
    ASSERT_TRUE(testenv::WaitForClip(Screen(1), colours::kBlue));
    // The first frame seen is frame 28 or later, so playback did not begin at the file's start.
    EXPECT_GE(testenv::Frame(Screen(1)).number, 28);  // from 1 s on
    // The station publishes the length on its own thread, just after the picture.
    EXPECT_TRUE(WaitUntil([&] { return Screen(1)->GetLength() > 0; }, 2000));
    // The reported length must lie within a tenth of 1e7.
    EXPECT_NEAR(static_cast<double>(Screen(1)->GetLength()), 1e7, 1e6);
    ASSERT_TRUE(log->WaitFor("EVENT 2 1", 3000));  // ends after the segment, before the file
}

// Names leading out of the video folder resolve as plain paths do, and the
// log line names the file actually opened.
TEST_F(CommandSetTest, FileNamesOutsideTheFolderShowTheFullPathOpened) {
    // The absolute path of red.mp4 is the third row's name.
    const QByteArray absolute = Media("Video/red.mp4").toUtf8();
    const struct {
        QByteArray name;
        QString opened;
    } rows[] = {
        {"../outside.mp4", Media("outside.mp4")},
        {"sub/../intro.mp4", Media("Video/intro.mp4")},
        {absolute, Media("Video/red.mp4")},
    };
    // Each reply echoes the name as written. The "Handling" line gives the path that was resolved,
    // for example "../outside.mp4" becomes the root's outside.mp4.
    for (const auto& row : rows) {
        const Outcome o = Run("queue " + row.name, 2);
        EXPECT_EQ(o.replies,
                  QStringList{"[OK] queue {" + row.name + "} screen=2 volume=100 loop=0"});
        EXPECT_EQ(o.handling, QStringList{"Handling Queue(Screen=2 File=" + row.opened +
                                          " Volume=100 Loop=0)"});
    }
    const Outcome o = Run("play ../outside.mp4", 2);
    EXPECT_EQ(o.handling, QStringList{"Handling Play(Screen=2 File=" + Media("outside.mp4") +
                                      " Volume=100 Loop=0 Sync=0)"});
    // outside.mp4 was generated from the same clip as intro.mp4, so its picture has the intro
    // colour.
    EXPECT_TRUE(testenv::WaitForClip(Screen(2), colours::kIntro));
}

TEST_F(CommandSetTest, CaptureDevicesAreAcceptedWhenTheNodeExists) {
    const QString device = QStringLiteral("/dev/video0");
    // Without the node the test is skipped rather than failed.
    if (!QFileInfo::exists(device))
        GTEST_SKIP() << "no capture device on this machine";
    const Outcome o = Run("queue " + device.toUtf8(), 1);
    EXPECT_EQ(o.replies, QStringList{"[OK] queue {/dev/video0} screen=1 volume=100 loop=0"});
    EXPECT_EQ(o.handling,
              QStringList{"Handling Queue(Screen=1 File=/dev/video0 Volume=100 Loop=0)"});
}

TEST_F(CommandSetTest, QueueIgnoresSyncAndFollowsThePlayingFile) {
    PlayAndWait(1, "intro.mp4", colours::kIntro);
    // The error rows refuse sync=33 for play, but queue accepts it and does not echo it.
    const Outcome o = Run("queue red.mp4 sync=33 volume=70 loop=1", 1);
    EXPECT_EQ(o.replies, QStringList{"[OK] queue {red.mp4} screen=1 volume=70 loop=1"});
    EXPECT_EQ(o.handling, QStringList{"Handling Queue(Screen=1 File=" + Media("Video/red.mp4") +
                                      " Volume=70 Loop=1)"});
    ASSERT_TRUE(WaitUntil([&] { return Screen(1)->Status().playNext == "red.mp4"; }));
    EXPECT_TRUE(Reply("status", 1).contains("FILE={intro.mp4} NEXT={red.mp4}"));
    // When intro ends the queued file follows: event QUEUE, not VIDEO.
    ASSERT_TRUE(log->WaitFor("EVENT 1 1", 3000));
    ASSERT_TRUE(testenv::WaitForClip(Screen(1), colours::kRed));
    // The queued file starts on the clock at the old one's end; the status
    // follows once the station has swapped its slots.
    ASSERT_TRUE(WaitUntil([&] { return Screen(1)->Status().playFile == "red.mp4"; }));
    const StationStatus s = Screen(1)->Status();
    EXPECT_EQ(s.volume, 70u);
    EXPECT_TRUE(s.loop);
    // The queued file joined no group, so sync=33 had no effect.
    EXPECT_EQ(Screen(1)->SyncGroup(), 0);
    // No "EVENT 2 1" is logged, so playback did not end: the queued file took over.
    EXPECT_EQ(log->Count("EVENT 2 1"), 0);
}

TEST_F(CommandSetTest, FadeToCrossFadesWithItsStepAndDelay) {
    PlayAndWait(1, "intro.mp4", colours::kIntro, "loop=1");
    const Outcome o = Run("fadeto red.mp4 step=51 delay=20 volume=60", 1);
    // Loop is echoed as 0 even though intro.mp4 was looping, because fadeto's defaults apply to
    // options it is not given.
    EXPECT_EQ(o.replies, QStringList{"[OK] fadeto {red.mp4} screen=1 volume=60 loop=0 sync=0 "
                                     "step=51 delay=20"});
    EXPECT_EQ(o.handling, QStringList{"Handling FadeTo(Screen=1 File=" + Media("Video/red.mp4") +
                                      " Volume=60 Loop=0 Sync=0)"});
    ASSERT_TRUE(log->WaitFor("Video fade finished: Screen 1 Fader", 3000));
    ASSERT_TRUE(WaitUntil([&] { return Screen(1)->Status().playFile == "red.mp4"; }));
    EXPECT_TRUE(testenv::WaitForClip(Screen(1), colours::kRed));
    EXPECT_EQ(Screen(1)->Status().volume, 60u);

    // Defaults, and values the station clamps (step 1, delay 1000: one step a second).
    EXPECT_EQ(Reply("fadeto blue.mp4 screen=2"),
              "[OK] fadeto {blue.mp4} screen=2 volume=100 loop=0 sync=0 step=1 delay=10");
    EXPECT_TRUE(WaitUntil([&] { return Screen(2)->Fader()->PulseInterval() == 10; }));
    // step=0 and delay=-5 are echoed as written, while the fader pulse waited for below is 1000.
    EXPECT_EQ(Reply("fadeto intro.mp4 step=0 delay=-5", 1),
              "[OK] fadeto {intro.mp4} screen=1 volume=100 loop=0 sync=0 step=0 delay=-5");
    EXPECT_TRUE(WaitUntil([&] { return Screen(1)->Fader()->PulseInterval() == 1000; }));
}

}  // namespace
