// The console's responsiveness while the Video Control tab shows a playing
// screen: a 10 ms timer on the GUI thread, its lateness per tick (p50, p99,
// max) with two screens playing and the tab visible (refreshing every
// 250 ms), against the same timer with the same console and no screen
// playing, measured in the same run. The goal: p99 under 20 ms.
// Run from the build tree: ./tabs_bench [seconds per run, default 10].
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/ScreenSurface.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/MediaClips.h"
#include "support/Wait.h"
#include "ui/MainWindow.h"

namespace {
constexpr int kIntervalMs = 10;

struct Lateness {
    double p50 = 0, p99 = 0, max = 0;
    size_t ticks = 0;
};

// Runs the 10 ms timer for `seconds` and returns how late each tick came
// after the one before (beyond the interval), in milliseconds.
Lateness MeasureTimer(int seconds) {
    std::vector<double> late;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kIntervalMs);
    qint64 last = -1;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            late.push_back(std::max(0.0, (now - last) / 1e6 - kIntervalMs));
        last = now;
    });
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    loop.exec();
    std::sort(late.begin(), late.end());
    Lateness r;
    r.ticks = late.size();
    if (late.empty())
        return r;
    r.p50 = late[late.size() / 2];
    r.p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    r.max = late.back();
    return r;
}

PlayStation* AddStation(int index) {
    ScreenRecord r{QStringLiteral("Screen %1").arg(index + 1),
                   "",
                   QColor(0, 0, 0),
                   true,
                   index * 640,
                   0,
                   640,
                   360};
    StationRef ref = app::AdoptStation(new PlayStation(r.name, index));
    PlayStation* s = ref.get();
    s->Start();
    s->ApplyScreen(r);
    app::screens[index] = r;
    app::AppendStation(std::move(ref));
    app::screenCount.store(index + 1);
    testwait::Until([&] { return s->Surface()->Geometry().width() == 640; }, 3000);
    return s;
}

void Print(const char* what, const Lateness& l) {
    std::printf("%-34s ticks %6zu  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms\n", what, l.ticks,
                l.p50, l.p99, l.max);
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILVANE_NONINTERACTIVE", "1", 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (!InitMediaFramework())
        return 1;
    QString error;
    const QString clip = clips::Ensure(clips::Big(640, 360, 10), &error);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "cannot make the clip: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
    app::settings = &settings;
    app::productName = app::internalName = "Quilvane";
    app::EditConfig([&](AppSettings& c) { c.scriptPath = c.videoPath = c.imagePath = dir.path(); });
    PlayStation* stations[2] = {AddStation(0), AddStation(1)};
    auto* log = new LogWindow;
    auto* window = new MainWindow(log);
    window->SetQuitAction([] {});
    PostMainWindow(code::StationsReady);
    testwait::Until([&] { return window->isVisible(); }, 10000);
    window->findChild<QTabWidget*>("TabWidget")->setCurrentIndex(0);
    testwait::Pump(500);

    const Lateness idle = MeasureTimer(seconds);
    for (PlayStation* s : stations) s->Play(clip, 0, 0, 0, true, 0);
    testwait::Until(
        [&] { return stations[0]->Status().isPlaying && stations[1]->Status().isPlaying; }, 10000);
    testwait::Pump(500);
    const Lateness playing = MeasureTimer(seconds);
    std::printf("10 ms GUI timer, %d s per run, Video Control tab shown:\n", seconds);
    Print("baseline (no screen playing)", idle);
    Print("two screens playing 640x360", playing);
    std::printf("p99 against the baseline: %+.2f ms; goal p99 < 20 ms: %s\n",
                playing.p99 - idle.p99, playing.p99 < 20.0 ? "met" : "NOT met");

    for (PlayStation* s : stations) s->Stop(10000, msg::Close);
    delete window;
    delete log;
    app::TakeAllStations();  // frees the stopped stations
    app::settings = nullptr;
    return 0;
}
