// The web remote under load, in one run: `/status` answered to 100 pollers
// (each every 543 ms, as the browser polls) and to `wrk` from a second
// process, beside a static route of the same server as the floor. Two
// screens play a 720p clip through every phase; the GUI thread's 10 ms
// timer measures its lateness meanwhile and each screen's frame changes are
// counted against the clip's frames.
//
// Goals: `/status` p99 within 3x the static route's, no request over
// 100 ms, GUI timer p99 lateness under 20 ms, no dropped frame.
//
// Run from the build tree: ./web_bench [seconds per phase, default 10]
#include <httplib.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "GuiTimer.h"
#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MainHub.h"
#include "platform/ScreenSurface.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/FrameRecorder.h"
#include "support/MediaClips.h"
#include "support/Program.h"
#include "support/Wait.h"
#include "ui/MainWindow.h"
#include "web/WebServer.h"

namespace {
constexpr int kPollers = 100;
constexpr int kPollMs = 543;
constexpr int kWidth = 1280, kHeight = 720;

using guitimer::Spread;

// Request times and the requests that failed.
struct Figures : Spread {
    size_t failed = 0;
};

Figures Summarise(std::vector<double> ms, size_t failed) {
    Figures f;
    static_cast<Spread&>(f) = guitimer::Summarise(std::move(ms));
    f.failed = failed;
    return f;
}

// `kPollers` clients, each on its own kept-alive connection, each asking
// for `path` every 543 ms from a random start within the first period.
class Pollers {
  public:
    Pollers(int port, std::string path) {
        std::mt19937 random(7);
        for (int i = 0; i < kPollers; ++i) {
            const int offset = std::uniform_int_distribution<int>(0, kPollMs - 1)(random);
            m_threads.emplace_back([this, port, path, offset] { Run(port, path, offset); });
        }
    }
    ~Pollers() { Join(); }

    Figures Join() {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
        std::lock_guard<std::mutex> hold(m_lock);
        return Summarise(m_ms, m_failed);
    }

  private:
    void Run(int port, const std::string& path, int offsetMs) {
        using clock = std::chrono::steady_clock;
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        std::vector<double> ms;
        size_t failed = 0;
        auto next = clock::now() + std::chrono::milliseconds(offsetMs);
        while (!m_stop.load()) {
            std::this_thread::sleep_until(next);
            if (m_stop.load())
                break;
            const auto start = clock::now();
            const httplib::Result result = client.Get(path.c_str());
            const auto end = clock::now();
            if (result && result->status == 200)
                ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            else
                ++failed;
            next += std::chrono::milliseconds(kPollMs);
            if (next < end)
                next = end;  // a poll that took longer than the period does not pile up
        }
        std::lock_guard<std::mutex> hold(m_lock);
        m_ms.insert(m_ms.end(), ms.begin(), ms.end());
        m_failed += failed;
    }

    std::atomic<bool> m_stop{false};  // written by the owner
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::vector<double> m_ms;  // guarded by m_lock
    size_t m_failed = 0;       // guarded by m_lock
};

// Pollers for one phase; their figures are written when the phase ends.
struct PollRun {
    PollRun(int port, const char* path, Figures* out) : pollers(port, path), out(out) {}
    ~PollRun() { *out = pollers.Join(); }
    Pollers pollers;
    Figures* out;
};

// What wrk printed: its latency percentiles and request rate.
struct WrkFigures {
    bool ran = false;
    double p50 = 0, p99 = 0, max = 0, rate = 0;
    long errors = 0;
};

double WrkMs(const QString& text) {
    static const QRegularExpression number("([0-9.]+)(us|ms|s)");
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    return m.captured(2) == "us" ? v / 1000 : m.captured(2) == "s" ? v * 1000 : v;
}

WrkFigures ParseWrk(const QString& out) {
    WrkFigures w;
    w.ran = true;
    for (const QString& raw : out.split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith("50%"))
            w.p50 = WrkMs(line.mid(3));
        else if (line.startsWith("99%"))
            w.p99 = WrkMs(line.mid(3));
        else if (line.startsWith("Latency") && !line.contains("Distribution"))
            w.max = WrkMs(line.section(QRegularExpression("\\s+"), 3, 3));
        else if (line.startsWith("Requests/sec:"))
            w.rate = line.section(':', 1).trimmed().toDouble();
        else if (line.startsWith("Non-2xx") || line.startsWith("Socket errors"))
            w.errors += line.section(':', 1)
                            .split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts)
                            .value(0)
                            .toLong();
    }
    return w;
}

struct Screens {
    std::vector<PlayStation*> stations;
    std::vector<std::unique_ptr<FrameRecorder>> frames;
};

// One phase: both screens start the clip, `load` starts, the GUI timer runs
// for the clip's length, the load stops, and the frames each screen showed
// are counted.
struct Phase {
    Spread timer;
    std::vector<size_t> frames;
};

template <typename Load>
Phase RunPhase(Screens& screens, const QString& clip, int ms, Load&& load) {
    screens.frames.clear();
    for (PlayStation* s : screens.stations)
        screens.frames.push_back(
            std::make_unique<FrameRecorder>(s->Surface(), FrameRecorder::Mode::Changes));
    for (PlayStation* s : screens.stations) s->Play(clip, 0, 0, 0, false, 0);
    testwait::Until(
        [&] {
            return std::all_of(screens.stations.begin(), screens.stations.end(),
                               [](PlayStation* s) { return s->Status().isPlaying; });
        },
        10000);
    auto running = load();
    Phase phase;
    // The main thread's event loop runs meanwhile: the blocking queries of
    // `/status` need it.
    phase.timer = guitimer::MeasureLateness(ms);
    running.reset();  // ends the load
    testwait::Until(
        [&] {
            return std::all_of(screens.stations.begin(), screens.stations.end(),
                               [](PlayStation* s) { return s->Status().isClosed; });
        },
        20000);
    for (auto& f : screens.frames) phase.frames.push_back(f->Count());
    screens.frames.clear();
    return phase;
}

void PrintRequests(const char* what, const Figures& f) {
    std::printf("  %-34s %7zu requests  p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  failed %zu\n",
                what, f.count, f.p50, f.p99, f.max, f.failed);
}

void PrintWrk(const char* what, const WrkFigures& w) {
    if (!w.ran) {
        std::printf("  %-34s wrk not found: install it (scripts/setup.sh)\n", what);
        return;
    }
    std::printf("  %-34s %7.0f req/s     p50 %7.2f ms  p99 %7.2f ms  max %8.2f ms  errors %ld\n",
                what, w.rate, w.p50, w.p99, w.max, w.errors);
}

void PrintPhase(const Phase& p, size_t clipFrames) {
    std::printf("    GUI timer: p50 %.2f ms  p99 %.2f ms  max %.2f ms;  frames shown:", p.timer.p50,
                p.timer.p99, p.timer.max);
    for (size_t n : p.frames) std::printf(" %zu/%zu", n, clipFrames);
    std::printf("\n");
}

bool NoDrop(const Phase& p, size_t clipFrames) {
    return std::all_of(p.frames.begin(), p.frames.end(), [&](size_t n) { return n >= clipFrames; });
}

// wrk against `path` for `seconds`, while the main thread's event loop runs.
struct WrkRun {
    std::unique_ptr<QProcess> process;
    WrkFigures* out;
    ~WrkRun() {
        if (!process)
            return;
        process->waitForFinished(30000);
        *out = ParseWrk(QString::fromLocal8Bit(process->readAllStandardOutput()));
    }
};

std::unique_ptr<WrkRun> StartWrk(int port, const char* path, int seconds, WrkFigures* out) {
    auto run = std::make_unique<WrkRun>();
    run->out = out;
    const QString wrk = QStandardPaths::findExecutable("wrk");
    if (wrk.isEmpty())
        return run;
    run->process = std::make_unique<QProcess>();
    run->process->start(wrk, {"-t1", "-c8", QString("-d%1s").arg(seconds), "--latency",
                              QString("http://127.0.0.1:%1%2").arg(port).arg(path)});
    run->process->waitForStarted(5000);
    return run;
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILVANE_NONINTERACTIVE", "1", 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    if (!InitMediaFramework())
        return 1;
    QString error;
    // The clip lasts the phase and a little more, so that the screens play
    // through the whole measurement.
    const ClipSpec spec = clips::Big(kWidth, kHeight, seconds + 1);
    const QString clip = clips::Ensure(spec, &error);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "web_bench: cannot make the clip: %s\n", qPrintable(error));
        return 1;
    }
    const size_t clipFrames = static_cast<size_t>(spec.frames);
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/Quilvane.ini", QSettings::IniFormat);
    app::settings = &settings;
    app::productName = app::internalName = "Quilvane";
    app::EditConfig([&](AppSettings& c) { c.scriptPath = c.videoPath = c.imagePath = dir.path(); });
    Screens screens;
    screens.stations = {guitimer::AddStation(0, kWidth, kHeight),
                        guitimer::AddStation(1, kWidth, kHeight)};
    auto* log = new LogWindow;
    auto* window = new MainWindow(log);
    window->SetQuitAction([] {});
    PostMainWindow(code::StationsReady);
    testwait::Until([&] { return window->isVisible(); }, 10000);
    const int port = ProgramInstance::FreeTcpPort();
    auto server = std::make_unique<WebServer>(port);
    server->Start();
    testwait::Until([&] { return server->IsListening(); }, 5000);
    testwait::Pump(500);

    const int ms = seconds * 1000;
    Figures staticPolls, statusPolls;
    WrkFigures staticWrk, statusWrk;
    std::printf("Two screens play %dx%d (%zu frames) in every phase; %d s per phase.\n", kWidth,
                kHeight, clipFrames, seconds);
    const Phase idle = RunPhase(screens, clip, ms, [] { return std::unique_ptr<int>(); });
    std::printf("no web load\n");
    PrintPhase(idle, clipFrames);

    auto polled = [&](const char* path, Figures* out) {
        return [&, path, out] { return std::make_unique<PollRun>(port, path, out); };
    };
    const Phase pStatic = RunPhase(screens, clip, ms, polled("/client.css", &staticPolls));
    std::printf("%d pollers, every %d ms, each on a kept-alive connection\n", kPollers, kPollMs);
    PrintRequests("static route /client.css (floor)", staticPolls);
    PrintPhase(pStatic, clipFrames);
    const Phase pStatus = RunPhase(screens, clip, ms, polled("/status?screen=0", &statusPolls));
    PrintRequests("/status?screen=0", statusPolls);
    PrintPhase(pStatus, clipFrames);

    const Phase wStatic = RunPhase(
        screens, clip, ms, [&] { return StartWrk(port, "/client.css", seconds, &staticWrk); });
    std::printf("wrk from a second process, 8 connections, as fast as it can\n");
    PrintWrk("static route /client.css (floor)", staticWrk);
    PrintPhase(wStatic, clipFrames);
    const Phase wStatus = RunPhase(
        screens, clip, ms, [&] { return StartWrk(port, "/status?screen=0", seconds, &statusWrk); });
    PrintWrk("/status?screen=0", statusWrk);
    PrintPhase(wStatus, clipFrames);

    const double ratio = staticPolls.p99 > 0 ? statusPolls.p99 / staticPolls.p99 : 0;
    const bool slowest = statusPolls.max < 100 && staticPolls.max < 100 &&
                         statusPolls.failed == 0 && staticPolls.failed == 0;
    const double timerP99 =
        std::max({pStatic.timer.p99, pStatus.timer.p99, wStatic.timer.p99, wStatus.timer.p99});
    const bool frames =
        NoDrop(idle, clipFrames) && NoDrop(pStatic, clipFrames) && NoDrop(pStatus, clipFrames);
    std::printf("pollers: /status p99 %.2fx the static route's (goal <= 3x): %s\n", ratio,
                ratio <= 3 ? "met" : "NOT met");
    std::printf("pollers: no request over 100 ms and none failed: %s\n",
                slowest ? "met" : "NOT met");
    std::printf("GUI timer p99 under load, worst phase %.2f ms (goal < 20 ms): %s\n", timerP99,
                timerP99 < 20 ? "met" : "NOT met");
    std::printf("no dropped frame with the pollers: %s\n", frames ? "met" : "NOT met");
    if (staticWrk.ran)
        std::printf(
            "wrk: /status p99 %.2fx the static route's; frames shown under wrk: %s\n",
            staticWrk.p99 > 0 ? statusWrk.p99 / staticWrk.p99 : 0,
            NoDrop(wStatic, clipFrames) && NoDrop(wStatus, clipFrames) ? "all" : "some dropped");

    server.reset();
    for (PlayStation* s : screens.stations) s->Stop(10000, msg::Close);
    delete window;
    delete log;
    app::TakeAllStations();
    app::settings = nullptr;
    return 0;
}
