// Playback figures, each against a baseline measured in the same run:
//   1. steady-state CPU per 1080p30 H.264 stream shown on a 1920x1080
//      surface, against gst-launch-1.0 decoding the same file into fakesinks
//      in real time (and, for comparison, decoding and converting to BGRx);
//   2. time from a play request to the first frame on the surface;
//   3. the longest frame interval at a queue switch and at a loop point,
//      against the frame period;
//   4. start skew of two sync-group members;
//   5. idle CPU and memory of 32 stations;
//   6. dropped frames of four 720p30 streams at once;
//   7. memory over a play/stop loop.
// Run from the build tree: ./player_bench (makes its clips on first use).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/AudioDevices.h"
#include "platform/MediaSession.h"
#include "platform/ScreenSurface.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "support/FrameRecorder.h"
#include "support/MediaClips.h"
#include "support/Wait.h"

namespace {
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double RssMb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * sysconf(_SC_PAGESIZE) / 1048576.0 : 0;
}

using testwait::Pump;
using testwait::Until;

std::vector<PlayStation*> g_stations;

PlayStation* AddStation(int width, int height) {
    const int index = static_cast<int>(g_stations.size());
    ScreenRecord r;
    r.name = QStringLiteral("Screen %1").arg(index + 1);
    r.width = width;
    r.height = height;
    r.left = 0;
    r.wipe = true;
    StationRef ref = app::AdoptStation(new PlayStation(r.name, index));
    PlayStation* s = ref.get();
    s->Start();
    s->ApplyScreen(r);
    app::AppendStation(std::move(ref));
    g_stations.push_back(s);
    Until([&] { return s->Surface()->Geometry().width() == width; }, 3000);
    return s;
}

void RemoveStations() {
    for (PlayStation* s : g_stations) {
        s->Stop();
        s->Stop(10000, msg::Close);
    }
    app::TakeAllStations();  // each station is freed with its last reference
    g_stations.clear();
    Pump(50);
}

// CPU seconds of one gst-launch-1.0 playbin run of the file with this video sink.
double LaunchCpu(const QString& file, const QString& videoSink) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    QProcess gst;
    gst.start("gst-launch-1.0", {"-q", "playbin", "uri=file://" + file, "video-sink=" + videoSink,
                                 "audio-sink=fakesink sync=true"});
    gst.waitForFinished(60000);
    return CpuSeconds(RUSAGE_CHILDREN) - before;
}

// Waits in the event loop (no polling) until `done`, checked every 50 ms, so
// that the measuring thread costs next to nothing while the player runs.
template <typename F>
void IdleUntil(F done, int ms) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start(50);
    loop.exec();
}

// CPU seconds this process spends playing the file on a 1080p station,
// from the request until the station has closed.
double OurCpu(const QString& file) {
    PlayStation* s = AddStation(1920, 1080);
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    s->Play(file, 0, 0, 100, false, 0);
    IdleUntil([&] { return s->Status().isClosed; }, 30000);
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    RemoveStations();
    return cpu;
}

// Steady-state CPU per second of 1080p30 playback. Each run also pays for
// starting up (gst-launch loads its plugins, every run opens and prerolls
// the file): the cost of a 2 s clip is taken off that of the 10 s clip, so
// 8 s of plain playback remain on both sides. Floor and ours alternate, in
// three rounds, so that a change of machine load hits both alike.
void DecodeCost(const QString& longClip, const QString& shortClip) {
    constexpr double kSeconds = 8;
    constexpr int kRounds = 3;
    const QString floorSink = "fakesink sync=true";
    const QString convertSink = "videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true";
    double floor = 0, ours = 0;
    for (int round = 0; round < kRounds; ++round) {
        floor += LaunchCpu(longClip, floorSink) - LaunchCpu(shortClip, floorSink);
        ours += OurCpu(longClip) - OurCpu(shortClip);
    }
    floor /= kRounds * kSeconds;
    ours /= kRounds * kSeconds;
    const double converted =
        (LaunchCpu(longClip, convertSink) - LaunchCpu(shortClip, convertSink)) / kSeconds;
    std::printf(
        "1080p30 stream CPU: ours %.1f%% of a core, gst-launch decode floor %.1f%%, "
        "ratio %.2fx (goal <= 1.6x)\n",
        ours * 100, floor * 100, floor > 0 ? ours / floor : 0.0);
    std::printf(
        "  for comparison: gst-launch decode + videoconvert to BGRx %.1f%% (%.2fx the floor), "
        "before any painting\n",
        converted * 100, floor > 0 ? converted / floor : 0.0);
}

void FirstFrame(const QString& small, const QString& big) {
    for (const QString& file : {small, big}) {
        PlayStation* s = AddStation(file == big ? 1920 : 160, file == big ? 1080 : 120);
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            s->Stop();
            Until([&] { return s->Status().isClosed; }, 3000);
            Pump(100);  // the stop's wipe is done: the next change is the new file's frame
            FrameRecorder frames(s->Surface(), FrameRecorder::Mode::Changes);
            const uint64_t asked = media::MediaSession::ClockNow();
            s->Play(file, 0, 0, 100, false, 0);
            Until([&] { return s->Status().isPlaying && frames.Count() > 2; }, 5000);
            for (uint64_t at : frames.Times())
                if (at > asked && s->Status().isPlaying) {
                    ms.push_back((at - asked) / 1e6);
                    break;
                }
            Pump(200);
        }
        std::sort(ms.begin(), ms.end());
        std::printf(
            "play request to first frame (%s): median %.1f ms, worst %.1f ms (goal < 150 ms)\n",
            file == big ? "1080p" : "160x120", ms.empty() ? 0 : ms[ms.size() / 2],
            ms.empty() ? 0 : ms.back());
        RemoveStations();
    }
}

double LongestGap(const std::vector<uint64_t>& times, size_t from, size_t to) {
    double worst = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, times.size()); ++i)
        worst = std::max(worst, (times[i] - times[i - 1]) / 1e6);
    return worst;
}

void Gaps(const QString& green, const QString& red) {
    PlayStation* s = AddStation(160, 120);
    {
        FrameRecorder frames(s->Surface(), FrameRecorder::Mode::DistinctFrames);
        s->Play(green, 0, 0, 100, false, 0);
        Until([&] { return s->Status().isPlaying; }, 5000);
        s->Queue(red, 0, 0, 100, false);
        Until([&] { return s->Status().playFile == "red-2s.mp4"; }, 5000);
        Pump(500);
        const auto marks = frames.Marks();
        const auto times = frames.Times();
        size_t sw = 0;
        while (sw < marks.size() && !clips::Near(marks[sw].colour, clips::Red2s().colour)) ++sw;
        std::printf(
            "queue switch: interval into the first queued frame %.1f ms, longest elsewhere "
            "%.1f ms (frame period 33.3 ms)\n",
            sw > 0 && sw < times.size() ? (times[sw] - times[sw - 1]) / 1e6 : -1.0,
            LongestGap(times, 1, sw));
    }
    s->Stop();
    Until([&] { return s->Status().isClosed; }, 3000);
    {
        FrameRecorder frames(s->Surface(), FrameRecorder::Mode::DistinctFrames);
        s->Play(green, 0, 0, 100, true, 0);
        Pump(2600);
        const auto marks = frames.Marks();
        const auto times = frames.Times();
        double atLoop = 0, elsewhere = 0;
        for (size_t i = 2; i < times.size(); ++i) {
            const double gap = (times[i] - times[i - 1]) / 1e6;
            if (marks[i].number < marks[i - 1].number) {
                atLoop = std::max(atLoop, gap);
                std::printf("  loop: frames %d %d %d %d at +%.1f +%.1f +%.1f ms\n",
                            marks[i - 2].number, marks[i - 1].number, marks[i].number,
                            i + 1 < marks.size() ? marks[i + 1].number : -1,
                            (times[i - 1] - times[i - 2]) / 1e6, gap,
                            i + 1 < times.size() ? (times[i + 1] - times[i]) / 1e6 : 0.0);
            } else
                elsewhere = std::max(elsewhere, gap);
        }
        std::printf("loop point: longest interval %.1f ms, longest elsewhere %.1f ms\n", atLoop,
                    elsewhere);
    }
    RemoveStations();
}

void SyncSkew(const QString& green, const QString& red) {
    PlayStation* a = AddStation(160, 120);
    PlayStation* b = AddStation(160, 120);
    {
        FrameRecorder fa(a->Surface(), FrameRecorder::Mode::DistinctFrames);
        FrameRecorder fb(b->Surface(), FrameRecorder::Mode::DistinctFrames);
        a->Play(green, 0, 0, 100, true, 5);
        b->Play(red, 0, 0, 100, true, 5);
        Pump(4500);
        // First frame 0 shown after each release, per member.
        auto starts = [](const FrameRecorder& f) {
            std::vector<uint64_t> out;
            const auto marks = f.Marks();
            const auto times = f.Times();
            for (size_t i = 0; i < marks.size(); ++i)
                if (marks[i].number == 0)
                    out.push_back(times[i]);
            return out;
        };
        const auto sa = starts(fa), sb = starts(fb);
        double worst = 0;
        for (size_t i = 0; i < std::min(sa.size(), sb.size()); ++i)
            worst = std::max(
                worst, std::abs(static_cast<double>(sa[i]) - static_cast<double>(sb[i])) / 1e6);
        std::printf("sync group start skew over %zu starts: worst %.3f ms (goal < 1 ms)\n",
                    std::min(sa.size(), sb.size()), worst);
    }
    RemoveStations();
}

void IdleStations() {
    // Baseline: this bench's own event pumping with no station.
    double cpu0 = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    Pump(3000);
    const double pumping = (CpuSeconds(RUSAGE_SELF) - cpu0) / (t.elapsed() / 1000.0);
    const double rss0 = RssMb();
    for (int i = 0; i < 32; ++i) AddStation(160, 120);
    Pump(500);
    cpu0 = CpuSeconds(RUSAGE_SELF);
    t.restart();
    Pump(3000);
    const double cpu = (CpuSeconds(RUSAGE_SELF) - cpu0) / (t.elapsed() / 1000.0);
    std::printf(
        "32 idle stations: CPU %.2f%% of a core above the pumping baseline of %.2f%%, "
        "memory %.2f MB each (goal < 1%%, < 15 MB)\n",
        (cpu - pumping) * 100, pumping * 100, (RssMb() - rss0) / 32);
    RemoveStations();
}

void FourStreams(const QString& file) {
    std::vector<std::unique_ptr<FrameRecorder>> frames;
    for (int i = 0; i < 4; ++i) {
        PlayStation* s = AddStation(1280, 720);
        frames.push_back(
            std::make_unique<FrameRecorder>(s->Surface(), FrameRecorder::Mode::Changes));
    }
    for (PlayStation* s : g_stations) s->Play(file, 0, 0, 100, false, 0);
    Until([&] { return g_stations.back()->Status().isPlaying; }, 5000);
    Until(
        [&] {
            return std::all_of(g_stations.begin(), g_stations.end(),
                               [](PlayStation* s) { return s->Status().isClosed; });
        },
        30000);
    for (size_t i = 0; i < frames.size(); ++i)
        std::printf("720p30 stream %zu of 4: %zu frame changes for 150 frames\n", i + 1,
                    frames[i]->Count());
    frames.clear();
    RemoveStations();
}

void PlayStopLoop(const QString& file) {
    PlayStation* s = AddStation(160, 120);
    double first = 0;
    for (int i = 0; i < 60; ++i) {
        s->Stop();
        s->Play(file, 0, 0, 100, false, 0);
        Until([&] { return s->Status().isPlaying; }, 5000);
        if (i == 9)
            first = RssMb();
    }
    s->Stop();
    Until([&] { return s->Status().isClosed; }, 3000);
    std::printf("play/stop loop: memory %.1f MB after 10 rounds, %.1f MB after 60\n", first,
                RssMb());
    RemoveStations();
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (!InitMediaFramework())
        return 1;
    QString error;
    const QString big = clips::Ensure(clips::Big(1920, 1080, 10), &error);
    const QString bigShort = clips::Ensure(clips::Big(1920, 1080, 2), &error);
    const QString mid = clips::Ensure(clips::Big(1280, 720, 5), &error);
    const QString green = clips::Ensure(clips::Green1s(), &error);
    const QString red = clips::Ensure(clips::Red2s(), &error);
    if (big.isEmpty() || bigShort.isEmpty() || mid.isEmpty() || green.isEmpty() || red.isEmpty()) {
        std::fprintf(stderr, "cannot make the clips: %s\n", qPrintable(error));
        return 1;
    }
    DecodeCost(big, bigShort);
    FirstFrame(red, big);
    Gaps(green, red);
    SyncSkew(green, red);
    IdleStations();
    FourStreams(mid);
    PlayStopLoop(green);
    return 0;
}
