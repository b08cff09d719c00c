/*
 * Implements the bench helpers. Summarise sorts the figures and picks p50, p99 and max by index.
 * MeasureLateness runs a precise 10 ms timer in a local event loop and hands each tick's lateness
 * to Summarise. AddStation builds a screen record, starts the station, records it in the global
 * tables, then waits for its surface to take the width.
 */
#include "GuiTimer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "app/Globals.h"
#include "platform/ScreenSurface.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/Wait.h"

namespace guitimer {
Spread Summarise(std::vector<double> ms) {
    Spread s;
    std::sort(ms.begin(), ms.end());
    s.count = ms.size();
    if (ms.empty())
        return s;
    s.p50 = ms[ms.size() / 2];
    // With 100 figures, 100*99/100 = 99 is the last index; the min keeps small counts in range, so
    // 1 figure gives index 0.
    s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    s.max = ms.back();
    return s;
}

Spread MeasureLateness(int ms) {
    std::vector<double> late;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kIntervalMs);
    qint64 last = -1;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The first tick only sets last; an early tick counts as 0 ms late.
        if (last >= 0)
            late.push_back(std::max(0.0, (now - last) / 1e6 - kIntervalMs));
        last = now;
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    loop.exec();
    return Summarise(std::move(late));
}

PlayStation* AddStation(int index, int width, int height) {
    ScreenRecord r{QStringLiteral("Screen %1").arg(index + 1),
                   "",
                   QColor(0, 0, 0),
                   true,
                   index * width,
                   0,
                   width,
                   height};
    StationRef ref = app::AdoptStation(new PlayStation(r.name, index));
    PlayStation* s = ref.get();
    s->Start();
    s->ApplyScreen(r);
    app::screens[index] = r;
    app::AppendStation(std::move(ref));
    app::screenCount.store(index + 1);
    // Waits up to 3000 ms; the station is returned whether or not the width arrived.
    testwait::Until([&] { return s->Surface()->Geometry().width() == width; }, 3000);
    return s;
}
}  // namespace guitimer
