/*
 * Runs the station test fixture. Each test gets a fresh log capture, while the media framework is
 * set up once per suite. AddStation builds a screen record, wraps a new PlayStation in a
 * reference, starts it and applies the screen, then hands the reference to the station table and
 * keeps only a raw pointer. TearDown stops and closes each of those stations before taking them
 * out of the table. The screen checks grab the station's surface and read either its frame mark or
 * a pixel colour, and the waits pump events through testwait.
 */
#include "StationFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/ScreenSurface.h"
#include "playback/StationTable.h"
#include "support/Wait.h"

void StationTest::SetUpTestSuite() {
    ASSERT_TRUE(InitMediaFramework());
}

void StationTest::SetUp() {
    log = std::make_unique<LogCapture>();
}

void StationTest::TearDown() {
    for (PlayStation* s : stations) {
        s->Stop();  // leaves its sync group
        // The plain Stop comes first so the station has left its group before this Stop closes it,
        // with a 10000 ms limit.
        s->Stop(10000, msg::Close);
    }
    app::TakeAllStations();  // each station is freed with its last reference
    stations.clear();
    // Pumps 20 ms of events before the log capture is reset.
    Pump(20);
    log.reset();
}

PlayStation* StationTest::AddStation(const QString& audio, QColor wipe) {
    const int index = static_cast<int>(stations.size());
    ScreenRecord r;
    r.name = QStringLiteral("Screen %1").arg(index + 1);
    r.audio = audio;
    r.color = wipe;
    r.wipe = true;
    // Screens sit side by side: station 0 at x 0, station 1 at x 160.
    r.left = index * 160;
    r.top = 0;
    r.width = 160;
    r.height = 120;
    wipeColor = wipe;
    // The reference owns the station until AppendStation takes it, and the raw pointer stays
    // usable while the table holds it.
    StationRef ref = app::AdoptStation(new PlayStation(r.name, index));
    PlayStation* station = ref.get();
    station->Start();
    station->ApplyScreen(r);
    app::AppendStation(std::move(ref));
    stations.push_back(station);
    // Waits until the applied 160-pixel width shows on the surface, so screen checks do not read a
    // surface that has not yet been resized.
    EXPECT_TRUE(WaitUntil([&] { return station->Surface()->Geometry().width() == 160; }));
    return station;
}

QString StationTest::Clip(const ClipSpec& spec) {
    QString error;
    QString path = clips::Ensure(spec, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

bool StationTest::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    return testwait::Until(done, timeoutMs);
}

void StationTest::Pump(int ms) {
    testwait::Pump(ms);
}

FrameMark StationTest::Shown(PlayStation* station) {
    return clips::ReadFrame(station->Surface()->Grab());
}

QColor StationTest::Centre(PlayStation* station) {
    QImage image = station->Surface()->Grab();
    // Samples the pixel at half width and three-quarter height, which is (80, 90) on a 160x120
    // screen. A null grab gives an invalid QColor.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, 3 * image.height() / 4);
}

bool StationTest::WaitForFrame(PlayStation* station, const QColor& colour, int low, int high,
                               int timeoutMs) {
    return WaitUntil(
        [&] {
            FrameMark m = Shown(station);
            // A frame counts only when its mark is valid, its colour is near the one asked for and
            // its number is within [low, high].
            return m.valid && clips::Near(m.colour, colour) && m.number >= low && m.number <= high;
        },
        timeoutMs);
}

void StationTest::PlayNow(PlayStation* station, const QString& file, player::Time start,
                          player::Time end, uint32_t volume, bool loop, int sync) {
    station->Stop();
    station->Play(file, start, end, volume, loop, sync);
}
