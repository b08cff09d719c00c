// Where the sound goes: each screen's file plays on the screen's own audio
// sink of a private PulseAudio server with two null sinks, recorded from the
// sinks' monitors; a sink name that names no device fails the file.
#include <QRegularExpression>
#include <cstdlib>

#include "StationFixture.h"
#include "support/PulseServer.h"
#include "support/SinkRecorder.h"

namespace {
const QList<int> kTones = {440, 660, 880, 1000};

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

TEST_F(AudioRoutingTest, UnknownSinkFailsTheFileAndIsLogged) {
    PlayStation* s = AddStation("no_such_sink");
    PlayNow(s, Clip(clips::Red2s()));
    ASSERT_TRUE(log->WaitFor("FAIL STATE[0]:0 STATE[1]:0", 5000))
        << log->Texts().join('\n').toStdString();
    const QStringList lines = log->Lines();
    EXPECT_GE(lines.indexOf(QRegularExpression("^WARN\\|Error 0x[0-9A-F]{8} setting audio "
                                               "endpoint\\(no_such_sink\\)<Screen 1 Video 1>$")),
              0)
        << lines.join('\n').toStdString();
    EXPECT_TRUE(s->Status().isClosed);
    EXPECT_EQ(sinkrec::DominantFrequency(Record("speakers_a", 300), kTones), 0);
}
