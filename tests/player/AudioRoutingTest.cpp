// Where the sound goes: each screen's file plays on the screen's own audio
// sink of a private PulseAudio server with two null sinks, recorded from the
// sinks' monitors. Sound that cannot go where it should never costs the
// picture: a sink name that names no device plays on the default sink, and a
// server that goes away mid-file leaves the file playing to its end.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdlib>

#include "StationFixture.h"
#include "support/PulseServer.h"
#include "support/SinkRecorder.h"

namespace {
const QList<int> kTones = {440, 660, 880, 1000};
const QColor kRed = clips::Red2s().colour;
const QColor kBlue = clips::Blue3s().colour;

class AudioRoutingTest : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        server = std::make_unique<PulseServer>(
            QList<PulseServer::Sink>{{"speakers_a", "SpeakersA"}, {"speakers_b", "SpeakersB"}});
        ASSERT_TRUE(server->Start()) << "pulseaudio did not come up";
        server->UseInProcess();
    }
    void TearDown() override {
        StationTest::TearDown();
        unsetenv("PULSE_SERVER");
        server.reset();
    }
    QByteArray Record(const QString& sink, int ms) {
        return sinkrec::Record(server->ServerAddress(), sink, ms);
    }
    std::unique_ptr<PulseServer> server;
};
}  // namespace

TEST_F(AudioRoutingTest, EachScreenSoundsOnlyOnItsOwnSink) {
    PlayStation* one = AddStation("speakers_a");
    PlayStation* two = AddStation("speakers_b");
    PlayNow(one, Clip(clips::Red2s()), 0, 0, 100, true);    // 440 Hz
    PlayNow(two, Clip(clips::Green1s()), 0, 0, 100, true);  // 1000 Hz
    ASSERT_TRUE(WaitUntil([&] { return one->Status().isPlaying && two->Status().isPlaying; }));
    // The shares are measured over recordings in which both sinks carry
    // sound: the streams start on the sound server a little after the status
    // says playing, and in the slower sanitizer builds the sound can still
    // drop out for a moment while the decoders catch up.
    QByteArray a, b;
    ASSERT_TRUE(WaitUntil(
        [&] {
            a = Record("speakers_a", 700);
            b = Record("speakers_b", 700);
            return sinkrec::DominantFrequency(a, kTones) != 0 &&
                   sinkrec::DominantFrequency(b, kTones) != 0;
        },
        15000));
    double shareA = 0, shareB = 0;
    EXPECT_EQ(sinkrec::DominantFrequency(a, kTones, &shareA), 440);
    EXPECT_EQ(sinkrec::DominantFrequency(b, kTones, &shareB), 1000);
    // Each sink carries its own tone and next to nothing of the other's.
    EXPECT_GT(shareA, 0.9);
    EXPECT_GT(shareB, 0.9);

    // Volume 0 silences screen 1 only.
    one->Post(stationmsg::Volume, 0);
    ASSERT_TRUE(WaitUntil([&] { return one->Status().volume == 0u; }));
    Pump(300);
    EXPECT_EQ(sinkrec::DominantFrequency(Record("speakers_a", 400), kTones), 0);
    EXPECT_EQ(sinkrec::DominantFrequency(Record("speakers_b", 400), kTones), 1000);
}

TEST_F(AudioRoutingTest, UnknownSinkPlaysOnTheDefaultSinkWithAWarning) {
    PlayStation* s = AddStation("no_such_sink");
    PlayNow(s, Clip(clips::Red2s()), 0, 0, 100, true);  // 440 Hz
    ASSERT_TRUE(WaitForFrame(s, kRed, 5));
    Pump(200);
    double share = 0;
    // The server's default sink is the first one it loaded.
    EXPECT_EQ(sinkrec::DominantFrequency(Record("speakers_a", 600), kTones, &share), 440);
    EXPECT_GT(share, 0.9);
    EXPECT_EQ(log->Lines().filter(QRegularExpression(
                  "^WARN\\|Audio output no_such_sink does not exist: playing on the default "
                  "output<Screen 1 Video 1>$")).size(),
              1)
        << log->Lines().join('\n').toStdString();
    EXPECT_EQ(log->Count("FAIL STATE"), 0);
}

TEST_F(AudioRoutingTest, ServerGoneMidFileLeavesThePictureToTheEnd) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Blue3s()));
    ASSERT_TRUE(WaitForFrame(s, kBlue, 15, 40));
    server->Kill();
    // The picture goes on past the moment the sound died, to the end, and
    // the end is the usual one: event VIDEO, the screen wiped.
    EXPECT_TRUE(WaitForFrame(s, kBlue, 70, 89, 4000)) << log->Texts().join('\n').toStdString();
    ASSERT_TRUE(log->WaitFor("EVENT 2 1", 4000)) << log->Texts().join('\n').toStdString();
    EXPECT_EQ(log->Count("FAIL STATE"), 0);
    const QStringList warnings =
        log->Lines().filter(QRegularExpression("^WARN\\|Audio output \\(default\\) failed \\(.+\\): "
                                               "playing without sound<Screen 1 Video 1>$"));
    EXPECT_EQ(warnings.size(), 1) << log->Lines().join('\n').toStdString();
}

// A file without pictures has a clock that runs with the time. The sound
// server takes sound in large blocks (a null sink in blocks of about two
// seconds), so the position of the sound output itself stands still for a
// second or more and then jumps; the station's clock does not.
TEST_F(AudioRoutingTest, AFileWithoutPicturesHasAClockThatRuns) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Tone3s()));
    ASSERT_TRUE(WaitUntil([&] { return s->Status().isPlaying; }));
    EXPECT_TRUE(WaitUntil([&] { return s->GetLength() > 0; }, 2000));
    EXPECT_NEAR(static_cast<double>(s->GetLength()), 3.0 * kSecond, 0.1 * kSecond);
    const player::Time first = s->GetPosition();
    QElapsedTimer t;
    t.start();
    player::Time last = first;
    int moved = 0;
    for (int i = 0; i < 10; ++i) {
        Pump(100);
        const player::Time now = s->GetPosition();
        moved += now > last ? 1 : 0;
        last = now;
    }
    EXPECT_EQ(moved, 10) << "the clock stood still";
    // 100 ns units against wall-clock milliseconds, with slack for a slow machine.
    EXPECT_NEAR(static_cast<double>(last - first), t.elapsed() * 10000.0, 0.25 * kSecond);
    EXPECT_TRUE(log->WaitFor("EVENT 2 1", 4000));
}
