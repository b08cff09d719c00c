// The console's responsiveness while the Video Control tab shows a playing
// screen: a 10 ms timer on the GUI thread, its lateness per tick (p50, p99,
// max) with two screens playing and the tab visible (refreshing every
// 250 ms), against the same timer with the same console and no screen
// playing, measured in the same run. The goal: p99 under 20 ms.
// Run from the build tree: ./tabs_bench [seconds per run, default 10].
#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "GuiTimer.h"
#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/MediaClips.h"
#include "support/Wait.h"
#include "ui/MainWindow.h"

namespace {
using guitimer::Spread;

void Print(const char* what, const Spread& l) {
    std::printf("%-34s ticks %6zu  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms\n", what, l.count,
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
    PlayStation* stations[2] = {guitimer::AddStation(0, 640, 360),
                                guitimer::AddStation(1, 640, 360)};
    auto* log = new LogWindow;
    auto* window = new MainWindow(log);
    window->SetQuitAction([] {});
    PostMainWindow(code::StationsReady);
    testwait::Until([&] { return window->isVisible(); }, 10000);
    window->findChild<QTabWidget*>("TabWidget")->setCurrentIndex(0);
    testwait::Pump(500);

    const Spread idle = guitimer::MeasureLateness(seconds * 1000);
    for (PlayStation* s : stations) s->Play(clip, 0, 0, 0, true, 0);
    testwait::Until(
        [&] { return stations[0]->Status().isPlaying && stations[1]->Status().isPlaying; }, 10000);
    testwait::Pump(500);
    const Spread playing = guitimer::MeasureLateness(seconds * 1000);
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
