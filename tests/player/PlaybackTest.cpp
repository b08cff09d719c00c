// One station playing real files: what its screen shows, what its status
// says and what it logs and raises, for the single-slot operations.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <memory>

#include "StationFixture.h"
#include "platform/ScreenSurface.h"

namespace {
const QColor kRed = clips::Red2s().colour;
const QColor kGreen = clips::Green1s().colour;
const QColor kBlue = clips::Blue3s().colour;
}  // namespace

TEST_F(StationTest, PlaysAFileShowsItsFramesAndWipesAtTheEnd) {
    const QString red = Clip(clips::Red2s());
    PlayStation* s = AddStation();
    PlayNow(s, red);
    ASSERT_TRUE(WaitForFrame(s, kRed, 1, 40));
    // The status is published after the station has handled the player's
    // report, which may come after the first frames are on the screen.
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPlaying; }));
    StationStatus st = s->Status();
    EXPECT_EQ(st.playFile, "red-2s.mp4");
    EXPECT_TRUE(st.isPlaying);
    EXPECT_FALSE(st.isClosed);
    EXPECT_NEAR(static_cast<double>(st.length), 2.0 * kSecond, 0.1 * kSecond);
    EXPECT_GT(st.position, 0);
    EXPECT_EQ(log->Count(QStringLiteral("PlayVideoFile()<Screen 1 Video 1> FILE:%1 AUDIO:(default) "
                                        "POS:0 END:0 VOL:100 LOOP:0 MODE:0")
                             .arg(red)),
              1);
    // Frames advance while it plays.
    const int first = Shown(s).number;
    ASSERT_TRUE(WaitForFrame(s, kRed, first + 5, 59));

    // At the end: event VIDEO for screen 1, the player closed, the wipe colour shown.
    ASSERT_TRUE(log->WaitFor("EVENT 2 1", 4000));
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isClosed; }));
    // The station logs the close before it wipes the layer.
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), wipeColor, 4); }));
    EXPECT_EQ(s->Status().playFile, "");
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->GetLength(), 0);
}

TEST_F(StationTest, PauseHoldsThePictureAndResumeGoesOn) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 5, 60));
    s->Post(stationmsg::Pause);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPaused; }));
    Pump(100);
    const FrameMark held = Shown(s);
    const player::Time at = s->GetPosition();
    Pump(400);
    EXPECT_EQ(Shown(s).number, held.number);
    EXPECT_EQ(s->GetPosition(), at);
    EXPECT_EQ(s->Status().playFile, "blue-3s.mp4");  // a paused file is still on air

    s->Post(stationmsg::Resume);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPlaying; }));
    EXPECT_TRUE(WaitForFrame(s, kBlue, held.number + 3, 89));
    EXPECT_GT(s->GetPosition(), at);
}

TEST_F(StationTest, PositionPolledWithoutPauseKeepsUpWithPlayback) {
    // A controller polling status in a tight loop must see time go on: an
    // answer reused between polls may only be a moment old.
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 3, 40));
    const player::Time first = s->GetPosition();
    QElapsedTimer t;
    t.start();
    player::Time last = first;
    long polls = 0;
    while (t.elapsed() < 400) {
        const player::Time now = s->GetPosition();
        EXPECT_GE(now, last) << "position went back during plain playback";
        last = now;
        ++polls;
    }
    EXPECT_GT(polls, 1000);
    // 400 ms of wall time, in 100 ns units; some slack for a slow machine.
    EXPECT_GE(last - first, 3000000) << first << " -> " << last;
    EXPECT_LE(last - first, 4500000) << first << " -> " << last;
}

TEST_F(StationTest, FramesThatCameTooLateAreCountedAndLoggedAtClose) {
    PlayStation* s = AddStation();
    // A screen that takes 100 ms per frame cannot keep up with 30 frames a second.
    // (Shared: a change that is being observed may finish after the observer is gone.)
    auto painted = std::make_shared<std::atomic<int>>(0);
    s->Surface()->SetChangeObserver([painted] {
        QThread::msleep(100);
        painted->fetch_add(1);
    });
    PlayNow(s, Clip(clips::Blue3s()));
    // 1.2 s of playing at that pace, however long the file takes to open.
    ASSERT_TRUE(WaitUntil([&] { return painted->load() >= 12; }, 10000));
    s->Surface()->SetChangeObserver(nullptr);
    s->Stop();
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isClosed; }, 5000));
    static const QRegularExpression kLine(
        "^Screen 1 Video 1 dropped (\\d+) video frames that came too late$");
    int dropped = 0;
    for (const QString& text : log->Texts())
        if (const QRegularExpressionMatch m = kLine.match(text); m.hasMatch())
            dropped = m.captured(1).toInt();
    EXPECT_GE(dropped, 10) << log->Texts().join('\n').toStdString();
}

TEST_F(StationTest, SeekJumpsRestartGoesBackAndSeeksBeyondTheEndAreIgnored) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 1, 30));
    // Seek to 2 s: frame 60 onwards.
    const player::Time to = 2 * kSecond;
    s->Post(stationmsg::Seek, static_cast<uint32_t>(to), static_cast<intptr_t>(to >> 32));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 60, 75, 2000));
    // Restart: back to the first frames.
    s->Post(stationmsg::Restart);
    ASSERT_TRUE(WaitForFrame(s, kBlue, 0, 12, 2000));
    // Positions at or beyond the duration change nothing.
    for (player::Time beyond : {3 * kSecond, 10 * kSecond}) {
        const int before = Shown(s).number;
        s->Post(stationmsg::Seek, static_cast<uint32_t>(beyond),
                static_cast<intptr_t>(beyond >> 32));
        Pump(150);
        const FrameMark now = Shown(s);
        EXPECT_TRUE(now.valid);
        EXPECT_GE(now.number, before) << "a seek beyond the end moved the picture";
        EXPECT_LT(now.number, before + 15);
        EXPECT_TRUE(s->Status().isPlaying);
    }
}

// A pause that comes while a seek or a restart is still prerolling holds
// the picture where that start lands; a resume plays from there to the end,
// which comes as usual. (Lost, the pause left the file playing while the
// status said paused, and its end went unnoticed: no VIDEO event, a slot
// that never freed.)
struct PrerollPauseCase {
    const char* name;
    uint32_t request;        // seek or restart
    player::Time to;         // where a seek goes
    int heldLow, heldHigh;   // the frame held
};

class PrerollPauseTest : public StationTest,
                         public ::testing::WithParamInterface<PrerollPauseCase> {};

TEST_P(PrerollPauseTest, HoldsWhereTheStartLandsAndResumesToTheEnd) {
    const PrerollPauseCase& c = GetParam();
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 20, 50));
    // Both requests in the station's queue at once: the pause is handled
    // before the start's preroll can have come back.
    s->Post(c.request, static_cast<uint32_t>(c.to), static_cast<intptr_t>(c.to >> 32));
    s->Post(stationmsg::Pause);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPaused; }));
    ASSERT_TRUE(WaitForFrame(s, kBlue, c.heldLow, c.heldHigh, 2000)) << Shown(s).number;
    const int held = Shown(s).number;
    const player::Time at = s->GetPosition();
    Pump(500);
    EXPECT_EQ(Shown(s).number, held) << "the picture went on while paused";
    EXPECT_EQ(s->GetPosition(), at);
    EXPECT_TRUE(s->Status().isPaused);

    s->Post(stationmsg::Resume);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isClosed; }, 5000));
    EXPECT_TRUE(log->WaitFor("EVENT 2 1", 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PrerollPauseTest,
    ::testing::Values(PrerollPauseCase{"Seek", stationmsg::Seek, 2 * kSecond, 59, 62},
                      PrerollPauseCase{"Restart", stationmsg::Restart, 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct SegmentCase {
    const char* name;
    player::Time start, end;
    int firstLow, firstHigh;  // first frame shown
    int lastLow, lastHigh;    // last frame shown
    player::Time length;
};

class SegmentTest : public StationTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentTest, PlaysTheSegmentThenEnds) {
    const SegmentCase& c = GetParam();
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()), c.start, c.end);
    ASSERT_TRUE(WaitForFrame(s, kBlue, 0, 255)) << log->Texts().join('\n').toStdString();
    const int first = Shown(s).number;
    EXPECT_GE(first, c.firstLow);
    EXPECT_LE(first, c.firstHigh);
    // The picture comes from the streaming thread; the station publishes
    // the length on its own thread, a moment later under load.
    EXPECT_TRUE(WaitUntil([&] { return s->GetLength() > 0; }, 2000));
    EXPECT_NEAR(static_cast<double>(s->GetLength()), static_cast<double>(c.length), 0.1 * kSecond);
    int last = first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            FrameMark m = Shown(s);
            if (m.valid)
                last = m.number;
            return s->Status().isClosed;
        },
        5000));
    EXPECT_GE(last, c.lastLow);
    EXPECT_LE(last, c.lastHigh);
    // The line reaches the capture by a queued call: it may trail the status.
    EXPECT_TRUE(log->WaitFor("EVENT 2 1", 1000));
    EXPECT_EQ(log->Count("EVENT 2 1"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentTest,
    ::testing::Values(SegmentCase{"StartAndEnd", kSecond, kSecond * 3 / 2, 29, 33, 40, 46,
                                  kSecond / 2},
                      SegmentCase{"StartOnly", 2 * kSecond, 0, 59, 63, 85, 89, kSecond},
                      // An end not after the start plays to the natural end.
                      SegmentCase{"EndBeforeStart", 2 * kSecond, kSecond, 59, 63, 85, 89, kSecond}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationTest, StopWipesTheScreenWithoutTheVideoEvent) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 3, 60));
    s->Stop();
    ASSERT_TRUE(log->WaitFor("STOP STATE[0]:0 STATE[1]:0", 3000));
    EXPECT_EQ(log->Count("Stop()<Screen 1 Video 1>"), 1);
    EXPECT_TRUE(s->Status().isClosed);
    // The station logs the close before it wipes the layer.
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), wipeColor, 4); }));
    Pump(100);
    EXPECT_EQ(log->Count("EVENT 2 1"), 0);
}

TEST_F(StationTest, PlayWhilePlayingStartsTheNewFileAfterTheOldClosed) {
    PlayStation* s = AddStation();
    const QString green = Clip(clips::Green1s());
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 3, 60));
    PlayNow(s, green);
    ASSERT_TRUE(WaitForFrame(s, kGreen, 0, 29));
    EXPECT_TRUE(WaitUntil([&] { return s->Status().playFile == "green-1s.mp4"; }));
    const QStringList lines = log->Texts();
    const auto stop = lines.indexOf(QRegularExpression("^STOP STATE.*"));
    const auto open = lines.indexOf(QRegularExpression("^PlayVideoFile.*green-1s.*"));
    ASSERT_GE(stop, 0);
    ASSERT_GE(open, 0);
    EXPECT_LT(stop, open) << "the new file was opened before the old one closed";
    EXPECT_EQ(log->Count("EVENT 2 1"), 0);
}

TEST_F(StationTest, AudioOnlyFilePlaysWithoutPicture) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::ToneOnly()));
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPlaying; }));
    EXPECT_EQ(s->Status().playFile, "tone-only.mp4");
    EXPECT_NEAR(static_cast<double>(s->GetLength()), 1.0 * kSecond, 0.1 * kSecond);
    EXPECT_TRUE(clips::Near(Centre(s), wipeColor, 4));
    EXPECT_FALSE(Shown(s).valid);
    ASSERT_TRUE(log->WaitFor("EVENT 2 1", 4000));
}

TEST_F(StationTest, LoopingFileRestartsWithoutAReport) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Green1s()), 0, 0, 100, true);
    ASSERT_TRUE(WaitForFrame(s, kGreen, 20, 29, 3000));
    // After the end it goes on from the beginning without a pause or report.
    ASSERT_TRUE(WaitForFrame(s, kGreen, 0, 8, 2000));
    ASSERT_TRUE(WaitForFrame(s, kGreen, 20, 29, 2000));
    ASSERT_TRUE(WaitForFrame(s, kGreen, 0, 8, 2000));
    EXPECT_TRUE(s->Status().isPlaying);
    EXPECT_TRUE(s->Status().loop);
    EXPECT_EQ(log->Count("EVENT 2"), 0);
    EXPECT_EQ(log->Count("STATE[0]"), 0);
}

TEST_F(StationTest, VolumeIsKeptWhenOutOfRange) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()), 0, 0, 80);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPlaying; }));
    EXPECT_EQ(s->Status().volume, 80u);
    s->Post(stationmsg::Volume, 50);
    ASSERT_TRUE(WaitUntil([&] { return s->Status().volume == 50u; }));
    s->Post(stationmsg::Volume, 150);
    ASSERT_TRUE(log->WaitFor("Error 0x80070057 calling SetChannelVolume(0)<Screen 1 Video 1>"));
    Pump(50);
    EXPECT_EQ(s->Status().volume, 50u);
}

TEST_F(StationTest, AFileThatNeverOpensIsGivenUpAfterTheLimit) {
    // Nobody hands this player its session's events, as when the pipeline
    // loses a demuxer's error: it would wait for ever without the limit.
    VideoPlayer lost(nullptr, nullptr, "Lost Video", 0);
    const QString file = Clip(clips::Red2s());
    ASSERT_EQ(lost.PlayVideoFile(file, QString(), 0, 0, 100, false, player::Normal), 0u);
    const int64_t now = player::SteadyMs();
    EXPECT_TRUE(lost.CheckOpening(now + 9000, 10000)) << "within the limit it waits";
    EXPECT_EQ(lost.State(), player::OpenPending);
    EXPECT_FALSE(lost.CheckOpening(now + 10001, 10000));
    EXPECT_EQ(lost.State(), player::Closed);
    EXPECT_TRUE(log->WaitFor("did not open within 10000 ms<Lost Video>"));
    EXPECT_TRUE(log->WaitFor(
        QString("Error 0xA0000004 detected in OpenMediaSource(%1)<Lost Video>").arg(file)));
    EXPECT_FALSE(lost.CheckOpening(now + 20000, 10000)) << "a closed player has nothing to give up";
}

class BrokenFileTest : public StationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BrokenFileTest, FailsWithTheReportAndTheNextRequestPlays) {
    const QString kind = GetParam();
    const QString path =
        kind == "missing.mp4" ? clips::CacheDir() + "/missing.mp4" : clips::BrokenFile(kind);
    ASSERT_FALSE(path.isEmpty());
    PlayStation* s = AddStation();
    const QString red = Clip(clips::Red2s());
    PlayNow(s, path);
    // Normally at once; a demuxer error lost inside the pipeline is caught
    // by the opening limit.
    ASSERT_TRUE(log->WaitFor("FAIL STATE[0]:0 STATE[1]:0",
                             static_cast<int>(PlayStation::OpenLimit()) + 5000))
        << log->Texts().join('\n').toStdString();
    const QRegularExpression error(
        QStringLiteral("^Error 0x[0-9A-F]{8} detected in \\w+\\(%1\\)<Screen 1 Video 1>$")
            .arg(QRegularExpression::escape(path)));
    EXPECT_GE(log->Texts().indexOf(error), 0) << log->Texts().join('\n').toStdString();
    EXPECT_TRUE(s->Status().isClosed);
    EXPECT_EQ(log->Count("EVENT 2 1"), 0);

    PlayNow(s, red);
    EXPECT_TRUE(WaitForFrame(s, kRed, 0, 59));
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         ::testing::Values("missing.mp4", "zero-byte.mp4", "text.mp4",
                                           "corrupt.mp4"),
                         [](const auto& info) {
                             QString n = QString(info.param).section('.', 0, 0).remove('-');
                             return n.toStdString();
                         });

TEST_F(StationTest, WipePaintsTheScreenUntilTheNextFrame) {
    PlayStation* s = AddStation();
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), wipeColor, 4); }));
    const QColor orange(250, 140, 10);
    s->Post(stationmsg::Wipe, 1, static_cast<intptr_t>(orange.rgba()));
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), orange, 4); }));
    // A file's frames replace the wipe.
    PlayNow(s, Clip(clips::Green1s()));
    EXPECT_TRUE(WaitForFrame(s, kGreen, 0, 29));
}
